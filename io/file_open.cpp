/*
 * The path helpers work on text alone and never look at the disk, while the writing and flushing
 * helpers go through Os and report a failure as -1 with errno set. These don't throw, so a caller
 * can keep errno, clean up, and then hand the kept value to failFile, which throws it as a file
 * device error.
 */
#include "io/file_open.h"

#include <fcntl.h>

#include <cerrno>

#include "recovery/device_error.h"

namespace talveron {

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x" the cut below would give an empty string instead of the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string normalDirectory(std::string_view directory) {
  const bool absolute = !directory.empty() && directory.front() == '/';
  std::string normal;
  size_t start = 0;
  while (start <= directory.size()) {
    size_t end = directory.find('/', start);
    if (end == std::string_view::npos) end = directory.size();
    const std::string_view part = directory.substr(start, end - start);
    if (!part.empty() && part != ".") {
      // "/a//./b" becomes "/a/b": `absolute` gives the first part its slash, and the empty and "."
      // parts add nothing. A ".." is kept as it is.
      if (!normal.empty() || absolute) normal += '/';
      normal.append(part);
    }
    start = end + 1;
  }
  if (normal.empty()) return absolute ? "/" : ".";
  return normal;
}

int writeAllAt(Os& os, int fd, std::string_view bytes, off_t offset) {
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = os.pwrite(fd, bytes.data() + written, bytes.size() - written,
                                offset + static_cast<off_t>(written));
    if (n < 0) return -1;
    written += static_cast<size_t>(n);
  }
  return 0;
}

int syncDirectory(Os& os, const std::string& directory) {
  const int fd = os.open(directory, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  // Some file systems cannot flush a directory (EINVAL): their renames are durable as they are.
  const int result = os.fsync(fd) < 0 && errno != EINVAL ? -1 : 0;
  // The close may change errno, and the caller needs the one the flush left.
  const int error = errno;
  os.close(fd);
  errno = error;
  return result;
}

void failFile(std::string_view operation, const std::string& target, int systemError) {
  throw systemFailure(DeviceKind::kFile, operation, target, systemError);
}

}  // namespace talveron
