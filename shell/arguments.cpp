/*
 * Turns the argument list into a CommandLine value and carries nothing out itself: it prints
 * nothing and opens no file. The branches of readCommandLine run from the narrowest match to the
 * widest: no arguments, a lone help or version request, a seal or unseal rule, --data, and last
 * the refusals. Results that let the program go on keep the default runs = true and fill in a path
 * or a command, while those that stop it pass through ends. The seal commands leave option parsing
 * to readCommandOptions and their rule; --data is parsed by hand here.
 */
#include "shell/arguments.h"

#include <utility>

#include "cli/command_options.h"

namespace talveron {
namespace {

// Every way the program can be started, and every command.
constexpr std::string_view kUsage =
    "usage: talveron [--data PATH | --help | --version | "
    "{seal|unseal|find|expiring|export|import|merge|textconv|git-setup} ...]";

// The first string of each rule is matched against the first argument and also becomes
// CommandLine::command, so changing it changes both what is typed and what the caller receives.
const CommandRule kSealRules[] = {
    {"seal",
     "talveron seal [PATH]",
     "Seals the MDX.DAT of the data path PATH into MDX.AGE (the age format) under a\n"
     "passphrase, asked twice on the terminal without echo; MDX.AGE is opened again to\n"
     "check it, then MDX.DAT is removed. PATH is typed as at the program's start (the\n"
     "closing / may be left out); the default is the current directory. Exit status\n"
     "0; 1 after one line on standard error; 2 for a usage error.\n"
     "\n",
     0,
     1,
     "",
     {}},
    {"unseal",
     "talveron unseal [PATH]",
     "Writes MDX.DAT back from the MDX.AGE of the data path PATH, asking for its\n"
     "passphrase on the terminal, then removes MDX.AGE. PATH is typed as at the\n"
     "program's start (the closing / may be left out); the default is the current\n"
     "directory. Exit status 0; 1 after one line on standard error; 2 for a usage\n"
     "error.\n"
     "\n",
     0,
     1,
     "",
     {}},
};

// All of this is fixed text: figures in it such as 80x25 or the 60 days of expiring are not filled
// in from code and must be kept in step by hand. The tests look for its first line, talveron(1)
// and the README path.
constexpr std::string_view kHelp =
    "Usage: talveron [--data PATH]\n"
    "       talveron --help | --version\n"
    "       talveron seal [PATH] | unseal [PATH]\n"
    "       talveron COMMAND [OPTION...] (talveron COMMAND --help tells more)\n"
    "\n"
    "TALVERON keeps a list of credit cards in the data file MDX.DAT, prints card\n"
    "reports and lost-card letters, and dials the card issuers through a modem.\n"
    "It is a full-screen program for a terminal of at least 80x25; everything else\n"
    "is typed at its screens. The environment variables TALVERON_LPT1 to\n"
    "TALVERON_LPT3, TALVERON_COM1 and TALVERON_COM2 say where the printers and the\n"
    "serial ports are.\n"
    "\n"
    "  --data PATH  start with PATH as the answer to the data path question\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  seal         seal PATH's MDX.DAT into MDX.AGE under a passphrase (age format)\n"
    "  unseal       write MDX.DAT back from PATH's MDX.AGE\n"
    "PATH is typed as at the program's start (A:, C:\\CARDS\\, ~/cards/); on the\n"
    "command line a directory's closing / may be left out. The default is the\n"
    "current directory.\n"
    "\n"
    "Commands, for scripts and other programs; each reads the whole data file of\n"
    "--data PATH (default the current directory) and takes no lock to read it:\n"
    "  find TEXT [--mask]       cards whose name holds TEXT, in any case; --mask\n"
    "                           shows only the last four characters of accounts\n"
    "  expiring [--within DAYS] [--mask]\n"
    "                           cards expired, expiring within DAYS (60) or of\n"
    "                           unknown expiry; status 3 when any is listed\n"
    "  export --format csv|keepass-xml|bitwarden-json\n"
    "                           every card on the standard output\n"
    "  import --format csv|bitwarden-json|keepass-xml FILE\n"
    "                           adds the cards of FILE, all of them or none\n"
    "On a sealed card file (MDX.AGE) each asks for its passphrase on the terminal.\n"
    "\n"
    "Two machines, one card list, carried by git (talveron merge --help):\n"
    "  git-setup [PATH]         makes PATH's git work tree merge MDX.DAT and\n"
    "                           MDX.AGE card by card, with merge and textconv\n"
    "\n"
    "Examples:\n"
    "  talveron --data ~/cards\n"
    "  talveron find bank --mask --data ~/cards\n"
    "  talveron expiring --within 30 --mask\n"
    "  talveron export --format csv > cards.csv\n"
    "  talveron import --format csv cards.csv --data 'C:\\CARDS\\'\n"
    "\n"
    "More in talveron(1) (man talveron) and, with the package, in\n"
    "/usr/share/doc/talveron/README.md: printers, CUPS, the modem and how to report\n"
    "a problem.\n";

// The program does not start: it prints and ends with the status.
CommandLine ends(std::string output, std::string error, int status) {
  CommandLine line;
  // The default is true, so without this the caller would start the program after a usage error.
  line.runs = false;
  line.output = std::move(output);
  line.error = std::move(error);
  line.status = status;
  return line;
}

// The problem is joined in unchanged, so control bytes of an argument quoted in it are still raw
// in error. "too many arguments" becomes "talveron: too many arguments; usage: ..." with status 2.
CommandLine usageError(const std::string& problem) {
  return ends("", "talveron: " + problem + "; " + std::string(kUsage) + "\n", 2);
}

// `seal [PATH]` or `unseal [PATH]`, read as every command's arguments are.
CommandLine sealCommand(const CommandRule& rule, std::span<const std::string_view> arguments) {
  const ParsedOptions parsed = readCommandOptions(rule, arguments);
  // Help is looked at before the options, so `seal A: -h` prints help and seals nothing.
  if (!parsed.help.empty()) return ends(parsed.help, "", 0);
  // The options may be read only past this test. The error carries the command's own usage, as in
  // "unknown option '--force'; usage: talveron seal [PATH]", so kUsage is not added.
  if (!parsed.options) return ends("", "talveron: " + parsed.usageError + "\n", 2);
  CommandLine line;
  line.command = std::string(rule.name);
  // Without a PATH there is no operand to read, and dataPath stays "", which stands for the
  // current directory.
  if (!parsed.options->operands.empty()) line.dataPath = parsed.options->operands[0];
  return line;
}

// `--data PATH` or `--data=PATH`, and nothing else: the screens start with PATH as the data
// path, which is never empty.
CommandLine screensWithDataPath(std::span<const std::string_view> arguments) {
  // The caller lets in only "--data" or something starting with "--data=", so not being the first
  // means being the second, and arguments[0] exists.
  const bool joined = arguments[0] != "--data";
  const size_t taken = joined ? 1 : 2;
  // This has to come before arguments[1] is read below.
  if (!joined && arguments.size() < 2) return usageError("--data needs a PATH");
  // "--data=" is 7 characters long, so "--data=~/cards" gives "~/cards". In the separate form the
  // next argument is the path whatever it looks like, even "--help".
  const std::string_view path = joined ? arguments[0].substr(7) : arguments[1];
  // Leftover arguments are reported ahead of an empty path: `--data "" x` complains about 'x'.
  if (arguments.size() > taken) {
    const std::string_view next = arguments[taken];
    if (next == "--data" || next.starts_with("--data=")) return usageError("--data is given twice");
    return usageError("unknown argument '" + std::string(next) + "'");
  }
  if (path.empty()) return usageError("--data needs a PATH");
  CommandLine line;
  // Set even though it equals no default: a present value is what keeps the data path question
  // from being asked.
  line.givenDataPath = std::string(path);
  return line;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  // The default value means: run the screens and ask for the data path.
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--help") {
    return ends(std::string(kHelp), "", 0);
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return ends("talveron " TALVERON_VERSION "\n", "", 0);
  }
  for (const CommandRule& rule : kSealRules) {
    // The whole list is passed on, command name included. Only the first place counts, so `--data
    // A: seal` is refused with 'seal' as an unknown argument.
    if (arguments[0] == rule.name) return sealCommand(rule, arguments);
  }
  if (arguments[0] == "--data" || arguments[0].starts_with("--data=")) {
    return screensWithDataPath(arguments);
  }
  // Names the first argument that is neither --help nor --version, so `--help x` blames 'x' and
  // not '--help'.
  for (const std::string_view argument : arguments) {
    if (argument != "--help" && argument != "--version") {
      return usageError("unknown argument '" + std::string(argument) + "'");
    }
  }
  // Reached only with two or more arguments that are all --help or --version, since a single one
  // has returned above.
  return usageError("too many arguments");
}

}  // namespace talveron
