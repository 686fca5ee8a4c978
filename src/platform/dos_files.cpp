// The DOS view of the host file system, under the picker and the GIF reader.
// Drive C: is the host root; paths are resolved name by name through what
// host_folders knows of each folder (DOS names, aliases, host names in any
// case), from which come the current directory, change of directory,
// find-first/find-next and the opening of files for block reads. Drive M:
// is the memory drive (memory_files), one folder of read-only files.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "platform/host_paths.h"
#include "platform/memory_files.h"

DosFilesState DosFiles;

namespace {

constexpr uint8_t SpecialAttrs = AttrHidden | AttrSystem | AttrDirectory;

bool IsHostFolder(const std::string& hostPath) {
  struct stat st {};
  return HostStat(hostPath, st) && S_ISDIR(st.st_mode);
}

// Note: the memory drive is a drive only while it holds files, or while it
// is current (so that the current drive always exists: emptied, it lists as
// an empty root until the user leaves it). A machine given no memory files
// has no M: at all, like any letter with no drive, so that the drive prompt
// and every path answer as they always did.
bool IsDrive(char letter) {
  const char drive = UpperAscii(letter);
  return drive == 'C' || (drive == MemoryDriveLetter &&
                          (MemoryDriveHoldsFiles() || DosFiles.currentDrive == MemoryDriveLetter));
}

// Splits off an optional drive ("C:", the current drive where none is
// given); false for a letter that is no drive.
bool SplitDrive(const std::string& path, char& drive, std::string& rest) {
  if (path.size() >= 2 && path[1] == ':') {
    drive = UpperAscii(path[0]);
    if (!IsDrive(drive)) return false;
    rest = path.substr(2);
  } else {
    drive = DosFiles.currentDrive;
    rest = path;
  }
  return true;
}

// A DOS path resolved on its drive.
struct ResolvedPath {
  char drive = 'C';
  std::string hostPath;    // on C:, the host's path
  bool canonical = false;  // no link on the way: hostPath is its own canonical form
  bool folder = false;     // a folder (on the memory drive, its root)
  size_t memoryFile = 0;   // on the memory drive, the file's entry where it is no folder
};

// The next component of the part of a DOS path after its drive, from pos on;
// empty components and "." are passed over. False past the end.
bool NextComponent(const std::string& rest, size_t& pos, std::string& component) {
  while (pos <= rest.size()) {
    size_t end = rest.find_first_of("\\/", pos);
    if (end == std::string::npos) end = rest.size();
    component = rest.substr(pos, end - pos);
    pos = end + 1;
    if (!component.empty() && component != ".") return true;
  }
  return false;
}

bool EndsInSeparator(const std::string& rest) {
  return !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
}

// Host path for the part of a DOS path after its drive: absolute from the
// root or relative to C:'s current directory. "." is skipped and ".." taken
// back lexically; ".." at the root fails, as on DOS.
// Note: ".." after a linked folder goes back to where the link was, since
// DOS knows no links; the new current directory is canonicalised after.
// Every component but the last must be a folder; the last must merely exist.
bool ResolveDosPath(const std::string& rest, ResolvedPath& resolved) {
  std::string built = DosFiles.hostCurrentDir;
  bool canonical = true;  // the current directory is canonical, and so is the root
  size_t pos = 0;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    built = "/";
    pos = 1;
  }
  for (std::string component; NextComponent(rest, pos, component);) {
    if (component == "..") {
      if (built == "/" || !IsHostFolder(built)) return false;
      built = HostParentFolder(built);
      continue;
    }
    // FindHostName fails where built is no folder.
    std::string hostName;
    bool viaLink = false;
    if (!FindHostName(DosFiles.known, built, component, hostName, &viaLink)) return false;
    if (viaLink) canonical = false;
    built = JoinHostPath(built, hostName);
  }
  struct stat st {};
  if (!HostLstat(built, st)) return false;
  if (S_ISLNK(st.st_mode)) canonical = false;
  const bool folder = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && IsHostFolder(built));
  if (EndsInSeparator(rest) && !folder) return false;
  resolved.hostPath = built;
  resolved.canonical = canonical;
  resolved.folder = folder;
  return true;
}

// The part of a path on the memory drive after its drive: the root, or one
// file in it, by the rules of a host folder: ".." at the root fails, as does
// anything after a file (a file is no folder) and a file named with a
// separator after it.
bool ResolveMemoryPath(const std::string& rest, ResolvedPath& resolved) {
  bool atFile = false;
  size_t file = 0;
  size_t pos = 0;
  for (std::string component; NextComponent(rest, pos, component);) {
    if (component == ".." || atFile || !FindMemoryFile(component, file)) return false;
    atFile = true;
  }
  if (atFile && EndsInSeparator(rest)) return false;
  resolved.drive = MemoryDriveLetter;
  resolved.canonical = true;
  resolved.folder = !atFile;
  resolved.memoryFile = file;
  return true;
}

// Every component of a path is resolved on its drive.
bool ResolveOnDrive(char drive, const std::string& rest, ResolvedPath& resolved) {
  return drive == MemoryDriveLetter ? ResolveMemoryPath(rest, resolved) : ResolveDosPath(rest, resolved);
}

// Hidden: a name that begins with a dot (other than "." and "..", which no
// entry is called), on every drive.
uint8_t HiddenByName(const std::string& name) {
  return !name.empty() && name[0] == '.' ? AttrHidden : 0;
}

// DOS attribute of a host entry. Links are followed; one that cannot be
// followed, and anything that is neither folder nor regular file, is a file.
// Note: read-only is never given to folders: the picker lists as folders only
// entries whose attribute is exactly 16, and folders the user may not write
// (C:\HOME for an ordinary user) must still be listed and entered.
uint8_t HostAttribute(const HostPlace& folder, const std::string& hostName) {
  const std::string path = EntryPath(folder, hostName);
  uint8_t attr = 0;
  struct stat st {};
  const bool found = fstatat(folder.dirFd, path.c_str(), &st, 0) == 0;
  if (found && S_ISDIR(st.st_mode)) {
    attr = AttrDirectory;
  } else {
    attr = AttrArchive;
    if (found && S_ISREG(st.st_mode) && faccessat(folder.dirFd, path.c_str(), W_OK, AT_EACCESS) != 0)
      attr |= AttrReadOnly;
  }
  return attr | HiddenByName(hostName);
}

// DOS 8.3 match fields: 8 name and 3 extension characters, blanks for
// missing ones.
std::string MatchFields(const std::string& name, bool isPattern) {
  std::string base, ext;
  if (!isPattern && (name == "." || name == "..")) {
    base = name;
  } else {
    const size_t dot = name.find('.');
    base = name.substr(0, dot);
    if (dot != std::string::npos) ext = name.substr(dot + 1);
  }
  std::string fields(11, ' ');
  auto fill = [&](const std::string& part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (isPattern && part[i] == '*') {
        for (size_t j = i; j < width; ++j) fields[at + j] = '?';
        return;
      }
      fields[at + i] = UpperAscii(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return fields;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A change of the current drive is a change of the current directory.
void SelectDrive(char drive) {
  if (DosFiles.currentDrive == drive) return;
  DosFiles.currentDrive = drive;
  ++DosFiles.changes;
}

}  // namespace

namespace {

// Note: what is known of folders survives the reset. It is the host's facts,
// not DOS state, and each folder's knowledge is checked against its identity
// and times again before its first use after the reset, so a reset that
// dropped it would only make the next path look-ups probe and read every
// folder of the path again.
void ResetToRoot() {
  KnownFolders known = std::move(DosFiles.known);
  RecheckKnownFolders(known);
  const uint32_t changes = DosFiles.changes + 1;
  DosFiles = DosFilesState{};
  DosFiles.known = std::move(known);
  DosFiles.changes = changes;
}

}  // namespace

bool ResetDosFiles(const std::string& hostStartDir) {
  ResetToRoot();
  std::string canonical;
  if (!HostCanonicalFolder(hostStartDir, canonical)) return false;
  DosFiles.hostCurrentDir = canonical;
  return true;
}

bool ResetDosFilesToWorkingFolder() {
  ResetToRoot();
  std::string working;
  if (!HostWorkingFolder(working)) return false;
  DosFiles.hostCurrentDir = working;
  return true;
}

char DosCurrentDrive() { return DosFiles.currentDrive; }

void DosRecheckFolders() { RecheckKnownFolders(DosFiles.known); }

namespace {

// The DOS path of an absolute, canonical host folder: "C:\\" and the DOS
// name of each folder on the way.
// Note: the whole path is given however long it gets; the screen cuts it.
std::string DosFolderPath(const std::string& host) {
  std::string dos = "C:";
  std::string parent = "/";
  size_t pos = 1;
  while (pos < host.size()) {
    size_t end = host.find('/', pos);
    if (end == std::string::npos) end = host.size();
    const std::string name = host.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    dos += "\\" + DosNameIn(DosFiles.known, parent, name);
    parent = JoinHostPath(parent, name);
  }
  if (dos.size() == 2) dos += "\\";
  return dos;
}

}  // namespace

bool DosGetCurrentDir(char drive, std::string& dir) {
  const char letter = UpperAscii(drive);
  if (!IsDrive(letter)) return false;
  // The memory drive's one folder is its root.
  dir = letter == 'C' ? DosFolderPath(DosFiles.hostCurrentDir) : std::string(1, letter) + ":\\";
  return true;
}

bool DosPathOfHostFile(const std::string& hostPath, std::string& dosPath) {
  const size_t slash = hostPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string folder;
  if (name.empty() || name == "." || name == ".." || !HostCanonicalFolder(parent, folder))
    return false;
  const std::string dir = DosFolderPath(folder);
  dosPath = dir + (dir.back() == '\\' ? "" : "\\") + DosNameIn(DosFiles.known, folder, name);
  return true;
}

bool DosChangeDir(const std::string& path) {
  if (path.empty()) return false;
  char drive = 'C';
  std::string rest;
  if (!SplitDrive(path, drive, rest)) return false;
  if (rest.empty()) {
    SelectDrive(drive);
    return true;
  }
  ResolvedPath resolved;
  if (!ResolveOnDrive(drive, rest, resolved) || !resolved.folder) return false;
  if (resolved.drive == MemoryDriveLetter) {
    SelectDrive(MemoryDriveLetter);
    return true;
  }
  std::string canonical = resolved.hostPath;
  if (!resolved.canonical && !HostCanonicalFolder(resolved.hostPath, canonical)) return false;
  // Note: a folder that cannot be listed or searched is refused, so that the
  // current directory is always one the picker can list; the root always
  // succeeds, as the drive prompt needs it.
  if (canonical != "/" && !HostAccess(canonical, R_OK | X_OK, 0)) return false;
  DosFiles.currentDrive = 'C';
  DosFiles.hostCurrentDir = canonical;
  ++DosFiles.changes;
  return true;
}

namespace {

bool ResolveWithDrive(const std::string& dosPath, ResolvedPath& resolved) {
  char drive = 'C';
  std::string rest;
  return SplitDrive(dosPath, drive, rest) && ResolveOnDrive(drive, rest, resolved);
}

}  // namespace

bool DosToHostPath(const std::string& dosPath, std::string& hostPath) {
  ResolvedPath resolved;
  if (!ResolveWithDrive(dosPath, resolved) || resolved.drive != 'C') return false;
  hostPath = resolved.hostPath;
  return true;
}

bool DosPathOfMemoryFile(const std::string& name, std::string& dosPath) {
  std::string dosName;
  if (!MemoryFileDosName(name, dosName)) return false;
  dosPath = std::string(1, MemoryDriveLetter) + ":\\" + dosName;
  return true;
}

bool DosWildcardMatch(const std::string& pattern, const std::string& name) {
  if (pattern.empty() || name.empty()) return false;
  const std::string want = MatchFields(pattern, true);
  const std::string have = MatchFields(name, false);
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

int DosFindFirst(const std::string& pattern, uint8_t attrMask, DosSearch& search,
                 std::string& name, uint8_t& attr) {
  search = DosSearch{};
  if (!DosFiles.lastOpenedName.empty()) {
    DosFiles.lastOpenedName.clear();
    ++DosFiles.changes;
  }
  const size_t cut = pattern.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  const std::string wildcard = cut == std::string::npos ? pattern : pattern.substr(cut + 1);

  ResolvedPath resolved;
  if (!ResolveWithDrive(folder, resolved) || !resolved.folder) return DosPathNotFound;
  const std::string& hostDir = resolved.hostPath;

  // The name is matched first: a file pass over a large folder then asks the
  // host for the attributes of the matching entries only.
  auto offer = [&](const std::string& dosName, uint8_t entryAttr, const std::string& hostName) {
    if ((entryAttr & SpecialAttrs & ~attrMask) != 0) return;
    search.names.push_back(dosName);
    search.attrs.push_back(entryAttr);
    search.hostNames.push_back(hostName);
  };
  // The memory drive's root, like the host's, reports neither "." nor "..";
  // its files are read-only.
  if (resolved.drive == MemoryDriveLetter) {
    const std::vector<std::string>& dosNames = MemoryDosNames();
    for (size_t i = 0; i < dosNames.size(); ++i)
      if (DosWildcardMatch(wildcard, dosNames[i]))
        offer(dosNames[i], AttrArchive | AttrReadOnly | HiddenByName(MemoryDrive.names[i]), MemoryDrive.names[i]);
    return DosFindNext(search, name, attr);
  }
  // Note: a folder that cannot be read lists as empty, keeping "." and ".."
  // where they belong, so the user can still leave it.
  if (hostDir != "/") {
    if (DosWildcardMatch(wildcard, ".")) offer(".", AttrDirectory, std::string());
    if (DosWildcardMatch(wildcard, "..")) offer("..", AttrDirectory, std::string());
  }
  KnownFolder fresh;
  HostPlace place;
  const KnownFolder* listing = ListHostFolder(DosFiles.known, hostDir, fresh);
  if (listing != nullptr && ReachHostFolder(hostDir, place))
    for (size_t i = 0; i < listing->hostNames.size(); ++i)
      if (DosWildcardMatch(wildcard, listing->dosNames[i]))
        offer(listing->dosNames[i], HostAttribute(place, listing->hostNames[i]), listing->hostNames[i]);
  return DosFindNext(search, name, attr);
}

int DosFindNext(DosSearch& search, std::string& name, uint8_t& attr) {
  if (search.next >= search.names.size() || search.next >= search.attrs.size())
    return DosNoMoreFiles;
  name = search.names[search.next];
  attr = search.attrs[search.next];
  ++search.next;
  return DosOk;
}

std::string DosFoundHostName(const DosSearch& search) {
  if (search.next == 0 || search.next > search.hostNames.size()) return std::string();
  return search.hostNames[search.next - 1];
}

namespace {

// Note: an empty file is at its end from the start, as DOS's end-of-file
// test reports it; the reader then sees only zero bytes.
bool OpenHostFile(const std::string& hostPath, DosFile& file) {
  // O_NONBLOCK keeps a FIFO or a device from holding the open; it is refused
  // by fstat right after.
  const int fd = HostOpen(hostPath, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  file.fd = fd;
  file.atEnd = st.st_size == 0;
  return true;
}

void OpenMemoryFile(size_t entry, DosFile& file) {
  file.memory = MemoryDrive.contents[entry];
  file.memoryAt = 0;
  file.atEnd = file.memory->empty();
}

}  // namespace

bool DosOpenFile(const std::string& path, DosFile& file) {
  DosClose(file);
  ResolvedPath resolved;
  if (!ResolveWithDrive(path, resolved)) return false;
  if (resolved.drive == MemoryDriveLetter) {
    if (resolved.folder) return false;
    OpenMemoryFile(resolved.memoryFile, file);
  } else if (!OpenHostFile(resolved.hostPath, file)) {
    return false;
  }
  const size_t cut = path.find_last_of("\\:");
  DosFiles.lastOpenedName = UpperAscii(cut == std::string::npos ? path : path.substr(cut + 1));
  ++DosFiles.changes;
  return true;
}

bool DosFileOpen(const DosFile& file) { return file.fd >= 0 || file.memory != nullptr; }

uint32_t DosReadBlock(DosFile& file, uint8_t* buffer, uint32_t size) {
  if (!DosFileOpen(file) || buffer == nullptr) {
    file.atEnd = true;
    return 0;
  }
  if (file.memory != nullptr) {
    // A block that ends exactly at the end of the file leaves it used up, as
    // a host file's does.
    const std::vector<uint8_t>& bytes = *file.memory;
    const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(size, bytes.size() - file.memoryAt));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(file.memoryAt), got, buffer);
    file.memoryAt += got;
    if (file.memoryAt >= bytes.size()) file.atEnd = true;
    return got;
  }
  uint32_t got = 0;
  while (got < size) {
    const ssize_t n = read(file.fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error taken as the end
    got += static_cast<uint32_t>(n);
  }
  if (got < size) {
    file.atEnd = true;
  } else {
    // A block that ends exactly at the end of the file leaves it used up.
    struct stat st {};
    const off_t at = lseek(file.fd, 0, SEEK_CUR);
    if (fstat(file.fd, &st) != 0 || at < 0 || at >= st.st_size) file.atEnd = true;
  }
  return got;
}

bool DosEof(const DosFile& file) { return !DosFileOpen(file) || file.atEnd; }

uint64_t DosFileSize(const DosFile& file) {
  if (file.memory != nullptr) return file.memory->size();
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool DosSeek(DosFile& file, uint64_t offset) {
  if (!DosFileOpen(file)) return false;
  const uint64_t size = DosFileSize(file);
  const uint64_t to = offset < size ? offset : size;
  if (file.memory != nullptr) {
    file.memoryAt = to;
  } else if (lseek(file.fd, static_cast<off_t>(to), SEEK_SET) < 0) {
    return false;
  }
  file.atEnd = to >= size;
  return true;
}

void DosClose(DosFile& file) {
  CloseFd(file.fd);
  file.memory.reset();
  file.memoryAt = 0;
  file.atEnd = false;
}
