#include "shell/arguments.h"

#include <utility>

#include "io/control_bytes.h"

namespace talveron {
namespace {

constexpr std::string_view kUsage =
    "usage: talveron [--help | --version | seal [PATH] | unseal [PATH]]";

constexpr std::string_view kHelp =
    "Usage: talveron [--help | --version]\n"
    "       talveron seal [PATH] | unseal [PATH]\n"
    "       talveron COMMAND [OPTION...]\n"
    "\n"
    "TALVERON keeps a list of credit cards in the data file MDX.DAT, prints card\n"
    "reports and lost-card letters, and dials the card issuers through a modem.\n"
    "It is a full-screen program for a terminal of at least 80x25; everything else\n"
    "is typed at its screens. The environment variables TALVERON_LPT1 to\n"
    "TALVERON_LPT3, TALVERON_COM1 and TALVERON_COM2 say where the printers and the\n"
    "serial ports are.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  seal       seal PATH's MDX.DAT into MDX.AGE under a passphrase (age format)\n"
    "  unseal     write MDX.DAT back from PATH's MDX.AGE\n"
    "PATH is typed as at the program's start; the default is the current directory.\n"
    "\n"
    "Commands, for scripts and other programs; each reads the whole data file of\n"
    "--data PATH (typed as at the start; default the current directory):\n"
    "  find TEXT [--mask]       cards whose name holds TEXT, in any case; --mask\n"
    "                           shows only the last four characters of accounts\n"
    "  expiring [--within DAYS] cards expired, expiring within DAYS (60) or of\n"
    "                           unknown expiry; status 3 when any is listed\n"
    "  export --format csv|keepass-xml|bitwarden-json\n"
    "                           every card on the standard output\n"
    "  import --format csv|bitwarden-json FILE\n"
    "                           adds the cards of FILE, all of them or none\n"
    "On a sealed card file (MDX.AGE) each asks for its passphrase on the terminal.\n"
    "\n"
    "Two machines, one card list, carried by git (talveron merge --help):\n"
    "  git-setup [PATH]         makes PATH's git work tree merge MDX.DAT and\n"
    "                           MDX.AGE card by card, with merge and textconv\n"
    "\n"
    "Examples:\n"
    "  talveron find bank --mask --data ~/cards\n"
    "  talveron expiring --within 30\n"
    "  talveron export --format csv > cards.csv\n"
    "  talveron import --format csv cards.csv --data 'C:\\CARDS\\'\n"
    "\n"
    "More in talveron(1) (man talveron) and, with the package, in\n"
    "/usr/share/doc/talveron/README.md: printers, CUPS, the modem and how to report\n"
    "a problem.\n";

// The program does not start: it prints and ends with the status.
CommandLine ends(std::string output, std::string error, int status) {
  CommandLine line;
  line.runs = false;
  line.output = std::move(output);
  line.error = std::move(error);
  line.status = status;
  return line;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--help") {
    return ends(std::string(kHelp), "", 0);
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return ends("talveron " TALVERON_VERSION "\n", "", 0);
  }
  if ((arguments[0] == "seal" || arguments[0] == "unseal") && arguments.size() <= 2) {
    CommandLine line;
    line.command = std::string(arguments[0]);
    if (arguments.size() == 2) line.dataPath = std::string(arguments[1]);
    return line;
  }
  std::string problem = "too many arguments";
  const bool command = arguments[0] == "seal" || arguments[0] == "unseal";
  for (const std::string_view argument : arguments) {
    if (!command && argument != "--help" && argument != "--version") {
      problem = "unknown argument '" + std::string(argument) + "'";
      break;
    }
  }
  return ends("", "talveron: " + problem + "; " + std::string(kUsage) + "\n", 2);
}

}  // namespace talveron
