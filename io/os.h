// Every system call the program makes on files and devices goes through this seam, so that
// tests can make any call fail a set number of times. Calls return -1 and set errno on failure,
// as the system calls do.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talveron {

class Os {
 public:
  virtual ~Os() = default;
  virtual int open(const std::string& path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buffer, size_t count);
  virtual ssize_t write(int fd, const void* buffer, size_t count);
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
  virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
  virtual int ftruncate(int fd, off_t length);
  virtual int fstat(int fd, struct stat* status);
  virtual int fchmod(int fd, mode_t mode);
  virtual int stat(const std::string& path, struct stat* status);
  virtual int lstat(const std::string& path, struct stat* status);
  // The target of a symbolic link, or -1 with errno set.
  virtual ssize_t readlink(const std::string& path, std::string* target);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int flock(int fd, int operation);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int unlink(const std::string& path);
  // The names in a directory ("." and ".." left out); -1 with errno set when it cannot be read.
  virtual int listDirectory(const std::string& directory, std::vector<std::string>* names);
  // Runs `sh -c command` with `input` on its standard input and waits for it; the exit status,
  // or -1 with errno set when it could not be run. The command's output never reaches the
  // screen; the first line it wrote on its standard error goes to `firstErrorLine`.
  virtual int runWithInput(const std::string& command, std::string_view input,
                           std::string* firstErrorLine);

  // Serial lines. A device without modem-status lines (a pseudo-terminal) fails the two
  // modem-line calls with ENOTTY or EINVAL.
  virtual int configureSerial(int fd, int bitsPerSecond);    // raw, 8 data bits, no parity, 1 stop
  virtual int modemLines(int fd, int* lines);                // TIOCMGET
  virtual int setModemLines(int fd, int lines, bool raise);  // TIOCMBIS or TIOCMBIC
  // A terminal device's modes (tcgetattr; ENOTTY on anything else), and setting them once the
  // output already written has gone out (tcsetattr with TCSADRAIN).
  virtual int terminalModes(int fd, struct termios* modes);
  virtual int setTerminalModes(int fd, const struct termios& modes);
};

}  // namespace talveron
