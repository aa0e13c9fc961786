/*
 * Layers faults and a trace over the real system calls. A traced call first goes to trip, which
 * records its kind and path and decides by place or by kind whether it fails; a failed call
 * returns -1 with errno set and never reaches the system, close excepted. Writes then pass through
 * takeRoom, which plays the full disk. Paths of descriptors come from a table that open fills and
 * close empties.
 */
#include "tests/support/faulty_os.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace talveron::testing {

// Faults add up rather than replace one another, and trip tries them in the order they were added.
// With `times` 2 and `skip` 1, the first matching call goes through, the next two fail and the
// fourth goes through.
void FaultyOs::failNext(std::string call, int error, int times, std::string pathPart, int skip) {
  faults_.push_back({std::move(call), error, times, std::move(pathPart), skip});
}

int FaultyOs::calls(const std::string& call) const {
  const auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

bool FaultyOs::trip(const std::string& call, const std::string& path) {
  ++calls_[call];
  // Taken before the call is recorded, so it is the call's own index in the trace. Failing calls
  // are recorded as well, and calls an action makes through this object get later places.
  const int index = static_cast<int>(trace_.size());
  trace_.push_back(call);
  tracedPaths_.push_back(path);
  if (index == actionAt_ && action_) action_();
  // failingCall_ stays empty until the chosen place is reached, so `forever` cannot touch earlier
  // calls of that kind. This check comes before the list of faults and uses up none of their
  // counts.
  if (index == failAt_ || (failForever_ && call == failingCall_)) {
    if (index == failAt_) failingCall_ = call;
    // The second fault is armed only now, so calls of its kind made before the first failure do
    // not use it up.
    if (index == failAt_ && then_) {
      faults_.push_back(*then_);
      then_.reset();
    }
    ++failures_;
    failedCalls_.push_back(index);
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
    failedCalls_.push_back(index);
    errno = fault.error;
    return true;
  }
  return false;
}

std::string FaultyOs::pathOf(int fd) const {
  const auto found = paths_.find(fd);
  return found == paths_.end() ? std::string() : found->second;
}

int FaultyOs::callOpenAt(const DirectoryAt& directory, const std::string& name, int flags,
                         mode_t mode) {
  const std::string path = directory.pathOf(name);
  if (trip("open", path)) return -1;
  const int fd = Os::callOpenAt(directory, name, flags, mode);
  if (fd >= 0) paths_[fd] = path;
  return fd;
}

ssize_t FaultyOs::callRead(int fd, void* buffer, size_t count) {
  if (trip("read", pathOf(fd))) return -1;
  return Os::callRead(fd, buffer, count);
}

// With room for 10 bytes, a write of 8 leaves 2, the next write of 8 gets a short count of 2, and
// the one after fails with ENOSPC. A write of no bytes passes even then.
ssize_t FaultyOs::takeRoom(size_t count) {
  if (!room_) return static_cast<ssize_t>(count);
  if (*room_ == 0 && count > 0) {
    failedCalls_.push_back(static_cast<int>(trace_.size()) - 1);
    errno = ENOSPC;
    return -1;
  }
  const size_t fits = std::min(count, *room_);
  *room_ -= fits;
  return static_cast<ssize_t>(fits);
}

ssize_t FaultyOs::callWrite(int fd, const void* buffer, size_t count) {
  if (trip("write", pathOf(fd))) return -1;
  writeSizes_.push_back(count);
  const ssize_t fits = takeRoom(count);
  if (fits < 0) return -1;
  return Os::callWrite(fd, buffer, static_cast<size_t>(fits));
}

ssize_t FaultyOs::callPread(int fd, void* buffer, size_t count, off_t offset) {
  if (trip("pread", pathOf(fd))) return -1;
  return Os::callPread(fd, buffer, count, offset);
}

ssize_t FaultyOs::callPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (trip("pwrite", pathOf(fd))) return -1;
  writeSizes_.push_back(count);
  const ssize_t fits = takeRoom(count);
  if (fits < 0) return -1;
  return Os::callPwrite(fd, buffer, static_cast<size_t>(fits), offset);
}

int FaultyOs::callFtruncate(int fd, off_t length) {
  if (trip("ftruncate", pathOf(fd))) return -1;
  return Os::callFtruncate(fd, length);
}

int FaultyOs::callReserve(int fd, off_t length) {
  if (trip("reserve", pathOf(fd))) return -1;
  // The room is compared but not taken: the writes that later fill the reserved space take it.
  if (room_ && static_cast<size_t>(length) > *room_) {
    errno = ENOSPC;
    return -1;
  }
  return Os::callReserve(fd, length);
}

int FaultyOs::callFsync(int fd) {
  if (trip("fsync", pathOf(fd))) return -1;
  return Os::callFsync(fd);
}

int FaultyOs::callFstat(int fd, struct stat* status) {
  if (trip("fstat", pathOf(fd))) return -1;
  return Os::callFstat(fd, status);
}

int FaultyOs::callFchmod(int fd, mode_t mode) {
  if (trip("fchmod", pathOf(fd))) return -1;
  return Os::callFchmod(fd, mode);
}

int FaultyOs::callFchown(int fd, uid_t owner, gid_t group) {
  if (trip("fchown", pathOf(fd))) return -1;
  return Os::callFchown(fd, owner, group);
}

int FaultyOs::callFlock(int fd, int operation) {
  if (trip("flock", pathOf(fd))) return -1;
  return Os::callFlock(fd, operation);
}

int FaultyOs::callStatAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
                         int flags) {
  if (trip((flags & AT_SYMLINK_NOFOLLOW) != 0 ? "lstat" : "stat", directory.pathOf(name))) {
    return -1;
  }
  return Os::callStatAt(directory, name, status, flags);
}

ssize_t FaultyOs::callReadlinkAt(const DirectoryAt& directory, const std::string& name,
                                 std::string* target) {
  if (trip("readlink", directory.pathOf(name))) return -1;
  return Os::callReadlinkAt(directory, name, target);
}

int FaultyOs::callClose(int fd) {
  // A failing close still releases the descriptor, as it does on Linux.
  const bool fails = trip("close", pathOf(fd));
  // The real close below may change errno, so the value trip set is kept and put back.
  const int error = errno;
  paths_.erase(fd);
  const int result = Os::callClose(fd);
  if (!fails) return result;
  errno = error;
  return -1;
}

int FaultyOs::callListDirectoryAt(const DirectoryAt& directory, const std::string& name,
                                  std::vector<std::string>* names) {
  if (trip("list", directory.pathOf(name))) return -1;
  return Os::callListDirectoryAt(directory, name, names);
}

// Does not go through trip, so it takes no place in the trace and cannot be made to fail.
uid_t FaultyOs::effectiveUser() {
  return runAs_ ? *runAs_ : Os::effectiveUser();
}

int FaultyOs::callRenameAt(const DirectoryAt& directory, const std::string& from,
                           const std::string& to) {
  // Traced under the new name, so a fault limited to a path has to match the target, not the
  // source.
  if (trip("rename", directory.pathOf(to))) return -1;
  return Os::callRenameAt(directory, from, to);
}

int FaultyOs::callUnlinkAt(const DirectoryAt& directory, const std::string& name) {
  if (trip("unlink", directory.pathOf(name))) return -1;
  return Os::callUnlinkAt(directory, name);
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

// With lines raised from 500, the clock at 499 shows none and at 500 both DSR and CTS; the
// descriptor is not looked at.
int FaultyOs::modemLines(int fd, int* lines) {
  if (!fakeModem_) return Os::modemLines(fd, lines);
  *lines = clock_.monotonicMs() >= linesFrom_ ? (TIOCM_DSR | TIOCM_CTS) : 0;
  return 0;
}

}  // namespace talveron::testing
