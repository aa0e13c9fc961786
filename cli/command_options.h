// The arguments of a command (the companions, seal, unseal): the command's name first, then its
// operands and options in any order ("--data PATH" or "--data=PATH"). "-h" or "--help" asks for
// the command's help; "--" ends the options, so an operand after it may start with "-" (an
// operand "-" alone is standard input). An option the command does not take, or one given
// twice, is a usage error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talveron {

// What one command takes.
struct CommandRule {
  std::string_view name;
  std::string_view usage;  // "talveron find TEXT [--mask] [--data PATH]"
  std::string_view help;   // what --help shows after the usage line
  size_t leastOperands;
  size_t mostOperands;
  std::string_view operandName;           // what the operand is, for the message when it is missing
  std::vector<std::string_view> options;  // every option it takes ("--data" included); "--mask"
                                          // alone takes no value
};

struct CommandOptions {
  std::string command;   // the command's name
  std::string dataPath;  // as typed; empty: the current directory
  std::string format;    // --format, as typed
  int withinDays = 60;   // --within
  bool mask = false;     // --mask
  std::vector<std::string> operands;
};

// Exactly one of the three is set.
struct ParsedOptions {
  std::optional<CommandOptions> options;
  std::string help;        // --help: the command's help, for standard output (status 0)
  std::string usageError;  // why not, with the command's usage (status 2)
};

// True for the name of a companion command (find, expiring, export, import).
bool isCompanionCommand(std::string_view word);

// Reads the arguments after the program's name; the first is a companion command's name.
ParsedOptions readCommandOptions(std::span<const std::string_view> arguments);

// Reads the arguments after the program's name by the rule of the command named first.
ParsedOptions readCommandOptions(const CommandRule& rule,
                                 std::span<const std::string_view> arguments);

}  // namespace talveron
