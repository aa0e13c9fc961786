// The command line: without arguments the program starts and asks for the data path; with
// `--data PATH` it starts with PATH as the answer; --help and --version print a text and end;
// `seal [PATH]` and `unseal [PATH]` run a command instead of the screens (`--help` or `-h` after
// one prints its help). Anything else is one usage line and status 2.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talveron {

// What the arguments ask for: run the program, or print a text and end with a status.
struct CommandLine {
  bool runs = true;      // the program starts (or seal/unseal runs)
  std::string output;    // for standard output (--help, --version)
  std::string error;     // one line for standard error (anything else)
  int status = 0;        // the exit status when the program does not start
  std::string command;   // "seal" or "unseal": a command runs instead of the screens
  std::string dataPath;  // the command's PATH as typed ("" for the current directory)
  // The screens' data path from --data, as typed: the answer to the data path question, which is
  // then not asked.
  std::optional<std::string> givenDataPath;
};

// The arguments after the program's name.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

}  // namespace talveron
