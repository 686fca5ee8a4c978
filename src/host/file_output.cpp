// Whole-file writes: the bytes go to a descriptor of a file of our own
// making, are written out in full and closed, and only then does the file
// take its name (a rename, or the name made exclusively beforehand).
#include "host/file_output.h"

#include <stdio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_paths.h"

namespace {

std::string Failure(const std::string& path, int errorNumber) { return path + ": " + std::strerror(errorNumber); }

// Writes all bytes and closes fd; the errno of the first failure, or 0.
int WriteAndClose(int fd, std::string_view bytes) {
  int failure = 0;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  HostPlace folder;
  if (!ReachHostFolder(FolderPartOf(path), folder)) {
    error = Failure(path, errno);
    return false;
  }
  // A hidden name in the same folder, so that the rename stays on one file
  // system and a reader of the folder never takes it for a snapshot; made
  // exclusively, so a file or link already standing there is never used.
  static unsigned serial = 0;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = EntryPath(folder, "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fd = openat(folder.dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Failure(path, errno);
    return false;
  }
  const std::string target = EntryPath(folder, name);
  int failure = WriteAndClose(fd, bytes);
  if (failure == 0 && renameat(folder.dirFd, temporary.c_str(), folder.dirFd, target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    unlinkat(folder.dirFd, temporary.c_str(), 0);
    error = Failure(path, failure);
    return false;
  }
  return true;
}

bool WriteFileNew(const std::string& path, std::string_view bytes, std::string& error, bool& exists) {
  exists = false;
  HostPlace place;
  const int fd = ReachHostPath(path, place)
                     ? openat(place.dirFd, place.rest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
                     : -1;
  if (fd < 0) {
    exists = errno == EEXIST;
    error = Failure(path, errno);
    return false;
  }
  const int failure = WriteAndClose(fd, bytes);
  if (failure != 0) {
    unlinkat(place.dirFd, place.rest.c_str(), 0);
    error = Failure(path, failure);
    return false;
  }
  return true;
}
