// Host file calls on paths of any length, under the DOS view of the files.
// A path the host's PATH_MAX admits goes to the call as it is; a longer one is
// reached through folders opened part by part (openat), and the call is made
// relative to the last of them. Also the working folder and canonical folders
// at any depth, which getcwd into a fixed buffer and realpath cannot give.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

// Where one call reaches a path: dirFd is AT_FDCWD and rest the path itself,
// or dirFd a folder opened on the way (closed with the place) and rest the
// part after it.
struct HostPlace {
  int dirFd = AT_FDCWD;
  std::string rest;
  HostPlace() = default;
  HostPlace(const HostPlace&) = delete;
  HostPlace& operator=(const HostPlace&) = delete;
  ~HostPlace();
};

// False (errno set) when a folder on the way cannot be opened.
bool ReachHostPath(const std::string& path, HostPlace& place);

// One folder made ready for calls on its entries: EntryPath(place, name)
// then names the entry relative to place.dirFd.
bool ReachHostFolder(const std::string& folder, HostPlace& place);
std::string EntryPath(const HostPlace& folder, const std::string& name);

// Host folder and name joined, and the folder a path lies in ("/" at the top).
std::string JoinHostPath(const std::string& folder, const std::string& name);
std::string HostParentFolder(const std::string& path);
// The folder a path names its last part in, as given: "." for a bare name,
// "/" for one at the top.
std::string FolderPartOf(const std::string& path);

// stat (links followed) and lstat; false with errno set on failure.
bool HostStat(const std::string& path, struct stat& st);
bool HostLstat(const std::string& path, struct stat& st);
// open(2) of a path; -1 with errno set on failure. O_CLOEXEC is added.
int HostOpen(const std::string& path, int flags);
// faccessat(2) of a path with the given flags (0 or AT_EACCESS).
bool HostAccess(const std::string& path, int mode, int flags);
// The target of a link; false with errno set when it is none.
bool HostReadLink(const std::string& path, std::string& target);
// The names in a folder other than "." and "..", in the order the host gives
// them; false with errno set when it cannot be opened for reading.
bool HostFolderNames(const std::string& folder, std::vector<std::string>& names);

// The working folder, however deep; false with errno set when the host
// cannot tell it (a folder above it that cannot be read, or one removed).
bool HostWorkingFolder(std::string& folder);
// The canonical absolute form of a folder (relative paths start at the
// working folder; links followed, "." and ".." resolved); false when it does
// not exist or is no folder.
bool HostCanonicalFolder(const std::string& path, std::string& canonical);
