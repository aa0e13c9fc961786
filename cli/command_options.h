// The arguments of the companion commands: the command's name first, then its operands and
// options in any order ("--data PATH" or "--data=PATH"; "--" ends the options).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talveron {

struct CommandOptions {
  std::string command;   // "find", "expiring", "export" or "import"
  std::string dataPath;  // as typed; empty: the current directory
  std::string format;    // --format, as typed
  int withinDays = 60;   // --within
  bool mask = false;     // --mask
  std::vector<std::string> operands;
};

struct ParsedOptions {
  std::optional<CommandOptions> options;
  std::string usageError;  // why not, with the command's usage, when there are no options
};

// True for the name of a companion command.
bool isCompanionCommand(std::string_view word);

// Reads the arguments after the program's name; the first is a companion command's name.
ParsedOptions readCommandOptions(std::span<const std::string_view> arguments);

}  // namespace talveron
