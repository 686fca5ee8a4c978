// The DOS view of the host file system: drive C: is the host root, names are
// 8.3 (host names that are not get stable aliases), attributes, wildcard
// search in sorted host order, and files opened for block reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint8_t AttrReadOnly = 1;
constexpr uint8_t AttrHidden = 2;
constexpr uint8_t AttrSystem = 4;
constexpr uint8_t AttrVolumeLabel = 8;
constexpr uint8_t AttrDirectory = 16;
constexpr uint8_t AttrArchive = 32;

constexpr int DosOk = 0;
constexpr int DosPathNotFound = 3;
constexpr int DosNoMoreFiles = 18;

// One host folder as last listed: its names in sorted host order with their
// DOS names, and what identified the folder then.
struct ListedFolder {
  uint64_t device = 0, inode = 0;
  int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
  std::vector<std::string> hostNames, dosNames;
};

struct DosFilesState {
  char currentDrive = 'C';
  std::string hostCurrentDir = "/";  // host folder of C:'s current directory
  std::map<std::string, ListedFolder> listed;  // folders that stood still when listed
  // What the host names in a title: the bare DOS name of the file opened
  // last, until the next folder search ("" since then), and a count that
  // moves whenever that or the current directory changes.
  std::string lastOpenedName;
  uint32_t changes = 0;
};

extern DosFilesState DosFiles;

// C: becomes current with hostStartDir (an absolute host folder) as its
// current directory.
void ResetDosFiles(const std::string& hostStartDir);

char DosCurrentDrive();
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

// The naming rules of a folder's entries, pure functions of host names.
// Whether a host name is a valid 8.3 name as it stands (any case).
bool IsValid83(const std::string& name);
// Base (all its valid characters, upper case, "_" when none) and extension
// (".XYZ" or "") of the alias for a host name.
void AliasParts(const std::string& hostName, std::string& base, std::string& ext);
// The DOS names of one folder's host names, given in sorted byte order.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedNames);

// A file opened for reading in blocks. Opening never blocks: anything but a
// regular file fails.
struct DosFile {
  int fd = -1;
  bool atEnd = false;
};
bool DosOpenFile(const std::string& path, DosFile& file);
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
// case-insensitively); false when some component does not exist.
bool DosToHostPath(const std::string& dosPath, std::string& hostPath);
