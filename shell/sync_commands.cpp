/*
 * Runs the three git commands from one table of rules. A call finds its rule by name, answers
 * help, checks the operands against the rule's bounds, and only then starts a command run, inside
 * which the rule's function does the work through a shared context. Usage errors end before the
 * run starts; failures after that travel as exceptions to the run, which turns them into a status.
 */
#include "shell/sync_commands.h"

#include <functional>
#include <string>
#include <vector>

#include "cli/card_text.h"
#include "cli/command_data_path.h"
#include "cli/command_failures.h"
#include "cli/command_run.h"
#include "io/control_bytes.h"
#include "sync/card_file_merge.h"
#include "sync/card_version.h"
#include "sync/git_setup.h"
#include "sync/sync_failed.h"
#include "text/dos_path.h"

namespace talveron {
namespace {

constexpr std::string_view kSyncHelp =
    "Two machines, one card list: git carries the card file between them and\n"
    "merges it card by card.\n"
    "  git-setup [PATH]        makes the git work tree of PATH (typed as at the\n"
    "                          start; default the current directory) merge and diff\n"
    "                          MDX.DAT and MDX.AGE with the two commands below\n"
    "  merge BASE OURS THEIRS  git's merge driver (%O %A %B): the result goes into\n"
    "                          OURS, sealed when OURS is\n"
    "  textconv FILE           the cards of FILE as lines of text, for git diff\n"
    "Cards added on either side are kept, a card changed or deleted on one side\n"
    "takes that change. A card changed differently on both sides, or changed on\n"
    "one and deleted on the other, keeps both versions (ours first): merge names\n"
    "it on standard error and has status 1, and git marks the file unmerged.\n"
    "Delete the version not wanted with the screens, then git add and commit.\n"
    "A sealed version asks for its passphrase on the terminal (/dev/tty).\n"
    "\n"
    "  cd ~/cards && git init && talveron git-setup\n"
    "  git add .gitattributes MDX.AGE && git commit -m cards\n"
    "More in talveron(1), under TWO MACHINES.\n";

// Holds references and a span only, so it must not outlive the call of runSyncCommand that built
// it.
struct Context {
  MenuChoice& choice;
  std::span<const std::string> operands;
  PassphrasePrompt& prompt;
  const std::string& program;
  std::ostream& out;
  std::ostream& err;
};

std::string_view conflictWords(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::kChangedOnBoth:
      return " was changed on both sides: both versions kept, ours first";
    case ConflictKind::kDeletedInTheirs:
      return " was changed in ours and deleted in theirs: the changed card kept";
    case ConflictKind::kDeletedInOurs:
      return " was deleted in ours and changed in theirs: the changed card kept";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind lacks its words.
  return "";
}

// Conflicts come back as a list rather than as an exception, so a merge with conflicts still runs
// to its end and all of them are named before the status is chosen.
int merge(const Context& command) {
  VersionKeys keys(command.prompt);
  const std::vector<CardConflict> conflicts = mergeCardFiles(
      command.choice, {command.operands[0], command.operands[1], command.operands[2]}, keys);
  for (const CardConflict& conflict : conflicts) {
    writeErrorLine(command.err, {"conflict: card \"", utf8FromCp437(conflict.name), "\"",
                                 conflictWords(conflict.kind)});
  }
  return conflicts.empty() ? 0 : 1;
}

int textconv(const Context& command) {
  VersionKeys keys(command.prompt);
  // The whole file is read and opened before the first line is printed, so a wrong passphrase
  // leaves standard output empty.
  const CardVersion version =
      readCardVersion(command.choice, command.operands[0], command.operands[0], keys);
  for (size_t card = 0; card < version.cards.size(); ++card) {
    std::string_view line = version.cards.line(card);
    line.remove_suffix(2);  // the CR LF every card line ends with
    command.out << utf8FromCp437(line) << '\n';
  }
  return 0;
}

int gitSetup(const Context& command) {
  Os& os = command.choice.os();
  const CommandDataPath dataPath =
      commandDataPath(os, command.operands.empty() ? "" : command.operands[0]);
  // A refused path must stop here, before it is turned into a host path and git is set up in it.
  if (!dataPath.refusal.empty()) throw CommandFailed{dataPath.refusal};
  std::string directory = hostPath(dataPath.path);
  // An empty host path stands for the current directory, which is what the command without an
  // operand means.
  if (directory.empty()) directory = ".";
  command.out << setUpGit(command.choice, directory, command.program) << '\n';
  return 0;
}

struct SyncRule {
  std::string_view name;
  std::string_view usage;
  size_t least;  // operands
  size_t most;
  // The functions index their operands unchecked, so least must cover each operand that is read
  // without a test; gitSetup, with a least of 0, tests for empty first.
  int (*run)(const Context&);
};

constexpr SyncRule kRules[] = {
    {"merge", "talveron merge BASE OURS THEIRS", 3, 3, merge},
    {"textconv", "talveron textconv FILE", 1, 1, textconv},
    {"git-setup", "talveron git-setup [PATH]", 0, 1, gitSetup},
};

const SyncRule* ruleFor(std::string_view name) {
  for (const SyncRule& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// The operands after the command's name ("--" ends the options; there are none but --help), or
// why they are not right.
std::string readOperands(const SyncRule& rule, std::span<const std::string_view> arguments,
                         std::vector<std::string>& operands) {
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    // Only the first "--" is dropped: "textconv -- -x" gives the operand "-x", and a second "--"
    // would be an operand too. A lone "-" is an operand anywhere.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.starts_with("-") && argument != "-") {
      return "unknown option '" + std::string(argument) + "'";
    } else {
      operands.emplace_back(argument);
    }
  }
  if (operands.size() < rule.least || operands.size() > rule.most) {
    // The bounds choose the words: a most of 3 is merge, a least of 1 is textconv, the rest
    // git-setup. Two operands for merge give "merge needs BASE, OURS and THEIRS", four give "merge
    // takes ...". A rule with new bounds needs its own case here.
    return std::string(rule.name) + (operands.size() < rule.least ? " needs " : " takes ") +
           (rule.most == 3    ? "BASE, OURS and THEIRS"
            : rule.least == 1 ? "one FILE"
                              : "at most one PATH");
  }
  return "";
}

}  // namespace

bool isSyncCommand(std::string_view word) {
  return ruleFor(word) != nullptr;
}

int runSyncCommand(std::span<const std::string_view> arguments, Os& os, PassphrasePrompt& prompt,
                   const std::string& program, std::ostream& out, std::ostream& err) {
  // Precondition: there is a first argument and isSyncCommand is true for it, or this dereferences
  // null.
  const SyncRule& rule = *ruleFor(arguments[0]);
  // Help counts only as the sole argument; "merge --help x" falls through to readOperands and is
  // an unknown option with status 2.
  if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
    out << "Usage: " << rule.usage << "\n\n" << kSyncHelp;
    return out.flush() ? 0 : 1;
  }
  std::vector<std::string> operands;
  if (const std::string problem = readOperands(rule, arguments.subspan(1), operands);
      !problem.empty()) {
    writeErrorLine(err, {problem, "; usage: ", rule.usage});
    return 2;
  }
  CommandRun run(os, out, err);
  return run.status([&] {
    try {
      return rule.run({run.choice(), operands, prompt, program, out, err});
    } catch (const SyncFailed& failure) {
      // Translated inside the callback, so the run meets a sync failure in the same form as
      // gitSetup's refusal.
      throw CommandFailed{failure.line};
    }
  });
}

std::string ownProgramPath(Os& os) {
  std::string path;
  // The path is read only if the call succeeded, and a result that is not absolute is not used.
  if (os.readlinkAt(kWorkingDirectory, "/proc/self/exe", &path) < 0 || !path.starts_with('/'))
    return "talveron";
  return path;
}

}  // namespace talveron
