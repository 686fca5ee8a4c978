// Expansion of a DOS path to a full path (drive, root, folders, upper case)
// against the drive's current directory, and its splitting into directory,
// name and extension. The picker turns its pattern into a folder and a
// wildcard name with these.
#include "platform/dos_path.h"

#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_files.h"

namespace {

void AppendComponents(const std::string& path, std::vector<std::string>& components) {
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(pos, end - pos);
    pos = end + 1;
    // Note: empty components (doubled backslashes) are dropped like ".".
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
}

}  // namespace

std::string DosExpandPath(const std::string& path) {
  // Note: forward slashes are taken as backslashes, as the DOS services did.
  std::string work;
  for (char c : path) work += UpperAscii(c == '/' ? '\\' : c);

  char drive = UpperAscii(DosCurrentDrive());
  std::string rest = work;
  if (work.size() >= 2 && work[1] == ':') {
    drive = work[0];
    rest = work.substr(2);
  }

  std::vector<std::string> components;
  bool endsInSeparator = !rest.empty() && rest.back() == '\\';
  if (rest.empty() || rest[0] != '\\') {
    // Note: a letter that is no drive expands as if its current directory
    // were its root.
    std::string current;
    if (DosGetCurrentDir(drive, current) && current.size() > 2) {
      std::string upper;
      for (char c : current.substr(2)) upper += UpperAscii(c);
      AppendComponents(upper, components);
    }
    if (rest.empty()) endsInSeparator = true;
  }
  AppendComponents(rest, components);

  // Note: nothing is cut to DOS lengths here: a shortened path could name
  // another file; texts are cut only on the screen.
  std::string full(1, drive);
  full += ':';
  for (const std::string& component : components) full += "\\" + component;
  if (full.back() == ':' || endsInSeparator) full += '\\';
  return full;
}

void DosSplitPath(const std::string& path, std::string& dir, std::string& name,
                  std::string& ext) {
  const size_t cut = path.find_last_of("\\:");
  const size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
  dir = path.substr(0, nameStart);
  const size_t dot = path.find('.', nameStart);
  if (dot == std::string::npos) {
    name = path.substr(nameStart);
    ext.clear();
  } else {
    name = path.substr(nameStart, dot - nameStart);
    ext = path.substr(dot);
  }
}
