// The DOS view of the host file system, under the picker and the GIF reader.
// Drive C: is the host root; each host folder is read in sorted byte order and
// its names are given 8.3 DOS names (valid names upper-cased, the others
// aliased), from which come the current directory, change of directory,
// find-first/find-next and the opening of files for block reads.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <set>

#include "platform/ascii_case.h"

DosFilesState DosFiles;

namespace {

constexpr uint8_t SpecialAttrs = AttrHidden | AttrSystem | AttrDirectory;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Characters DOS allows in a name besides letters and digits.
bool IsDosNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static const std::string extra = "!#$%&'()-@^_`{}~";
  return extra.find(c) != std::string::npos;
}

std::string ValidCharsUpper(const std::string& s, size_t limit) {
  std::string out;
  for (char c : s) {
    if (out.size() >= limit) break;
    if (IsDosNameChar(c)) out += UpperAscii(c);
  }
  return out;
}

// The numbers the aliases of one stem and extension have taken (stem ABCDEF
// and extension .GIF for ABCDEF~1.GIF, ABCDEF~2.GIF, ...), as runs of
// consecutive numbers, first to last; runs never touch, so the number after
// a run is free.
using NumberRuns = std::map<uint64_t, uint64_t>;

// The smallest number from lo on that no run holds.
uint64_t FirstFreeNumber(const NumberRuns& runs, uint64_t lo) {
  const auto after = runs.upper_bound(lo);
  if (after == runs.begin()) return lo;
  const auto run = std::prev(after);
  return run->second >= lo ? run->second + 1 : lo;
}

// Takes a free number, joining the runs it touches.
void TakeNumber(NumberRuns& runs, uint64_t n) {
  const auto after = runs.upper_bound(n);
  auto run = after;
  if (after != runs.begin() && std::prev(after)->second + 1 == n) {
    run = std::prev(after);
    run->second = n;
  } else {
    run = runs.emplace_hint(after, n, n);
  }
  if (after != runs.end() && after->first == n + 1) {
    run->second = after->second;
    runs.erase(after);
  }
}

// The runs of a stem and extension; "/" is in neither, so keys never meet.
NumberRuns& RunsOf(std::map<std::string, NumberRuns>& numbers, const std::string& stem,
                   const std::string& ext) {
  return numbers[stem + "/" + ext];
}

// A valid 8.3 name of the form STEM~N.EXT (N without leading zeros) takes
// number N from the aliases of STEM and .EXT, since that alias would be the
// same name.
void TakeAliasLikeName(std::map<std::string, NumberRuns>& numbers, const std::string& upper) {
  const size_t dot = upper.find('.');
  const std::string stem = upper.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  const size_t tilde = stem.rfind('~');
  if (tilde == std::string::npos || tilde + 1 >= stem.size() || stem[tilde + 1] == '0') return;
  uint64_t n = 0;
  for (size_t i = tilde + 1; i < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return;
    n = n * 10 + static_cast<uint64_t>(stem[i] - '0');
  }
  NumberRuns& runs = RunsOf(numbers, stem.substr(0, tilde), ext);
  if (FirstFreeNumber(runs, n) == n) TakeNumber(runs, n);
}

}  // namespace

bool IsValid83(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!IsDosNameChar(c)) return false;
  for (char c : ext)
    if (!IsDosNameChar(c)) return false;
  return true;
}

// Base (all valid characters, upper case) and extension (".XYZ" or empty) of
// an alias for a host name.
// Note: leading points are dropped before the name is split, so ".git" gives
// GIT~1 rather than an empty base with the extension GIT; a base left empty
// (a name of only invalid characters) becomes "_".
void AliasParts(const std::string& hostName, std::string& base, std::string& ext) {
  const size_t start = hostName.find_first_not_of('.');
  const std::string name = start == std::string::npos ? std::string() : hostName.substr(start);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    base = ValidCharsUpper(name, std::string::npos);
    ext.clear();
  } else {
    base = ValidCharsUpper(name.substr(0, dot), std::string::npos);
    const std::string extChars = ValidCharsUpper(name.substr(dot + 1), 3);
    ext = extChars.empty() ? std::string() : "." + extChars;
  }
  if (base.empty()) base = "_";
}

// DOS names for one folder's host names (given in sorted byte order): valid
// 8.3 names first claim their upper-cased form, the first in sorted order
// winning a clash; every other name then takes the lowest free ~number.
// The alias with number N is the base cut to 7 - (digits of N) characters,
// at most 6 and at least none, then ~N and the extension. All the numbers of
// one digit count cut the base the same, so the lowest free one is the first
// number after the runs already taken for that stem: each name costs a
// look-up per digit count instead of a try per number.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedNames) {
  std::vector<std::string> dosNames(sortedNames.size());
  std::set<std::string> claimed;
  std::map<std::string, NumberRuns> numbers;
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!IsValid83(sortedNames[i])) continue;
    const std::string upper = UpperAscii(sortedNames[i]);
    if (!claimed.insert(upper).second) continue;
    dosNames[i] = upper;
    TakeAliasLikeName(numbers, upper);
  }
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    if (!dosNames[i].empty()) continue;
    std::string base, ext;
    AliasParts(sortedNames[i], base, ext);
    // Each name in the folder blocks at most one number, so this ends.
    uint64_t lowest = 1;  // the first number with this many digits
    for (size_t digits = 1;; ++digits, lowest *= 10) {
      const size_t room = digits + 1 < 8 ? 8 - (digits + 1) : 0;
      const std::string stem = base.substr(0, std::min<size_t>(room, 6));
      NumberRuns& runs = RunsOf(numbers, stem, ext);
      const uint64_t n = FirstFreeNumber(runs, lowest);
      if (n / 10 >= lowest) continue;  // every number of this many digits is taken
      TakeNumber(runs, n);
      dosNames[i] = stem + "~" + std::to_string(n) + ext;
      break;
    }
  }
  return dosNames;
}

namespace {

std::string JoinHost(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string HostParent(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

// Note: every path opened or entered is resolved name by name through the
// listings of its folders, so listings are kept and used again while their
// folder is unchanged (same inode, modification and change times). A folder
// that changed within the last two seconds before it was listed is not kept:
// its times might not move again for a change made in the same clock tick.
constexpr int64_t SettledSeconds = 2;
constexpr size_t MaxListedFolders = 64;

bool StatFolder(const std::string& hostDir, ListedFolder& id) {
  struct stat st {};
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.modifiedSec = st.st_mtim.tv_sec;
  id.modifiedNsec = st.st_mtim.tv_nsec;
  id.changedSec = st.st_ctim.tv_sec;
  id.changedNsec = st.st_ctim.tv_nsec;
  return true;
}

bool SameFolder(const ListedFolder& a, const ListedFolder& b) {
  return a.device == b.device && a.inode == b.inode && a.modifiedSec == b.modifiedSec &&
         a.modifiedNsec == b.modifiedNsec && a.changedSec == b.changedSec &&
         a.changedNsec == b.changedNsec;
}

// The folder's entries other than "." and "..", in sorted byte order, with
// their DOS names: the kept listing while the folder is unchanged, else one
// read now into fresh. Null when the folder cannot be read. The listing is
// used in place, not copied: opening a file goes through every folder of its
// path, and a copy of each listing cost more than the look-up itself.
const ListedFolder* ReadFolder(const std::string& hostDir, ListedFolder& fresh) {
  fresh = ListedFolder{};
  const bool identified = StatFolder(hostDir, fresh);
  if (identified) {
    const auto kept = DosFiles.listed.find(hostDir);
    if (kept != DosFiles.listed.end() && SameFolder(kept->second, fresh)) return &kept->second;
  }
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return nullptr;
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());  // char_traits<char> compares as bytes
  fresh.dosNames = AssignDosNames(names);
  fresh.hostNames = std::move(names);

  ListedFolder after;
  timespec clock {};
  if (identified && StatFolder(hostDir, after) && SameFolder(after, fresh) &&
      clock_gettime(CLOCK_REALTIME, &clock) == 0 &&
      fresh.modifiedSec + SettledSeconds < clock.tv_sec &&
      fresh.changedSec + SettledSeconds < clock.tv_sec) {
    if (DosFiles.listed.size() >= MaxListedFolders) DosFiles.listed.clear();
    ListedFolder& kept = DosFiles.listed[hostDir];
    kept = std::move(fresh);
    return &kept;
  }
  return &fresh;
}

// The DOS name of a host entry in its parent folder.
// Note: when the parent cannot be listed, or the entry is not in it any more,
// the name is given as if it stood alone (upper-cased 8.3 name or a ~1 alias).
std::string DosNameIn(const std::string& hostParent, const std::string& hostName) {
  ListedFolder fresh;
  if (const ListedFolder* folder = ReadFolder(hostParent, fresh))
    for (size_t i = 0; i < folder->hostNames.size(); ++i)
      if (folder->hostNames[i] == hostName) return folder->dosNames[i];
  return AssignDosNames({hostName})[0];
}

bool IsHostFolder(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostExists(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0;
}

// Finds the host name of a DOS path component in a folder: by DOS name (or
// alias) first, then by the exact host name, then by host name in any case.
// Note: a folder that cannot be listed (searchable but not readable) is
// probed for the name as given, in lower case and in upper case.
bool FindComponent(const std::string& hostDir, const std::string& component,
                   std::string& hostName) {
  ListedFolder fresh;
  const ListedFolder* folder = ReadFolder(hostDir, fresh);
  if (folder == nullptr) {
    for (const std::string& name : {component, LowerAscii(component), UpperAscii(component)})
      if (HostExists(JoinHost(hostDir, name))) {
        hostName = name;
        return true;
      }
    return false;
  }
  const std::vector<std::string>& hostNames = folder->hostNames;
  const std::vector<std::string>& dosNames = folder->dosNames;
  for (size_t i = 0; i < hostNames.size(); ++i)
    if (SameIgnoringCase(dosNames[i], component)) {
      hostName = hostNames[i];
      return true;
    }
  for (const std::string& name : hostNames)
    if (name == component) {
      hostName = name;
      return true;
    }
  for (const std::string& name : hostNames)
    if (SameIgnoringCase(name, component)) {
      hostName = name;
      return true;
    }
  return false;
}

// Splits off an optional drive ("C:"); false for a letter that is no drive.
bool SplitDrive(const std::string& path, std::string& rest) {
  if (path.size() >= 2 && path[1] == ':') {
    if (UpperAscii(path[0]) != 'C') return false;
    rest = path.substr(2);
  } else {
    rest = path;
  }
  return true;
}

// Host path for the part of a DOS path after its drive: absolute from the
// root or relative to C:'s current directory. "." is skipped and ".." taken
// back lexically; ".." at the root fails, as on DOS.
// Note: ".." after a linked folder goes back to where the link was, since
// DOS knows no links; the new current directory is canonicalised after. Every component but the
// last must be a folder; the last must merely exist.
bool ResolveDosPath(const std::string& rest, std::string& hostPath) {
  std::string built = DosFiles.hostCurrentDir;
  size_t pos = 0;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    built = "/";
    pos = 1;
  }
  while (pos <= rest.size()) {
    size_t end = rest.find_first_of("\\/", pos);
    if (end == std::string::npos) end = rest.size();
    const std::string component = rest.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (built == "/" || !IsHostFolder(built)) return false;
      built = HostParent(built);
      continue;
    }
    if (!IsHostFolder(built)) return false;
    std::string hostName;
    if (!FindComponent(built, component, hostName)) return false;
    built = JoinHost(built, hostName);
  }
  if (!HostExists(built)) return false;
  const bool endsInSeparator = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
  if (endsInSeparator && !IsHostFolder(built)) return false;
  hostPath = built;
  return true;
}

bool CanonicalFolder(const std::string& hostPath, std::string& canonical) {
  char* real = realpath(hostPath.c_str(), nullptr);
  if (real == nullptr) return false;
  canonical = real;
  free(real);
  return IsHostFolder(canonical);
}

// DOS attribute of a host entry. Links are followed; one that cannot be
// followed, and anything that is neither folder nor regular file, is a file.
// Note: read-only is never given to folders: the picker lists as folders only
// entries whose attribute is exactly 16, and folders the user may not write
// (C:\HOME for an ordinary user) must still be listed and entered.
uint8_t HostAttribute(const std::string& hostDir, const std::string& hostName) {
  const std::string path = JoinHost(hostDir, hostName);
  uint8_t attr = 0;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    attr = AttrDirectory;
  } else {
    attr = AttrArchive;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      attr |= AttrReadOnly;
  }
  if (!hostName.empty() && hostName[0] == '.') attr |= AttrHidden;
  return attr;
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

}  // namespace

void ResetDosFiles(const std::string& hostStartDir) {
  // Note: the kept folder listings survive the reset. They are the host's
  // facts, not DOS state, and each is checked against its folder's identity
  // and times before every use, so a reset that dropped them would only make
  // the next path look-ups read every folder of the path again.
  std::map<std::string, ListedFolder> listed = std::move(DosFiles.listed);
  const uint32_t changes = DosFiles.changes + 1;
  DosFiles = DosFilesState{};
  DosFiles.listed = std::move(listed);
  DosFiles.changes = changes;
  std::string canonical;
  if (CanonicalFolder(hostStartDir, canonical)) DosFiles.hostCurrentDir = canonical;
}

char DosCurrentDrive() { return DosFiles.currentDrive; }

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
    dos += "\\" + DosNameIn(parent, name);
    parent = JoinHost(parent, name);
  }
  if (dos.size() == 2) dos += "\\";
  return dos;
}

}  // namespace

bool DosGetCurrentDir(char drive, std::string& dir) {
  if (UpperAscii(drive) != 'C') return false;
  dir = DosFolderPath(DosFiles.hostCurrentDir);
  return true;
}

bool DosPathOfHostFile(const std::string& hostPath, std::string& dosPath) {
  const size_t slash = hostPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string folder;
  if (name.empty() || name == "." || name == ".." || !CanonicalFolder(parent, folder)) return false;
  const std::string dir = DosFolderPath(folder);
  dosPath = dir + (dir.back() == '\\' ? "" : "\\") + DosNameIn(folder, name);
  return true;
}

bool DosChangeDir(const std::string& path) {
  if (path.empty()) return false;
  std::string rest;
  if (!SplitDrive(path, rest)) return false;
  if (rest.empty()) {
    DosFiles.currentDrive = 'C';
    return true;
  }
  std::string hostPath, canonical;
  if (!ResolveDosPath(rest, hostPath) || !CanonicalFolder(hostPath, canonical)) return false;
  // Note: a folder that cannot be listed or searched is refused, so that the
  // current directory is always one the picker can list; the root always
  // succeeds, as the drive prompt needs it.
  if (canonical != "/" && access(canonical.c_str(), R_OK | X_OK) != 0) return false;
  DosFiles.currentDrive = 'C';
  DosFiles.hostCurrentDir = canonical;
  ++DosFiles.changes;
  return true;
}

bool DosToHostPath(const std::string& dosPath, std::string& hostPath) {
  std::string rest;
  if (!SplitDrive(dosPath, rest)) return false;
  return ResolveDosPath(rest, hostPath);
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

  std::string hostDir;
  if (!DosToHostPath(folder, hostDir) || !IsHostFolder(hostDir)) return DosPathNotFound;

  auto offer = [&](const std::string& dosName, uint8_t entryAttr, const std::string& hostName) {
    if ((entryAttr & SpecialAttrs & ~attrMask) != 0) return;
    if (!DosWildcardMatch(wildcard, dosName)) return;
    search.names.push_back(dosName);
    search.attrs.push_back(entryAttr);
    search.hostNames.push_back(hostName);
  };
  // Note: a folder that cannot be read lists as empty, keeping "." and ".."
  // where they belong, so the user can still leave it.
  if (hostDir != "/") {
    offer(".", AttrDirectory, std::string());
    offer("..", AttrDirectory, std::string());
  }
  ListedFolder fresh;
  if (const ListedFolder* folder = ReadFolder(hostDir, fresh))
    for (size_t i = 0; i < folder->hostNames.size(); ++i)
      offer(folder->dosNames[i], HostAttribute(hostDir, folder->hostNames[i]), folder->hostNames[i]);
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

bool DosOpenFile(const std::string& path, DosFile& file) {
  DosClose(file);
  std::string hostPath;
  if (!DosToHostPath(path, hostPath)) return false;
  // O_NONBLOCK keeps a FIFO or a device from holding the open; it is refused
  // by fstat right after.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  file.fd = fd;
  const size_t cut = path.find_last_of("\\:");
  DosFiles.lastOpenedName = UpperAscii(cut == std::string::npos ? path : path.substr(cut + 1));
  ++DosFiles.changes;
  // Note: an empty file is at its end from the start, as DOS's end-of-file
  // test reports it; the reader then sees only zero bytes.
  file.atEnd = st.st_size == 0;
  return true;
}

uint32_t DosReadBlock(DosFile& file, uint8_t* buffer, uint32_t size) {
  if (file.fd < 0 || buffer == nullptr) {
    file.atEnd = true;
    return 0;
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

bool DosEof(const DosFile& file) { return file.fd < 0 || file.atEnd; }

uint64_t DosFileSize(const DosFile& file) {
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool DosSeek(DosFile& file, uint64_t offset) {
  if (file.fd < 0) return false;
  const uint64_t size = DosFileSize(file);
  const uint64_t to = offset < size ? offset : size;
  if (lseek(file.fd, static_cast<off_t>(to), SEEK_SET) < 0) return false;
  file.atEnd = to >= size;
  return true;
}

void DosClose(DosFile& file) {
  CloseFd(file.fd);
  file.atEnd = false;
}
