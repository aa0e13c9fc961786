/*
 * Forks a program onto a new pseudo-terminal, sends its standard output and error to two scratch
 * files, and talks to it through the master side. The child sets up its streams and execs, while
 * the parent waits for text, types, and at last drains the terminal, reaps the child and reads the
 * files. What is read gathers in terminal_, and from_ marks how far the waits have matched. A
 * positive pid_ means a child still to be reaped.
 */
#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/terminal_reading.h"

namespace talveron::testing {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A new file in `directory` for one stream of the program; its descriptor, closed on exec.
int scratchFile(const std::filesystem::path& directory, std::filesystem::path& path) {
  std::string pattern = (directory / ".terminal-run-XXXXXX").string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  path = pattern;
  return fd;
}

// Never negative: a deadline already past gives 0, which the terminal reads take as timed out at
// once.
std::chrono::milliseconds timeLeft(Deadline deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()));
}

// In the child, before the program starts: the terminal's modes, the streams and the directory.
[[noreturn]] void becomeProgram(const std::filesystem::path& directory,
                                const std::vector<std::string>& argv, TerminalOptions options,
                                int outFd, int errFd) {
  struct termios modes {};
  // Descriptor 0 is the new terminal here, put there by forkpty. Its modes are set before the
  // exec, so the program finds them in place from its first read.
  if (tcgetattr(0, &modes) < 0) _exit(126);
  if (options.utf8) {
    modes.c_iflag |= IUTF8;
  } else {
    modes.c_iflag &= ~static_cast<tcflag_t>(IUTF8);
  }
  // The scratch descriptors are checked here rather than in the parent, so a file that could not
  // be made shows as exit status 126. dup2 leaves its copies open across exec, while the originals
  // close by their own flag.
  if (tcsetattr(0, TCSANOW, &modes) < 0 || outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 ||
      dup2(errFd, 2) < 0 || chdir(directory.c_str()) < 0) {
    _exit(126);
  }
  execProgram(argv);
}

}  // namespace

void execProgram(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  // execv does not search PATH, so the first argument must be a path; a relative one is resolved
  // after the child's chdir.
  execv(pointers[0], pointers.data());
  // Reached only when execv fails. _exit skips the exit handlers and stream buffers that the child
  // copied from the test process.
  _exit(127);
}

TerminalProgram::TerminalProgram(const std::filesystem::path& directory,
                                 const std::vector<std::string>& argv, TerminalOptions options) {
  const int outFd = scratchFile(directory, out_);
  const int errFd = scratchFile(directory, err_);
  // When the fork fails, pid_ is -1: finish then skips the wait and reports status -1.
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ == 0) becomeProgram(directory, argv, options, outFd, errFd);
  // Programs started after this one must not hold its terminal.
  if (master_ >= 0) fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
}

TerminalProgram::~TerminalProgram() {
  if (pid_ > 0) kill();
  if (master_ >= 0) close(master_);
  std::error_code ignored;
  std::filesystem::remove(out_, ignored);
  std::filesystem::remove(err_, ignored);
}

void TerminalProgram::kill() {
  ::kill(pid_, SIGKILL);
  // Waits without a time limit, which SIGKILL keeps short. Clearing pid_ afterwards keeps the
  // destructor from signalling a process number that may by then belong to another program.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool TerminalProgram::awaitText(std::string_view text, Deadline deadline) {
  const bool found = readTerminalUntil(
      master_, terminal_,
      [&](const std::string& seen) { return seen.find(text, from_) != std::string::npos; },
      timeLeft(deadline));
  // The next wait starts after this match, so a prompt already answered is not found again; text
  // that arrived behind it in the same read still counts.
  if (found) from_ = terminal_.find(text, from_) + text.size();
  return found;
}

bool TerminalProgram::readAvailable() {
  char buffer[256];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  terminal_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool TerminalProgram::type(std::string_view keys) {
  // A short write counts as a failure too, since the program would get only part of the keys.
  return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

TerminalRun TerminalProgram::finish(Deadline deadline) {
  TerminalRun run;
  // The terminal ends when the program has gone; it is then collected.
  if (pid_ > 0 && readTerminalToEnd(master_, terminal_, timeLeft(deadline))) {
    int status = 0;
    // The terminal can end a moment before the process can be reaped, or the program may close it
    // and run on. So waitpid is tried every 5 ms without blocking until the deadline.
    for (;;) {
      const pid_t reaped = waitpid(pid_, &status, WNOHANG);
      if (reaped == pid_) {
        pid_ = -1;
        // A program ended by a signal has no exit status and gives -1, as one killed here does.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (reaped < 0 || timeLeft(deadline).count() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Still set when the deadline passed or waitpid failed. The child is gone before its output
  // files are read.
  if (pid_ > 0) kill();
  run.terminal = terminal_;
  run.out = contents(out_);
  run.err = contents(err_);
  return run;
}

TerminalRun runOnTerminal(const std::filesystem::path& directory,
                          const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& answers,
                          TerminalOptions options) {
  TerminalProgram program(directory, argv, options);
  const Deadline deadline = deadlineIn(std::chrono::minutes(1));
  for (const auto& [prompt, answer] : answers) {
    // One that does not ask as expected is killed at once.
    if (!program.awaitText(prompt, deadline) || !program.type(answer + "\n")) {
      // A default Deadline is the clock's epoch, long past: timeLeft gives 0, the drain times out
      // without reading, and finish goes straight to the kill.
      return program.finish(Deadline{});
    }
  }
  return program.finish(deadline);
}

std::optional<std::string> ageDecrypt(const std::filesystem::path& sealed, std::string_view keys) {
  const std::filesystem::path opened = sealed.parent_path() / ".age-opened";
  const TerminalRun run =
      runOnTerminal(sealed.parent_path(), {kAge, "-d", "-o", opened.string(), sealed.string()},
                    {{"passphrase", std::string(keys)}});
  std::optional<std::string> plain;
  // The output is read only after exit status 0, so a partly written file is not taken for the
  // plain text; it is removed either way.
  if (run.status == 0) plain = contents(opened);
  std::error_code ignored;
  std::filesystem::remove(opened, ignored);
  return plain;
}

bool ageEncrypt(const std::filesystem::path& plain, const std::filesystem::path& sealed,
                std::string_view keys) {
  // age asks twice ("Enter passphrase", then "Confirm passphrase").
  const std::pair<std::string, std::string> answer{"passphrase", std::string(keys)};
  // Both waits look for the same word; the second begins after the first match, so it is met by
  // the second prompt.
  const TerminalRun run = runOnTerminal(
      sealed.parent_path(), {kAge, "-p", "-o", sealed.string(), plain.string()}, {answer, answer});
  return run.status == 0;
}

}  // namespace talveron::testing
