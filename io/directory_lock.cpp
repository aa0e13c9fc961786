/*
 * Takes an flock on a data file's directory and keeps the descriptor in held_, because closing it
 * gives the lock up.
 */
#include "io/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/device_error.h"
#include "io/file_open.h"

namespace talveron {

void DirectoryLocks::lockFor(const std::string& file) {
  const std::string directory = directoryOf(file);
  const int fd = os_.open(directory, O_RDONLY | O_DIRECTORY | O_NOCTTY, 0);
  if (fd < 0) failFile("open", file, errno);
  // Takes the error by value, so the close cannot change it. Both ways out throw.
  const auto fail = [&](int error) {
    os_.close(fd);
    if (error == EWOULDBLOCK) throw DeviceError{kFileInUse, "lock", file, error, ""};
    failFile("lock", file, error);
  };
  struct stat status {};
  if (os_.fstat(fd, &status) < 0) fail(errno);
  // Matched by device and inode, so two spellings of one directory count as one. A second flock
  // through a new descriptor would clash with our own.
  for (const Held& held : held_) {
    if (held.device == status.st_dev && held.inode == status.st_ino) {
      os_.close(fd);
      return;
    }
  }
  if (os_.flock(fd, LOCK_EX | LOCK_NB) < 0) {
    const int error = errno;
    // A file system without locks: there is no other program to keep out.
    if (error == ENOLCK || error == EOPNOTSUPP) {
      os_.close(fd);
      return;
    }
    fail(error);
  }
  held_.push_back({fd, status.st_dev, status.st_ino});
}

void DirectoryLocks::releaseAll() {
  for (const Held& held : held_) os_.close(held.fd);
  held_.clear();
}

}  // namespace talveron
