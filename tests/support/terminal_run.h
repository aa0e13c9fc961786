// Programs run on a pseudo-terminal of their own, which is their controlling terminal (so /dev/tty
// is it), typed to once they ask; standard output and standard error go to files, apart from the
// terminal, as a script would take them. Every read of the terminal has a deadline, and a program
// still running when the test lets go of it is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talveron::testing {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline deadlineIn(std::chrono::milliseconds time) {
  return std::chrono::steady_clock::now() + time;
}

struct TerminalRun {
  int status = -1;       // the exit status; -1 when it did not ask as expected or was killed
  std::string terminal;  // everything it wrote on the terminal
  std::string out;       // its standard output
  std::string err;       // its standard error
};

struct TerminalOptions {
  // The line discipline takes UTF-8 (IUTF8: Backspace erases a whole character), as tmux and the
  // usual terminal emulators open a terminal in a UTF-8 locale.
  bool utf8 = true;
};

class TerminalProgram {
 public:
  // Starts `argv` (the program first) in `directory`.
  TerminalProgram(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                  TerminalOptions options = {});
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;
  ~TerminalProgram();

  int master() const { return master_; }
  // Everything the program wrote on its terminal so far.
  const std::string& terminal() const { return terminal_; }
  // Reads the terminal until `text` appears after what the last wait found; false at the
  // terminal's end or at the deadline.
  bool awaitText(std::string_view text, Deadline deadline);
  // One read of what the terminal holds now (poll says when); false at its end.
  bool readAvailable();
  // Types `keys` as bytes from the keyboard, all at once.
  bool type(std::string_view keys);
  // Reads the terminal to its end and collects the program's status and output; a program that
  // has not ended by the deadline is killed, and its status is -1.
  TerminalRun finish(Deadline deadline);

 private:
  void kill();

  pid_t pid_ = -1;
  int master_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
  std::string terminal_;
  size_t from_ = 0;
};

// In a child process: runs `argv` (the program first) in place of the child; status 127 when it
// cannot.
[[noreturn]] void execProgram(const std::vector<std::string>& argv);

// Runs `argv` in `directory`. For each prompt in turn, once that text has appeared on the
// terminal, types its answer and a line end; all within a minute.
TerminalRun runOnTerminal(const std::filesystem::path& directory,
                          const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& answers,
                          TerminalOptions options = {});

inline constexpr const char* kAge = "/usr/bin/age";

// What Debian's age decrypts from a sealed file with the passphrase that `keys` leave, typed at
// its prompt; nothing when it fails.
std::optional<std::string> ageDecrypt(const std::filesystem::path& sealed, std::string_view keys);

// Seals `plain` into `sealed` with `age -p`, `keys` typed at both of its prompts; true when age
// succeeded.
bool ageEncrypt(const std::filesystem::path& plain, const std::filesystem::path& sealed,
                std::string_view keys);

}  // namespace talveron::testing
