#include "io/trusted_path.h"

#include <fcntl.h>

#include <cerrno>

#include "io/device_error.h"
#include "io/file_open.h"

namespace talveron {
namespace {

// As the system does, a chain of links longer than this is a loop.
constexpr int kMaxLinks = 40;
// A name that is planted again between each look and open is given up after this many tries.
constexpr int kMaxOpenTries = 8;

[[noreturn]] void refuse(const std::string& name) {
  throw DeviceError{kPermissionDenied, "open", name, EACCES,
                    baseName(name) + " belongs to another user"};
}

std::string linkTarget(const std::string& link, const std::string& target) {
  if (target.empty() || target[0] == '/') return target;
  const size_t slash = link.rfind('/');
  if (slash == std::string::npos) return target;
  std::string joined = link.substr(0, slash + 1);
  joined += target;
  return joined;
}

}  // namespace

ResolvedFile resolveTrusted(Os& os, const std::string& name, Purpose purpose) {
  const uid_t user = os.effectiveUser();
  std::string current = name;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat directory {};
    if (os.stat(directoryOf(current), &directory) < 0) failFile("open", current, errno);
    ResolvedFile file;
    file.path = current;
    if (os.lstat(current, &file.status) < 0) {
      if (errno != ENOENT) failFile("open", current, errno);
      return file;
    }
    const bool trusted = mayTrust(directory.st_mode, directory.st_uid, file.status.st_uid, user);
    if (!S_ISLNK(file.status.st_mode)) {
      if (purpose == Purpose::kWriting && !trusted) refuse(current);
      file.exists = true;
      return file;
    }
    if (!trusted) refuse(current);
    std::string target;
    if (os.readlink(current, &target) < 0) failFile("open", current, errno);
    current = linkTarget(current, target);
  }
  failFile("open", name, ELOOP);
}

int openResolved(Os& os, const ResolvedFile& file, int flags, mode_t mode) {
  // Something that is not a regular file is never opened: a FIFO could block, a device act.
  if (file.exists && !S_ISREG(file.status.st_mode)) {
    failFile("open", file.path, S_ISDIR(file.status.st_mode) ? EISDIR : EINVAL);
  }
  const int create = file.exists ? 0 : (flags & O_CREAT) | ((flags & O_CREAT) != 0 ? O_EXCL : 0);
  const int fd = os.open(
      file.path, (flags & ~(O_CREAT | O_EXCL)) | create | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) failFile("open", file.path, errno);
  struct stat opened {};
  int error = 0;
  if (os.fstat(fd, &opened) < 0) {
    error = errno;
  } else if (S_ISDIR(opened.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(opened.st_mode)) {
    error = EINVAL;
  } else if (file.exists &&
             (opened.st_dev != file.status.st_dev || opened.st_ino != file.status.st_ino)) {
    // Another file took the name between the look and the open.
    error = EAGAIN;
  }
  if (error != 0) {
    os.close(fd);
    // A file this open created is not left behind by its failure.
    if (create != 0) os.unlink(file.path);
    failFile("open", file.path, error);
  }
  return fd;
}

int openTrusted(Os& os, const std::string& name, Purpose purpose, int flags, mode_t mode,
                std::string* created) {
  for (int attempt = 1;; ++attempt) {
    const ResolvedFile file = resolveTrusted(os, name, purpose);
    if (!file.exists && (flags & O_CREAT) == 0) failFile("open", file.path, ENOENT);
    try {
      const int fd = openResolved(os, file, flags, mode);
      if (created != nullptr) *created = file.exists ? "" : file.path;
      return fd;
    } catch (const DeviceError& error) {
      // A name that changed between the look and the open is looked at again.
      const bool changed = error.systemError == EAGAIN || error.systemError == EEXIST ||
                           error.systemError == ELOOP ||
                           (error.systemError == ENOENT && file.exists);
      if (!changed || attempt == kMaxOpenTries) throw;
    }
  }
}

}  // namespace talveron
