// The command line: without arguments the program starts; --help and --version print a text and
// end; `seal [PATH]` and `unseal [PATH]` run a command instead of the screens.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace talveron {

// What the arguments ask for: run the program, or print a text and end with a status.
struct CommandLine {
  bool runs = true;      // no arguments: the program starts
  std::string output;    // for standard output (--help, --version)
  std::string error;     // one line for standard error (anything else)
  int status = 0;        // the exit status when the program does not start
  std::string command;   // "seal" or "unseal": a command runs instead of the screens
  std::string dataPath;  // the command's PATH as typed ("" for the current directory)
};

// The arguments after the program's name.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

}  // namespace talveron
