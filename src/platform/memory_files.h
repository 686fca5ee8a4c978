// The memory drive M:: read-only files held in memory rather than on the
// host's disk, put there by whoever has pictures that are no host files (a
// screen given bytes by a drop or a browser's file input, the fuzzers, the
// tests). Each is named as a host file is named; the DOS services
// (dos_files) give the drive's names their DOS names and aliases, list the
// drive and open its files like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr char MemoryDriveLetter = 'M';

// What the drive takes, so that nothing from outside grows it without end.
constexpr size_t MaxMemoryFileNameBytes = 255;          // a host file name's limit (NAME_MAX)
constexpr uint64_t MaxMemoryFileBytes = uint64_t{256} << 20;  // far past any picture file the store can hold
constexpr size_t MaxMemoryFiles = 4096;                  // well past the picker's 400-entry table

// A file's bytes, shared with every DosFile that has it open, so that an
// open file reads on to its end when the file is replaced or removed, as a
// host file does when its name is given to another.
using MemoryFileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The drive is one folder, its root, named whole: one entry per file, in
// sorted byte order of the names.
struct MemoryDriveState {
  std::vector<std::string> names;         // as put: any name a host file could have
  std::vector<MemoryFileBytes> contents;  // never null
  // AssignDosNames(names), each an 8.3 name or an alias; made again at the
  // first question after a name came or went (named false until then), so
  // that putting many files costs one naming, not one each.
  std::vector<std::string> dosNames;
  bool named = true;
};

extern MemoryDriveState MemoryDrive;

// The drive empties, as a RAM disk does when the machine is switched on.
void ClearMemoryFiles();
// Adds a file, or replaces the bytes of the file of exactly that name
// (another case is another file, as on the host); false, with the drive
// unchanged, for a name no host file could have ("", ".", "..", a "/" or a
// NUL byte in it, more than MaxMemoryFileNameBytes), more than
// MaxMemoryFileBytes, or a new name on a drive of MaxMemoryFiles files.
bool PutMemoryFile(const std::string& name, const uint8_t* data, size_t size);
// Removes the file of exactly that name; false when there is none.
bool RemoveMemoryFile(const std::string& name);
bool MemoryDriveHoldsFiles();
// The DOS names of the drive's files, in the order of MemoryDrive.names.
const std::vector<std::string>& MemoryDosNames();

// The file a DOS path component (DOS name, alias or name in any case) stands
// for on the drive, by the same rule as in a host folder; false when none.
bool FindMemoryFile(const std::string& component, size_t& index);
// The DOS name of the file of exactly that name; false when there is none.
bool MemoryFileDosName(const std::string& name, std::string& dosName);
