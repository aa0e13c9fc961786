#include "cli/command_options.h"

#include <algorithm>
#include <charconv>

namespace talveron {
namespace {

struct CommandRule {
  std::string_view name;
  std::string_view usage;
  size_t operands;                        // how many operands it takes
  std::string_view operandName;           // what the operand is, for the message when it is missing
  std::vector<std::string_view> options;  // the options it takes besides --data
};

const CommandRule kCommands[] = {
    {"find", "talveron find TEXT [--mask] [--data PATH]", 1, "the TEXT to look for", {"--mask"}},
    {"expiring", "talveron expiring [--within DAYS] [--data PATH]", 0, "", {"--within"}},
    {"export",
     "talveron export --format csv|keepass-xml|bitwarden-json [--data PATH]",
     0,
     "",
     {"--format"}},
    {"import",
     "talveron import --format csv|bitwarden-json|keepass-xml FILE [--data PATH]",
     1,
     "the FILE to import",
     {"--format"}},
};

const CommandRule* ruleFor(std::string_view name) {
  for (const CommandRule& rule : kCommands) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

ParsedOptions usage(const CommandRule& rule, const std::string& problem) {
  return {std::nullopt, problem + "; usage: " + std::string(rule.usage)};
}

}  // namespace

bool isCompanionCommand(std::string_view word) {
  return ruleFor(word) != nullptr;
}

namespace {

// Takes the value of an option that has one; a usage problem, or "".
std::string takeValue(CommandOptions& options, std::string_view name, std::string_view value) {
  if (name == "--data") {
    options.dataPath = std::string(value);
  } else if (name == "--format") {
    options.format = std::string(value);
  } else {
    int days = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), days);
    if (error != std::errc() || end != value.data() + value.size() || days < 0) {
      return "--within needs a number of days, not '" + std::string(value) + "'";
    }
    options.withinDays = days;
  }
  return "";
}

// What is wrong with the whole command line once every argument is taken, or "".
std::string checkComplete(const CommandRule& rule, const CommandOptions& options) {
  if (options.operands.size() < rule.operands) {
    return std::string(rule.name) + " needs " + std::string(rule.operandName);
  }
  if (options.operands.size() > rule.operands) {
    return "unexpected argument '" + options.operands[rule.operands] + "'";
  }
  if (rule.options.size() == 1 && rule.options[0] == "--format") {
    if (options.format.empty()) return std::string(rule.name) + " needs --format";
    if (options.format != "csv" && options.format != "bitwarden-json" &&
        options.format != "keepass-xml") {
      return "unknown format '" + options.format + "'";
    }
  }
  return "";
}

}  // namespace

ParsedOptions readCommandOptions(std::span<const std::string_view> arguments) {
  if (arguments.empty() || ruleFor(arguments[0]) == nullptr) {
    return {std::nullopt, "no such command"};
  }
  const CommandRule& rule = *ruleFor(arguments[0]);
  CommandOptions options;
  options.command = std::string(rule.name);
  bool optionsEnded = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || !argument.starts_with("--")) {
      options.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool known = name == "--data" || std::find(rule.options.begin(), rule.options.end(),
                                                     name) != rule.options.end();
    if (!known) return usage(rule, "unknown option '" + std::string(name) + "'");
    if (name == "--mask") {
      if (equals != std::string_view::npos) return usage(rule, "--mask takes no value");
      options.mask = true;
      continue;
    }
    if (equals == std::string_view::npos && i + 1 == arguments.size()) {
      return usage(rule, std::string(name) + " needs a value");
    }
    const std::string_view value =
        equals != std::string_view::npos ? argument.substr(equals + 1) : arguments[++i];
    if (std::string problem = takeValue(options, name, value); !problem.empty()) {
      return usage(rule, problem);
    }
  }
  if (std::string problem = checkComplete(rule, options); !problem.empty()) {
    return usage(rule, problem);
  }
  return {std::move(options), ""};
}

}  // namespace talveron
