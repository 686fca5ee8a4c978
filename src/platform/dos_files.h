// The DOS view of the host file system: drive C: is the host root, names are
// 8.3 (host names that are not get stable aliases), attributes, wildcard
// search in sorted host order, and files opened for block reads. Drive M: is
// the memory drive (memory_files.h), named and read the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_folders.h"
#include "platform/memory_files.h"

constexpr uint8_t AttrReadOnly = 1;
constexpr uint8_t AttrHidden = 2;
constexpr uint8_t AttrSystem = 4;
constexpr uint8_t AttrVolumeLabel = 8;
constexpr uint8_t AttrDirectory = 16;
constexpr uint8_t AttrArchive = 32;

constexpr int DosOk = 0;
constexpr int DosPathNotFound = 3;
constexpr int DosNoMoreFiles = 18;

struct DosFilesState {
  char currentDrive = 'C';  // 'C', or the memory drive's letter once it was made current
  std::string hostCurrentDir = "/";  // host folder of C:'s current directory
  KnownFolders known;  // what was learned of folders that stood still
  // What the host names in a title: the bare DOS name of the file opened
  // last, until the next folder search ("" since then), and a count that
  // moves whenever that or the current directory changes.
  std::string lastOpenedName;
  uint32_t changes = 0;
};

extern DosFilesState DosFiles;

// C: becomes current with hostStartDir (a host folder of any depth, made
// canonical) as its current directory; false, with the root current and
// errno set, when it is no folder. The memory drive keeps its files
// (ClearMemoryFiles empties it).
bool ResetDosFiles(const std::string& hostStartDir);
// The same with the working folder, which the host reports canonical.
bool ResetDosFilesToWorkingFolder();

char DosCurrentDrive();
// The host may have changed its folders (the program waited for a key, or
// let the screen run): each folder is checked again at its next use.
void DosRecheckFolders();
// The full DOS path of the drive's current directory ("C:\PICS", "C:\");
// false for a letter that is no drive.
bool DosGetCurrentDir(char drive, std::string& dir);
// Changes directory; a path that begins with a drive letter also makes that
// drive current. Relative paths start at that drive's current directory.
bool DosChangeDir(const std::string& path);

// One find-first/find-next search: all matches, taken at find-first.
struct DosSearch {
  std::vector<std::string> names;
  std::vector<uint8_t> attrs;
  std::vector<std::string> hostNames;  // the host's own name of each ("" for "." and "..")
  size_t next = 0;
};
// The host name of the result DosFindFirst or DosFindNext gave last; empty
// for "." and "..", and before the first result.
std::string DosFoundHostName(const DosSearch& search);
// pattern: optional drive and folder, then an 8.3 wildcard name. Returns
// DosOk with the first result, or DosNoMoreFiles / DosPathNotFound.
int DosFindFirst(const std::string& pattern, uint8_t attrMask, DosSearch& search,
                 std::string& name, uint8_t& attr);
int DosFindNext(DosSearch& search, std::string& name, uint8_t& attr);

// DOS 8.3 wildcard match of a name against a pattern (both any case).
bool DosWildcardMatch(const std::string& pattern, const std::string& name);

// A file opened for reading in blocks: a host file or a memory file. Opening
// never blocks: anything but a regular file fails.
struct DosFile {
  int fd = -1;             // a host file's descriptor
  MemoryFileBytes memory;  // a memory file's bytes
  uint64_t memoryAt = 0;   // its read position, 0..its size
  bool atEnd = false;
};
bool DosOpenFile(const std::string& path, DosFile& file);
bool DosFileOpen(const DosFile& file);
uint32_t DosReadBlock(DosFile& file, uint8_t* buffer, uint32_t size);
bool DosEof(const DosFile& file);
// The file's size in bytes (0 when it is not open), and a move of its read
// position to offset (the end of the file at most; false when not open).
uint64_t DosFileSize(const DosFile& file);
bool DosSeek(DosFile& file, uint64_t offset);
void DosClose(DosFile& file);

// The DOS path of a host file, named as its folder lists it (an alias where
// its host name is no 8.3 name); false when its folder does not exist.
bool DosPathOfHostFile(const std::string& hostPath, std::string& dosPath);
// Host folder or file for a DOS path (names matched by 8.3 name, alias or
// case-insensitively); false when some component does not exist, and for a
// path on the memory drive.
bool DosToHostPath(const std::string& dosPath, std::string& hostPath);
// The DOS path of the memory file of exactly that name ("M:\CAT.GIF", an
// alias where the name is no 8.3 name); false when there is none.
bool DosPathOfMemoryFile(const std::string& name, std::string& dosPath);
