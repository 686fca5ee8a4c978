// The memory drive's files: put, replaced and removed by name, kept in sorted
// byte order and named whole by the DOS naming rules (dos_names), so that a
// name keeps its DOS name or alias exactly as it would among host files of
// the same names.
// Note: the files are not counted against the memory pool: the pool stands
// for the memory DOS leaves the program, and a RAM disk lives outside it, so
// the free memory a picture is sized from is the same whichever drive it
// comes from.
#include "platform/memory_files.h"

#include <algorithm>

#include "platform/dos_names.h"

MemoryDriveState MemoryDrive;

namespace {

bool HostLikeName(const std::string& name) {
  return !name.empty() && name.size() <= MaxMemoryFileNameBytes && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Where the name stands, or would stand, in the sorted names.
size_t SortedPlace(const std::string& name) {
  const auto& names = MemoryDrive.names;
  return static_cast<size_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
}

bool Holds(size_t at, const std::string& name) {
  return at < MemoryDrive.names.size() && MemoryDrive.names[at] == name;
}

// A name added or taken away can change the aliases of the others (they are
// numbered in sorted order), so the drive is named whole again.
void NameAgain() {
  MemoryDrive.dosNames.clear();
  MemoryDrive.named = false;
}

}  // namespace

void ClearMemoryFiles() { MemoryDrive = MemoryDriveState{}; }

bool PutMemoryFile(const std::string& name, const uint8_t* data, size_t size) {
  if (!HostLikeName(name) || size > MaxMemoryFileBytes || (data == nullptr && size > 0)) return false;
  const size_t at = SortedPlace(name);
  const bool replacing = Holds(at, name);
  if (!replacing && MemoryDrive.names.size() >= MaxMemoryFiles) return false;
  MemoryFileBytes bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  if (replacing) {
    MemoryDrive.contents[at] = std::move(bytes);
    return true;
  }
  const auto offset = static_cast<std::ptrdiff_t>(at);
  MemoryDrive.names.insert(MemoryDrive.names.begin() + offset, name);
  MemoryDrive.contents.insert(MemoryDrive.contents.begin() + offset, std::move(bytes));
  NameAgain();
  return true;
}

bool RemoveMemoryFile(const std::string& name) {
  const size_t at = SortedPlace(name);
  if (!Holds(at, name)) return false;
  const auto offset = static_cast<std::ptrdiff_t>(at);
  MemoryDrive.names.erase(MemoryDrive.names.begin() + offset);
  MemoryDrive.contents.erase(MemoryDrive.contents.begin() + offset);
  NameAgain();
  return true;
}

bool MemoryDriveHoldsFiles() { return !MemoryDrive.names.empty(); }

const std::vector<std::string>& MemoryDosNames() {
  if (!MemoryDrive.named) {
    MemoryDrive.dosNames = AssignDosNames(MemoryDrive.names);
    MemoryDrive.named = true;
  }
  return MemoryDrive.dosNames;
}

bool FindMemoryFile(const std::string& component, size_t& index) {
  return FindNamedEntry(MemoryDrive.names, MemoryDosNames(), component, index);
}

bool MemoryFileDosName(const std::string& name, std::string& dosName) {
  const size_t at = SortedPlace(name);
  if (!Holds(at, name)) return false;
  dosName = MemoryDosNames()[at];
  return true;
}
