/*
 * Turns what the program asks of Linux into system calls, in three groups: files and directories,
 * programs started and waited for, and terminal or serial lines. The file and terminal calls
 * mostly pass their arguments straight on and return the system's result with errno, so short
 * counts and interrupted calls are left to the caller. The two ways to start a program share the
 * helpers in the unnamed namespace: signals are put back to default, the child is spawned and
 * waited for, and only then are its outputs read from files in memory.
 */
#include "io/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace talveron {

// O_CLOEXEC goes on every open, so a program started later does not inherit the descriptor. `mode`
// counts only when the flags create a file.
int Os::callOpenAt(const DirectoryAt& directory, const std::string& name, int flags, mode_t mode) {
  return ::openat(directory.fd, name.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t Os::callRead(int fd, void* buffer, size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t Os::callWrite(int fd, const void* buffer, size_t count) {
  return ::write(fd, buffer, count);
}
ssize_t Os::callPread(int fd, void* buffer, size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}
ssize_t Os::callPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return ::pwrite(fd, buffer, count, offset);
}
int Os::callFtruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
// Sets disk blocks aside up to `length` while the file's size stays as it was, so a reader sees no
// zeros past the written end.
int Os::callReserve(int fd, off_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
}
// Only starts writing dirty pages out and promises nothing about what has reached the disk; that
// still takes callFsync.
int Os::callStartWriteOut(int fd, off_t offset, off_t length) {
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}
int Os::callFstat(int fd, struct stat* status) {
  return ::fstat(fd, status);
}
int Os::callFchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int Os::callStatAt(const DirectoryAt& directory, const std::string& name, struct stat* status,
                   int flags) {
  return ::fstatat(directory.fd, name.c_str(), status, flags);
}
ssize_t Os::callReadlinkAt(const DirectoryAt& directory, const std::string& name,
                           std::string* target) {
  char buffer[4096];
  const ssize_t n = ::readlinkat(directory.fd, name.c_str(), buffer, sizeof buffer);
  if (n < 0) return -1;
  // readlinkat cuts a long target without saying so, so a full buffer counts as too long: 4095
  // bytes are accepted, 4096 are refused. It adds no terminating zero either, hence the assign by
  // length.
  if (static_cast<size_t>(n) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target->assign(buffer, static_cast<size_t>(n));
  return n;
}
int Os::callFchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int Os::callFlock(int fd, int operation) {
  return ::flock(fd, operation);
}
int Os::callFsync(int fd) {
  return ::fsync(fd);
}
int Os::callClose(int fd) {
  return ::close(fd);
}
int Os::callRenameAt(const DirectoryAt& directory, const std::string& from, const std::string& to) {
  return ::renameat(directory.fd, from.c_str(), directory.fd, to.c_str());
}
int Os::callUnlinkAt(const DirectoryAt& directory, const std::string& name) {
  return ::unlinkat(directory.fd, name.c_str(), 0);
}

// Returns 1 when something happened on `fd`, 0 when the time ran out, -1 on error. The returned
// events are dropped, so a hangup or an error on the descriptor also gives 1. A negative timeout
// waits without end.
int Os::callWait(int fd, short events, int timeoutMs) {
  struct pollfd wait {
    fd, events, 0
  };
  return ::poll(&wait, 1, timeoutMs);
}
uid_t Os::effectiveUser() {
  return ::geteuid();
}

// Appends to `names` without clearing it, and a failure midway leaves the entries read so far in
// place.
int Os::callListDirectoryAt(const DirectoryAt& directory, const std::string& name,
                            std::vector<std::string>* names) {
  const int fd = ::openat(directory.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // readdir returns null both at the end and on failure; only errno tells them apart, so it starts
  // at zero.
  errno = 0;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view listed = entry->d_name;
    if (listed != "." && listed != "..") names->emplace_back(listed);
  }
  // Kept across closedir, which also closes `fd` and may change errno.
  const int error = errno;
  ::closedir(listing);
  errno = error;
  return error == 0 ? 0 : -1;
}

namespace {

// Writes all of `input` to the command's standard input and closes it. A command that stops
// reading early ends its input; its exit status tells how it went.
void feedCommand(int fd, std::string_view input) {
  struct sigaction ignore {
  }, previous{};
  // With SIGPIPE ignored, writing to a command that has stopped reading fails with EPIPE and ends
  // the loop, rather than ending this program. The former handling is restored at the end.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  for (size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

// A program started gets back what this one ignores, as it would have it from a shell.
void giveSignalsBack(posix_spawnattr_t& attributes) {
  // Initialises the attributes, which the caller must destroy. An ignored signal stays ignored
  // across exec, so the two are named here; the set takes effect only with the SETSIGDEF flag.
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

// Waits for a program started; its exit status (128 + the signal that ended it), or -1.
int waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A command ended by SIGKILL (9) gives 137, the way a shell reports it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Everything written to the file in memory `fd`.
void takeOutput(int fd, std::string* output) {
  if (output == nullptr) return;
  output->clear();
  char block[4096];
  for (off_t at = 0;;) {
    // Read by offset, because the child wrote through a descriptor sharing this one's file
    // position, which now stands at the end.
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    output->append(block, static_cast<size_t>(n));
    at += n;
  }
}

// The first line of what the command wrote on its standard error, and the file closed.
void takeFirstLine(int errors, std::string* firstLine) {
  if (errors < 0) return;
  char text[512];
  const ssize_t n = ::pread(errors, text, sizeof text, 0);
  if (firstLine != nullptr && n > 0) {
    const std::string_view written(text, static_cast<size_t>(n));
    *firstLine = std::string(written.substr(0, written.find('\n')));
    // The command runs under sh, which puts its name and a line number before what it could not
    // do ("sh: 1: lpx: not found").
    if (firstLine->rfind("sh: ", 0) == 0) {
      // The search starts after "sh: ", so in the example it finds the colon at 5 and erases 7
      // characters, leaving "lpx: not found".
      const size_t after = firstLine->find(": ", 4);
      if (after != std::string::npos) firstLine->erase(0, after + 2);
    }
  }
  ::close(errors);
}

}  // namespace

int Os::runWithInput(const std::string& command, std::string_view input,
                     std::string* firstErrorLine) {
  int pipeFds[2];
  // Close-on-exec keeps the write end out of the command; holding it, the command would never see
  // its input end. The copy made by dup2 below stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) < 0) return -1;
  // The command's error output goes to a file in memory, read once it has ended: a pipe could
  // fill up while the printout is still being written to it.
  const int errors = ::memfd_create("talveron-print-errors", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  // The command's output must not land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errors >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  giveSignalsBack(attributes);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[0]);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    if (errors >= 0) ::close(errors);
    // posix_spawn returns its error instead of setting errno; it is stored after the closes, which
    // could overwrite it.
    errno = spawned;
    return -1;
  }
  // This side's read end is closed by now, so a command that quits early makes the write fail
  // instead of blocking on a full pipe.
  feedCommand(pipeFds[1], input);
  const int status = waitForChild(pid);
  // Called even when waiting failed, with no place for the line, because it also closes the file.
  takeFirstLine(errors, status < 0 ? nullptr : firstErrorLine);
  return status;
}

int Os::runProgram(const std::vector<std::string>& argv, std::string* output,
                   std::string* firstErrorLine) {
  // Both outputs go to files in memory, read once the program has ended, so neither can fill up
  // while it runs.
  const int out = ::memfd_create("talveron-program-output", MFD_CLOEXEC);
  const int errors = out < 0 ? -1 : ::memfd_create("talveron-program-errors", MFD_CLOEXEC);
  if (errors < 0) {
    const int error = errno;
    if (out >= 0) ::close(out);
    errno = error;
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  posix_spawnattr_t attributes;
  giveSignalsBack(attributes);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  // The pointers lead into the strings of `argv`, which outlive the spawn. `argv` must hold at
  // least the program's name; no shell reads the arguments, so spaces and quotes reach the program
  // unchanged.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  const int status = spawned != 0 ? -1 : waitForChild(pid);
  if (status >= 0) takeOutput(out, output);
  ::close(out);
  takeFirstLine(errors, status < 0 ? nullptr : firstErrorLine);
  if (spawned != 0) errno = spawned;
  return status;
}

}  // namespace talveron

namespace talveron {

// TCSAFLUSH waits for pending output and drops input not yet read; setTerminalModes, with
// TCSADRAIN, waits as well but keeps that input.
int Os::setTerminalModesDiscardingInput(int fd, const struct termios& modes) {
  return ::tcsetattr(fd, TCSAFLUSH, &modes);
}

int Os::configureSerial(int fd, int bitsPerSecond) {
  speed_t speed;
  switch (bitsPerSecond) {
    case 300:
      speed = B300;
      break;
    case 1200:
      speed = B1200;
      break;
    case 2400:
      speed = B2400;
      break;
    // Any other rate gets 9600.
    default:
      speed = B9600;
      break;
  }
  struct termios modes {};
  if (::tcgetattr(fd, &modes) < 0) return -1;
  ::cfmakeraw(&modes);
  // Eight data bits, no parity, one stop bit, no hardware flow control. CSIZE is a mask, cleared
  // before CS8 is set; CLOCAL makes the line ignore the modem's carrier signal.
  modes.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  modes.c_cflag |= CS8 | CREAD | CLOCAL;
  ::cfsetispeed(&modes, speed);
  ::cfsetospeed(&modes, speed);
  return ::tcsetattr(fd, TCSANOW, &modes);
}

int Os::terminalModes(int fd, struct termios* modes) {
  return ::tcgetattr(fd, modes);
}

int Os::setTerminalModes(int fd, const struct termios& modes) {
  return ::tcsetattr(fd, TCSADRAIN, &modes);
}

int Os::modemLines(int fd, int* lines) {
  return ::ioctl(fd, TIOCMGET, lines);
}

// Raises or lowers only the lines whose bits are set in `lines`; the others keep their level.
int Os::setModemLines(int fd, int lines, LineLevel level) {
  return ::ioctl(fd, level == LineLevel::kRaised ? TIOCMBIS : TIOCMBIC, &lines);
}

}  // namespace talveron
