/*
 * Splits paths, flushes directories and throws the error value of a failed file call.
 */
#include "io/file_open.h"

#include <fcntl.h>

#include <cerrno>

#include "io/device_error.h"

namespace talveron {

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/MDX.DAT" the part before the slash is empty, so the root is named outright.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int syncDirectory(Os& os, const std::string& directory) {
  const int fd = os.open(directory, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  // Some file systems cannot flush a directory (EINVAL): their renames are durable as they are.
  const int result = os.fsync(fd) < 0 && errno != EINVAL ? -1 : 0;
  // The close may change errno, which the caller reads when the result is -1.
  const int error = errno;
  os.close(fd);
  errno = error;
  return result;
}

// Throws a DeviceError by value, so a handler must catch that type.
void failFile(std::string_view operation, const std::string& target, int systemError) {
  throw systemFailure(DeviceKind::kFile, operation, target, systemError);
}

}  // namespace talveron
