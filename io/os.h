// Every system call the program makes on files and devices goes through this seam, so that
// tests can make any call fail a set number of times. Calls return -1 and set errno on failure,
// as the system calls do; a call that a signal interrupts (EINTR) is made again.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talveron {

// A directory held open by descriptor, and the name the program knows it by. A call "at" it acts
// in that very directory, whatever has been renamed or swapped along its path since it was
// opened; the name says what the call is about (a seam below that keeps files by name, a
// message). The working directory, by the names as given, is `kWorkingDirectory`.
struct DirectoryAt {
  int fd;
  std::string path;

  // The name of an entry of the directory: "" is the directory itself.
  std::string pathOf(const std::string& name) const {
    if (name.empty()) return path;
    if (path.empty() || name.front() == '/') return name;
    return path.back() == '/' ? path + name : path + "/" + name;
  }
};
inline const DirectoryAt kWorkingDirectory{AT_FDCWD, ""};

// Raising or lowering modem-control lines (DTR, RTS).
enum class LineLevel { kRaised, kLowered };

class Os {
 public:
  virtual ~Os() = default;

  // Told of every interrupted call before it is made again, and asked at each point where
  // giving up leaves every file as it was (see checkInterruption); the program ends itself from
  // here when a signal that ends it has arrived (so a wait on a device never outlasts Ctrl+C).
  void onInterruption(std::function<void()> check) { onInterruption_ = std::move(check); }

  // Looks for a signal that ends the program, at a point where ending leaves every file as it
  // was: before an append is written and before it is taken as done, before a rewrite's new
  // file is renamed into place. Disk writes are not interrupted, so without these a signal would
  // be noticed only once the work is done.
  void checkInterruption() {
    if (held_ == 0 && onInterruption_) onInterruption_();
  }

  // While one lives, checkInterruption() stops nothing: what runs on the way out after a signal
  // (clearing up, or a sealed card file saved with what the choice changed, as a plain file
  // keeps it) is not stopped by the same signal again.
  class InterruptionsHeld {
   public:
    explicit InterruptionsHeld(Os& os) : os_(os) { ++os_.held_; }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
    ~InterruptionsHeld() { --os_.held_; }

   private:
    Os& os_;
  };

  // A call that a signal interrupted (EINTR) is made again: an interruption is no failure of the
  // file or the device. This is the seam's own rule, not a recovery: nobody is told or asked, and
  // a termination signal still ends the program here (checkInterruption). Every real failure
  // goes back to the caller as -1 and becomes a DeviceError, which the one recovery
  // (recovery/recovery.h) meets.
  template <class Call>
  auto again(Call&& call) -> decltype(call()) {
    for (;;) {
      const auto result = call();
      if (result >= 0 || errno != EINTR) return result;
      checkInterruption();
    }
  }

  // Waits until a descriptor opened with O_NONBLOCK (a device) takes more bytes, or until one
  // has bytes to read (a terminal's line); -1 with errno set on failure. The wait looks for a
  // signal that ends the program a few times a second, so a signal that came just before it is
  // not missed.
  int waitWritable(int fd) { return waitFor(fd, POLLOUT); }
  int waitReadable(int fd) { return waitFor(fd, POLLIN); }
  static constexpr int kDeviceWaitMs = 200;
  // A path (in the working directory), or a name in a directory held open.
  int open(const std::string& path, int flags, mode_t mode) {
    return openAt(kWorkingDirectory, path, flags, mode);
  }
  int openAt(const DirectoryAt& directory, const std::string& name, int flags, mode_t mode) {
    return again([&] { return callOpenAt(directory, name, flags, mode); });
  }
  ssize_t read(int fd, void* buffer, size_t count) {
    return again([&] { return callRead(fd, buffer, count); });
  }
  ssize_t write(int fd, const void* buffer, size_t count) {
    return again([&] { return callWrite(fd, buffer, count); });
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return again([&] { return callPread(fd, buffer, count, offset); });
  }
  ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return again([&] { return callPwrite(fd, buffer, count, offset); });
  }
  int ftruncate(int fd, off_t length) {
    return again([&] { return callFtruncate(fd, length); });
  }
  // Reserves room on the disk for the first `length` bytes of a file without changing its
  // length (fallocate with FALLOC_FL_KEEP_SIZE).
  int reserve(int fd, off_t length) {
    return again([&] { return callReserve(fd, length); });
  }
  // Starts writing `length` bytes of a file from `offset` out to the disk, without waiting
  // (sync_file_range with SYNC_FILE_RANGE_WRITE): a later fsync then has little left to wait for.
  int startWriteOut(int fd, off_t offset, off_t length) {
    return again([&] { return callStartWriteOut(fd, offset, length); });
  }
  int fstat(int fd, struct stat* status) {
    return again([&] { return callFstat(fd, status); });
  }
  int fchmod(int fd, mode_t mode) {
    return again([&] { return callFchmod(fd, mode); });
  }
  // fstatat: `flags` is 0 or AT_SYMLINK_NOFOLLOW.
  int statAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
             int flags) {
    return again([&] { return callStatAt(directory, name, status, flags); });
  }
  int stat(const std::string& path, struct stat* status) {
    return statAt(kWorkingDirectory, path, status, 0);
  }
  int lstat(const std::string& path, struct stat* status) {
    return statAt(kWorkingDirectory, path, status, AT_SYMLINK_NOFOLLOW);
  }
  int lstatAt(const DirectoryAt& directory, const std::string& name, struct stat* status) {
    return statAt(directory, name, status, AT_SYMLINK_NOFOLLOW);
  }
  // The target of a symbolic link, or -1 with errno set. A link opened with O_PATH|O_NOFOLLOW is
  // read as itself: `link` is its descriptor and `name` "".
  ssize_t readlinkAt(const DirectoryAt& link, const std::string& name, std::string* target) {
    return again([&] { return callReadlinkAt(link, name, target); });
  }
  int fchown(int fd, uid_t owner, gid_t group) {
    return again([&] { return callFchown(fd, owner, group); });
  }
  int flock(int fd, int operation) {
    return again([&] { return callFlock(fd, operation); });
  }
  int fsync(int fd) {
    return again([&] { return callFsync(fd); });
  }
  // Renames a name of the directory to another name there.
  int renameAt(const DirectoryAt& directory, const std::string& from, const std::string& to) {
    return again([&] { return callRenameAt(directory, from, to); });
  }
  int unlinkAt(const DirectoryAt& directory, const std::string& name) {
    return again([&] { return callUnlinkAt(directory, name); });
  }
  // On Linux the descriptor is released even when close is interrupted: trying again could close
  // a descriptor opened meanwhile, so an interrupted close counts as done.
  int close(int fd) {
    const int result = callClose(fd);
    return result < 0 && errno == EINTR ? 0 : result;
  }
  // The user the program runs as, whose files it may trust.
  virtual uid_t effectiveUser();
  // The names in the directory `name` in `directory` ("." for `directory` itself; any path in
  // kWorkingDirectory), "." and ".." left out; -1 with errno set when it cannot be read.
  int listDirectoryAt(const DirectoryAt& directory, const std::string& name,
                      std::vector<std::string>* names) {
    return again([&] {
      names->clear();
      return callListDirectoryAt(directory, name, names);
    });
  }
  // Runs `sh -c command` with `input` on its standard input and waits for it; the exit status,
  // or -1 with errno set when it could not be run. The command's output never reaches the
  // screen; the first line it wrote on its standard error goes to `firstErrorLine`.
  virtual int runWithInput(const std::string& command, std::string_view input,
                           std::string* firstErrorLine);
  // Runs the program `argv[0]` (looked up on PATH) with the arguments `argv`, never through a
  // shell, so no argument can change what is run, and waits for it; the exit status, or -1 with
  // errno set when it could not be run. Its standard input is /dev/null; what it wrote on its
  // standard output goes to `output`, the first line of its standard error to `firstErrorLine`.
  virtual int runProgram(const std::vector<std::string>& argv, std::string* output,
                         std::string* firstErrorLine);

  // Serial lines. A device without modem-status lines (a pseudo-terminal) fails the two
  // modem-line calls with ENOTTY or EINVAL.
  virtual int configureSerial(int fd, int bitsPerSecond);  // raw, 8 data bits, no parity, 1 stop
  virtual int modemLines(int fd, int* lines);              // TIOCMGET
  virtual int setModemLines(int fd, int lines, LineLevel level);  // TIOCMBIS or TIOCMBIC
  // A terminal device's modes (tcgetattr; ENOTTY on anything else), and setting them once the
  // output already written has gone out (tcsetattr with TCSADRAIN).
  virtual int terminalModes(int fd, struct termios* modes);
  virtual int setTerminalModes(int fd, const struct termios& modes);

  // Sets a terminal's modes at once, discarding what was typed and not yet read (a prompt's
  // type-ahead, as getpass does).
  virtual int setTerminalModesDiscardingInput(int fd, const struct termios& modes);

 protected:
  // The calls themselves, one system call each, for a seam below to replace.
  virtual int callOpenAt(const DirectoryAt& directory, const std::string& name, int flags,
                         mode_t mode);
  virtual ssize_t callRead(int fd, void* buffer, size_t count);
  virtual ssize_t callWrite(int fd, const void* buffer, size_t count);
  virtual ssize_t callPread(int fd, void* buffer, size_t count, off_t offset);
  virtual ssize_t callPwrite(int fd, const void* buffer, size_t count, off_t offset);
  virtual int callFtruncate(int fd, off_t length);
  virtual int callReserve(int fd, off_t length);
  virtual int callStartWriteOut(int fd, off_t offset, off_t length);
  virtual int callFstat(int fd, struct stat* status);
  virtual int callFchmod(int fd, mode_t mode);
  virtual int callStatAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
                         int flags);
  virtual ssize_t callReadlinkAt(const DirectoryAt& directory, const std::string& name,
                                 std::string* target);
  virtual int callFchown(int fd, uid_t owner, gid_t group);
  virtual int callFlock(int fd, int operation);
  virtual int callFsync(int fd);
  virtual int callRenameAt(const DirectoryAt& directory, const std::string& from,
                           const std::string& to);
  virtual int callUnlinkAt(const DirectoryAt& directory, const std::string& name);
  virtual int callClose(int fd);
  virtual int callListDirectoryAt(const DirectoryAt& directory, const std::string& name,
                                  std::vector<std::string>* names);
  virtual int callWait(int fd, short events, int timeoutMs);

 private:
  int waitFor(int fd, short events) {
    for (;;) {
      checkInterruption();
      const int ready = callWait(fd, events, kDeviceWaitMs);
      if (ready > 0 || (ready < 0 && errno != EINTR)) return ready;
    }
  }

  std::function<void()> onInterruption_;
  int held_ = 0;  // InterruptionsHeld alive
};

}  // namespace talveron
