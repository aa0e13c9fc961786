#include "io/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/device_error.h"
#include "io/file_open.h"

namespace talveron {

bool FileLocks::holds(dev_t device, ino_t inode) const {
  for (const Held& held : held_) {
    if (held.device == device && held.inode == inode) return true;
  }
  return false;
}

void FileLocks::lock(Os& os, const std::string& path, bool create) {
  for (;;) {
    const int fd = openRegular(os, path, O_RDONLY | (create ? O_CREAT : 0), 0600);
    if (fd < 0 && errno == ENOENT && !create) return;
    if (fd < 0) failFile("open", path);
    struct stat locked {};
    if (os.fstat(fd, &locked) < 0) {
      const int error = errno;
      os.close(fd);
      errno = error;
      failFile("open", path);
    }
    if (holds(locked.st_dev, locked.st_ino)) {
      os.close(fd);
      return;
    }
    if (os.flock(fd, LOCK_EX | LOCK_NB) < 0) {
      const int error = errno;
      os.close(fd);
      if (error == EWOULDBLOCK) {
        throw DeviceError{kFileInUse, "lock", path, error, ""};
      }
      // A file system without locks: there is no other program to keep out.
      if (error == ENOLCK || error == EOPNOTSUPP) return;
      errno = error;
      failFile("lock", path);
    }
    // The other program may have renamed a new file over this one, or deleted it, while it held
    // the lock: then the file now under the name is the one to lock.
    struct stat named {};
    errno = 0;
    if (os.stat(path, &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      held_.push_back({&os, fd, locked.st_dev, locked.st_ino});
      return;
    }
    const int error = errno;
    os.close(fd);
    if (error != 0 && error != ENOENT) {
      errno = error;
      failFile("open", path);
    }
  }
}

void FileLocks::adopt(Os& os, int fd) {
  struct stat status {};
  if (os.fstat(fd, &status) < 0 || os.flock(fd, LOCK_EX | LOCK_NB) < 0) {
    // The file is new and nobody else has it open; a lock that cannot be taken protects nothing.
    os.close(fd);
    return;
  }
  held_.push_back({&os, fd, status.st_dev, status.st_ino});
}

void FileLocks::releaseAll() {
  for (const Held& held : held_) held.os->close(held.fd);
  held_.clear();
}

}  // namespace talveron
