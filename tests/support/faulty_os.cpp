#include "tests/support/faulty_os.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace talveron::testing {

void FaultyOs::failNext(std::string call, int error, int times, std::string pathPart, int skip) {
  faults_.push_back({std::move(call), error, times, std::move(pathPart), skip});
}

int FaultyOs::calls(const std::string& call) const {
  const auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

bool FaultyOs::trip(const std::string& call, const std::string& path) {
  ++calls_[call];
  const int index = static_cast<int>(trace_.size());
  trace_.push_back(call);
  if (index == failAt_ || (failForever_ && call == failingCall_)) {
    if (index == failAt_) failingCall_ = call;
    ++failures_;
    errno = failAtError_;
    return true;
  }
  for (Fault& fault : faults_) {
    if (fault.call != call || fault.times <= 0) continue;
    if (!fault.pathPart.empty() && path.find(fault.pathPart) == std::string::npos) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    --fault.times;
    ++failures_;
    errno = fault.error;
    return true;
  }
  return false;
}

std::string FaultyOs::pathOf(int fd) const {
  const auto found = paths_.find(fd);
  return found == paths_.end() ? std::string() : found->second;
}

int FaultyOs::open(const std::string& path, int flags, mode_t mode) {
  if (trip("open", path)) return -1;
  const int fd = Os::open(path, flags, mode);
  if (fd >= 0) paths_[fd] = path;
  return fd;
}

ssize_t FaultyOs::read(int fd, void* buffer, size_t count) {
  if (trip("read", pathOf(fd))) return -1;
  return Os::read(fd, buffer, count);
}

ssize_t FaultyOs::write(int fd, const void* buffer, size_t count) {
  if (trip("write", pathOf(fd))) return -1;
  return Os::write(fd, buffer, count);
}

ssize_t FaultyOs::pread(int fd, void* buffer, size_t count, off_t offset) {
  if (trip("pread", pathOf(fd))) return -1;
  return Os::pread(fd, buffer, count, offset);
}

ssize_t FaultyOs::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (trip("pwrite", pathOf(fd))) return -1;
  return Os::pwrite(fd, buffer, count, offset);
}

int FaultyOs::ftruncate(int fd, off_t length) {
  if (trip("ftruncate", pathOf(fd))) return -1;
  return Os::ftruncate(fd, length);
}

int FaultyOs::fsync(int fd) {
  if (trip("fsync", pathOf(fd))) return -1;
  return Os::fsync(fd);
}

int FaultyOs::fstat(int fd, struct stat* status) {
  if (trip("fstat", pathOf(fd))) return -1;
  return Os::fstat(fd, status);
}

int FaultyOs::fchmod(int fd, mode_t mode) {
  if (trip("fchmod", pathOf(fd))) return -1;
  return Os::fchmod(fd, mode);
}

int FaultyOs::fchown(int fd, uid_t owner, gid_t group) {
  if (trip("fchown", pathOf(fd))) return -1;
  return Os::fchown(fd, owner, group);
}

int FaultyOs::flock(int fd, int operation) {
  if (trip("flock", pathOf(fd))) return -1;
  return Os::flock(fd, operation);
}

int FaultyOs::stat(const std::string& path, struct stat* status) {
  if (trip("stat", path)) return -1;
  return Os::stat(path, status);
}

int FaultyOs::lstat(const std::string& path, struct stat* status) {
  if (trip("lstat", path)) return -1;
  return Os::lstat(path, status);
}

ssize_t FaultyOs::readlink(const std::string& path, std::string* target) {
  if (trip("readlink", path)) return -1;
  return Os::readlink(path, target);
}

int FaultyOs::close(int fd) {
  // A failing close still releases the descriptor, as it does on Linux.
  const bool fails = trip("close", pathOf(fd));
  const int error = errno;
  paths_.erase(fd);
  const int result = Os::close(fd);
  if (!fails) return result;
  errno = error;
  return -1;
}

int FaultyOs::listDirectory(const std::string& directory, std::vector<std::string>* names) {
  if (trip("list", directory)) return -1;
  return Os::listDirectory(directory, names);
}

uid_t FaultyOs::effectiveUser() {
  return runAs_ ? *runAs_ : Os::effectiveUser();
}

int FaultyOs::rename(const std::string& from, const std::string& to) {
  if (trip("rename", to)) return -1;
  return Os::rename(from, to);
}

int FaultyOs::unlink(const std::string& path) {
  if (trip("unlink", path)) return -1;
  return Os::unlink(path);
}

}  // namespace talveron::testing

namespace talveron::testing {

int FaultyOs::runWithInput(const std::string& command, std::string_view input,
                           std::string* firstErrorLine) {
  if (trip("run", command)) return -1;
  return Os::runWithInput(command, input, firstErrorLine);
}

}  // namespace talveron::testing

namespace talveron::testing {

int FaultyOs::configureSerial(int fd, int bitsPerSecond) {
  return fakeModem_ ? 0 : Os::configureSerial(fd, bitsPerSecond);
}

int FaultyOs::modemLines(int fd, int* lines) {
  if (!fakeModem_) return Os::modemLines(fd, lines);
  *lines = clock_.monotonicMs() >= linesFrom_ ? (TIOCM_DSR | TIOCM_CTS) : 0;
  return 0;
}

}  // namespace talveron::testing
