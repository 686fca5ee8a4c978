// Host file calls on paths of any length: a path within PATH_MAX goes to the
// call as it is; a longer one is walked in parts of at most PATH_MAX - 1
// bytes, each opened (O_PATH) relative to the folder before it, so the kernel
// never sees more than it accepts. Canonical folders are worked out the same
// way, one lstat per component, so they too have no length limit.
#include "platform/host_paths.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

HostPlace::~HostPlace() {
  if (dirFd < 0) return;
  const int saved = errno;
  close(dirFd);
  errno = saved;
}

namespace {

// Linux follows at most 40 links in one path before it answers ELOOP; the
// same bound ends a loop of links here.
constexpr int MaxLinksFollowed = 40;

void ResetPlace(HostPlace& place) {
  if (place.dirFd >= 0) close(place.dirFd);
  place.dirFd = AT_FDCWD;
  place.rest.clear();
}

}  // namespace

bool ReachHostPath(const std::string& path, HostPlace& place) {
  ResetPlace(place);
  size_t start = 0;
  while (path.size() - start >= PATH_MAX) {
    // The longest part from start that ends before a '/' and fits.
    const size_t cut = path.rfind('/', start + PATH_MAX - 1);
    if (cut == std::string::npos || cut < start) {
      errno = ENAMETOOLONG;  // one component longer than PATH_MAX
      return false;
    }
    const std::string part = path.substr(start, cut - start);
    const char* folder = !part.empty() ? part.c_str() : start == 0 ? "/" : ".";
    const int fd = openat(place.dirFd, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    ResetPlace(place);
    place.dirFd = fd;
    start = cut + 1;
  }
  place.rest = path.substr(start);
  if (start > 0 && place.rest.empty()) place.rest = ".";  // it ended in a '/' at the cut
  return true;
}

bool ReachHostFolder(const std::string& folder, HostPlace& place) {
  // Entries of a folder this short are reached by path; NAME_MAX leaves room
  // for any name joined to it.
  if (folder.size() + 1 + NAME_MAX < PATH_MAX) {
    ResetPlace(place);
    place.rest = folder;
    return true;
  }
  HostPlace way;
  if (!ReachHostPath(folder, way)) return false;
  const int fd = openat(way.dirFd, way.rest.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ResetPlace(place);
  place.dirFd = fd;
  return true;
}

std::string EntryPath(const HostPlace& folder, const std::string& name) {
  return folder.rest.empty() ? name : JoinHostPath(folder.rest, name);
}

std::string JoinHostPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string FolderPartOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HostParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool HostStat(const std::string& path, struct stat& st) {
  HostPlace place;
  return ReachHostPath(path, place) && fstatat(place.dirFd, place.rest.c_str(), &st, 0) == 0;
}

bool HostLstat(const std::string& path, struct stat& st) {
  HostPlace place;
  return ReachHostPath(path, place) &&
         fstatat(place.dirFd, place.rest.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int HostOpen(const std::string& path, int flags) {
  HostPlace place;
  if (!ReachHostPath(path, place)) return -1;
  return openat(place.dirFd, place.rest.c_str(), flags | O_CLOEXEC);
}

bool HostAccess(const std::string& path, int mode, int flags) {
  HostPlace place;
  return ReachHostPath(path, place) && faccessat(place.dirFd, place.rest.c_str(), mode, flags) == 0;
}

bool HostReadLink(const std::string& path, std::string& target) {
  HostPlace place;
  if (!ReachHostPath(path, place)) return false;
  char text[PATH_MAX];
  const ssize_t n = readlinkat(place.dirFd, place.rest.c_str(), text, sizeof text);
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= sizeof text) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(text, static_cast<size_t>(n));
  return true;
}

bool HostFolderNames(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  const int fd = HostOpen(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // getdents64 straight into a buffer of our own: opendir would add a stat,
  // two fcntl calls and a heap block of its own to every listing.
  // Note: a read that fails part way ends the listing with what it has, as
  // readdir ends a listing.
  alignas(dirent64) char block[16384];
  for (;;) {
    const ssize_t got = getdents64(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
  }
  close(fd);
  return true;
}

bool HostWorkingFolder(std::string& folder) {
  // glibc's getcwd with no buffer walks up through ".." where the kernel's
  // answer would not fit a page.
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  folder = cwd;
  free(cwd);
  if (folder.empty() || folder[0] != '/') {  // "(unreachable)": outside the root
    errno = ENOENT;
    return false;
  }
  return true;
}

bool HostCanonicalFolder(const std::string& path, std::string& canonical) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // The working folder is canonical as the host reports it, so a relative
  // path is walked from there and only its own components are looked at.
  std::string built = "/";
  if (path[0] != '/' && !HostWorkingFolder(built)) return false;
  // Components still to walk, the next one last.
  std::vector<std::string> todo;
  auto pushComponents = [&todo](const std::string& text) {
    size_t end = text.size();
    while (true) {
      const size_t slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
      const size_t begin = slash == std::string::npos ? 0 : slash + 1;
      todo.push_back(text.substr(begin, end - begin));
      if (slash == std::string::npos) break;
      end = slash;
    }
  };
  pushComponents(path);
  bool isFolder = true;
  int links = 0;
  while (!todo.empty()) {
    const std::string component = std::move(todo.back());
    todo.pop_back();
    // Note: as with realpath, anything after a file (even "." or a final
    // "/") fails: "photo.gif/." names no folder.
    if (!isFolder) {
      errno = ENOTDIR;
      return false;
    }
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      built = HostParentFolder(built);
      continue;
    }
    const std::string next = JoinHostPath(built, component);
    struct stat st {};
    if (!HostLstat(next, st)) return false;
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (++links > MaxLinksFollowed) {
        errno = ELOOP;
        return false;
      }
      if (!HostReadLink(next, target)) return false;
      if (target.empty()) {
        errno = ENOENT;
        return false;
      }
      if (target[0] == '/') built = "/";
      pushComponents(target);
      continue;
    }
    built = next;
    isFolder = S_ISDIR(st.st_mode);
  }
  if (!isFolder) {
    errno = ENOTDIR;
    return false;
  }
  canonical = built;
  return true;
}
