/*
 * Turns a command's arguments into its options, its help text or a usage error, following a
 * CommandRule that says what the command takes. Companion commands have their rules in a static
 * table; a caller with a rule of its own passes it in directly. The arguments are walked once from
 * left to right, and the first problem or help request ends the walk. Option values are stored or
 * refused as they are met, while operand counts and the format name wait until every argument is
 * in.
 */
#include "cli/command_options.h"

#include <algorithm>
#include <charconv>

#include "cli/card_export.h"
#include "cli/card_import.h"

namespace talveron {
namespace {

// An option listed here is accepted by the parser, but one with a value also needs its own branch
// in takeValue, which treats any name it does not test for as --within. The help texts leave out
// --data and --help, since help() appends those.
const CommandRule kCompanions[] = {
    {"find",
     "talveron find TEXT [--mask] [--data PATH]",
     "Prints every card whose name holds TEXT, in any case, one line each: the name,\n"
     "account, expiry and telephone, in columns. Exit status 0; 1 after one line on\n"
     "standard error; 2 for a usage error.\n"
     "\n"
     "  --mask         show every character of an account but the last four as *\n",
     1,
     1,
     "the TEXT to look for",
     {"--mask", "--data"}},
    {"expiring",
     "talveron expiring [--within DAYS] [--mask] [--data PATH]",
     "Lists every card whose expiry (M/YY, MM/YY or MM/YYYY) has passed or falls\n"
     "within DAYS days, and every card whose expiry cannot be read. Exit status 3\n"
     "when a card is listed (a login script can warn), 0 when none is; 1 after one\n"
     "line on standard error; 2 for a usage error.\n"
     "\n"
     "  --within DAYS  how many days ahead to look (60 unless given)\n"
     "  --mask         show every character of an account but the last four as *\n",
     0,
     0,
     "",
     {"--within", "--mask", "--data"}},
    {"export",
     "talveron export --format csv|keepass-xml|bitwarden-json [--data PATH]",
     "Writes every card on standard output: csv is RFC 4180 with a header row,\n"
     "keepass-xml is KeePass 2 XML for keepassxc-cli import, bitwarden-json an\n"
     "unencrypted Bitwarden export of card items. Exit status 0; 1 after one line\n"
     "on standard error; 2 for a usage error.\n"
     "\n"
     "  --format NAME  csv, keepass-xml or bitwarden-json\n",
     0,
     0,
     "",
     {"--format", "--data"}},
    {"import",
     "talveron import --format csv|bitwarden-json|keepass-xml FILE [--data PATH]",
     "Adds the cards of FILE (- for standard input) in one append, all of them or\n"
     "none, under the lock on the data directory. A card the data file cannot hold\n"
     "refuses the whole import, and the message names its line. Exit status 0; 1\n"
     "after one line on standard error; 2 for a usage error.\n"
     "\n"
     "  --format NAME  csv, bitwarden-json or keepass-xml\n",
     1,
     1,
     "the FILE to import",
     {"--format", "--data"}},
};

constexpr std::string_view kDataHelp =
    "  --data PATH    the data path, typed as at the program's start (A:, C:\\CARDS\\,\n"
    "                 ~/cards/; the closing / may be left out); the default is the\n"
    "                 current directory. On a sealed card file (MDX.AGE) the\n"
    "                 passphrase is asked on the terminal.\n";
constexpr std::string_view kCommonHelp =
    "  -h, --help     show this help and exit\n"
    "  --             end the options: what follows is taken as it is (find -- -h\n"
    "                 looks for \"-h\")\n";

// The pointer leads into the static table, so it stays valid for the whole run; null means no
// companion has exactly this name, case included.
const CommandRule* companionNamed(std::string_view name) {
  for (const CommandRule& rule : kCompanions) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

bool takes(const CommandRule& rule, std::string_view option) {
  return std::find(rule.options.begin(), rule.options.end(), option) != rule.options.end();
}

// Joins problem and usage on one line, as in "find needs the TEXT to look for; usage: talveron
// find TEXT [--mask] [--data PATH]".
ParsedOptions usage(const CommandRule& rule, const std::string& problem) {
  return {std::nullopt, "", problem + "; usage: " + std::string(rule.usage)};
}

ParsedOptions help(const CommandRule& rule) {
  std::string text = "Usage: " + std::string(rule.usage) + "\n\n" + std::string(rule.help);
  if (takes(rule, "--data")) text += kDataHelp;
  text += kCommonHelp;
  return {std::nullopt, text, ""};
}

// Takes the value of an option that has one; a usage problem, or "".
std::string takeValue(CommandOptions& options, std::string_view name, std::string_view value) {
  if (name == "--data") {
    options.dataPath = std::string(value);
  } else if (name == "--format") {
    options.format = std::string(value);
  } else {
    int days = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), days);
    // from_chars stops at the first character that is no digit, so the end must be compared too:
    // "60d" parses as 60 but is refused. An empty value or one too large for an int sets the
    // error, and "-5" parses but fails the sign test; 0 is accepted.
    if (error != std::errc() || end != value.data() + value.size() || days < 0) {
      return "--within needs a number of days, not '" + std::string(value) + "'";
    }
    options.withinDays = days;
  }
  return "";
}

// What is wrong with the whole command line once every argument is taken, or "".
std::string checkComplete(const CommandRule& rule, const CommandOptions& options) {
  if (options.operands.size() < rule.leastOperands) {
    return std::string(rule.name) + " needs " + std::string(rule.operandName);
  }
  if (options.operands.size() > rule.mostOperands) {
    // The index is that of the first operand too many: for "find A B", mostOperands is 1 and the
    // message names B. The size test above keeps it in range.
    return "unexpected argument '" + options.operands[rule.mostOperands] + "'";
  }
  if (takes(rule, "--format")) {
    // An empty value, as in "--format=", counts as no format given.
    if (options.format.empty()) return std::string(rule.name) + " needs --format";
    // Import and export each have their own list of names; any rule but import's that takes
    // --format is checked against the export names.
    const bool known = rule.name == "import" ? importFormatNamed(options.format).has_value()
                                             : exportFormatNamed(options.format).has_value();
    if (!known) return "unknown format '" + options.format + "'";
  }
  return "";
}

// An argument that names an option: it starts with "-" and is not "-" alone (standard input).
bool isOption(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

bool isCompanionCommand(std::string_view word) {
  return companionNamed(word) != nullptr;
}

ParsedOptions readCommandOptions(std::span<const std::string_view> arguments) {
  if (arguments.empty() || companionNamed(arguments[0]) == nullptr) {
    return {std::nullopt, "", "no such command"};
  }
  return readCommandOptions(*companionNamed(arguments[0]), arguments);
}

ParsedOptions readCommandOptions(const CommandRule& rule,
                                 std::span<const std::string_view> arguments) {
  CommandOptions options;
  options.command = std::string(rule.name);
  std::vector<std::string_view> given;
  bool optionsEnded = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Once "--" has been seen, everything is an operand, even a second "--".
    if (optionsEnded || !isOption(argument)) {
      options.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Help wins over whatever follows it and over missing operands, but not over an earlier
    // mistake: "find -h --bogus" shows help, "find --bogus -h" is a usage error.
    if (argument == "-h" || argument == "--help") return help(rule);
    const size_t equals = argument.find('=');
    // Without "=" the position is npos and substr gives the whole argument. Only the first "="
    // splits, so "--data=a=b" has the value "a=b".
    const std::string_view name = argument.substr(0, equals);
    if (!takes(rule, name)) return usage(rule, "unknown option '" + std::string(name) + "'");
    // Names are compared without their values, so "--data A --data=B" is caught as well.
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return usage(rule, std::string(name) + " is given twice");
    }
    given.push_back(name);
    if (name == "--mask") {
      if (equals != std::string_view::npos) return usage(rule, "--mask takes no value");
      options.mask = true;
      continue;
    }
    // Must come before the value is fetched, since ++i below would otherwise run past the last
    // argument.
    if (equals == std::string_view::npos && i + 1 == arguments.size()) {
      return usage(rule, std::string(name) + " needs a value");
    }
    // A separate value is taken whatever it looks like, so "--data -h" sets the path to "-h"; the
    // increment keeps the loop from reading it again as an argument.
    const std::string_view value =
        equals != std::string_view::npos ? argument.substr(equals + 1) : arguments[++i];
    if (std::string problem = takeValue(options, name, value); !problem.empty()) {
      return usage(rule, problem);
    }
  }
  if (std::string problem = checkComplete(rule, options); !problem.empty()) {
    return usage(rule, problem);
  }
  return {std::move(options), "", ""};
}

}  // namespace talveron
