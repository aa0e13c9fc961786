/*
 * Thin wrappers over the system calls that keep their return values and errno, repeating open and
 * the read and write calls when a signal interrupts them.
 */
#include "shell/os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace talveron {

int Os::open(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from passing to a program started through exec.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Os::read(int fd, void* buffer, size_t count) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t Os::write(int fd, const void* buffer, size_t count) {
  ssize_t n;
  do {
    n = ::write(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t Os::pread(int fd, void* buffer, size_t count, off_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, buffer, count, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Writes at the given offset without using or moving the file position. The count may be short, so
// the caller has to loop, as the flush of an output file does.
ssize_t Os::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  ssize_t n;
  do {
    n = ::pwrite(fd, buffer, count, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

int Os::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int Os::fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int Os::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Os::stat(const std::string& path, struct stat* status) { return ::stat(path.c_str(), status); }
int Os::fsync(int fd) { return ::fsync(fd); }
// Not repeated on EINTR: Linux has already released the descriptor by then, and a second close
// could hit a file opened since under the same number.
int Os::close(int fd) { return ::close(fd); }

int Os::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}

int Os::unlink(const std::string& path) { return ::unlink(path.c_str()); }

}  // namespace talveron
