#include "io/file_open.h"

#include <fcntl.h>

#include <cerrno>

#include "io/device_error.h"

namespace talveron {

int openRegular(Os& os, const std::string& path, int flags, mode_t mode) {
  const int fd = os.open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat status {};
  int error = 0;
  if (os.fstat(fd, &status) < 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  }
  if (error != 0) {
    os.close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string followLinks(Os& os, const std::string& path) {
  std::string current = path;
  // As the system does, a chain longer than this is a loop.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (os.lstat(current, &status) < 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target;
    if (os.readlink(current, &target) < 0) return current;
    if (target.empty() || target[0] == '/') {
      current = target;
    } else {
      const size_t slash = current.rfind('/');
      // The left side is a temporary, which operator+ appends to in place.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      current = slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
  }
  return current;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int syncDirectory(Os& os, const std::string& directory) {
  const int fd = os.open(directory, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  // Some file systems cannot flush a directory (EINVAL): their renames are durable as they are.
  const int result = os.fsync(fd) < 0 && errno != EINVAL ? -1 : 0;
  const int error = errno;
  os.close(fd);
  errno = error;
  return result;
}

void failFile(std::string_view operation, const std::string& target) {
  throw systemFailure(DeviceKind::kFile, operation, target, errno);
}

}  // namespace talveron
