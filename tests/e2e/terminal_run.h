// A program run on a pseudo-terminal of its own, which is its controlling terminal (so /dev/tty
// is it), answered when it asks; standard output and standard error go to files, apart from the
// terminal, as a script would take them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talveron::e2e {

struct TerminalRun {
  int status = -1;       // the exit status; -1 when it did not ask as expected or was killed
  std::string terminal;  // everything it wrote on the terminal
  std::string out;       // its standard output
  std::string err;       // its standard error
};

// Runs `argv` (the program first) in `directory`. For each prompt in turn, once that text has
// appeared on the terminal, types its answer and a line end.
TerminalRun runOnTerminal(const std::filesystem::path& directory,
                          const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& answers);

// In a child process: runs `argv` (the program first) in place of the child; status 127 when it
// cannot.
[[noreturn]] void execProgram(const std::vector<std::string>& argv);

inline constexpr const char* kAge = "/usr/bin/age";

// What Debian's age decrypts from a sealed file with `passphrase`, typed at its prompt; nothing
// when it fails.
std::optional<std::string> ageDecrypt(const std::filesystem::path& sealed,
                                      std::string_view passphrase);

}  // namespace talveron::e2e
