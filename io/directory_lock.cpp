#include "io/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/file_open.h"
#include "io/trusted_path.h"
#include "recovery/device_error.h"

namespace talveron {

void DirectoryLocks::lockFor(const std::string& file) {
  // The directory the files are then reached through: walked under the trust rule, and locked
  // through its own descriptor, never by its path again.
  const CheckedDirectory directory = walkDirectory(os_, directoryOf(file), file);
  const struct stat& status = directory.status();
  for (const Held& held : held_) {
    if (held.device == status.st_dev && held.inode == status.st_ino) return;
  }
  const int fd = os_.openAt(directory.at(), ".", O_RDONLY | O_DIRECTORY | O_NOCTTY, 0);
  if (fd < 0) failFile("open", file, errno);
  if (os_.flock(fd, LOCK_EX | LOCK_NB) < 0) {
    const int error = errno;
    os_.close(fd);
    // A file system without locks: there is no other program to keep out.
    if (error == ENOLCK || error == EOPNOTSUPP) return;
    if (error == EWOULDBLOCK) throw DeviceError{kFileInUse, "lock", file, error, ""};
    failFile("lock", file, error);
  }
  held_.push_back({fd, status.st_dev, status.st_ino});
}

void DirectoryLocks::releaseAll() {
  for (const Held& held : held_) os_.close(held.fd);
  held_.clear();
}

}  // namespace talveron
