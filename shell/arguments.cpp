#include "shell/arguments.h"

#include <utility>

namespace talveron {
namespace {

constexpr std::string_view kUsage = "usage: talveron [--help | --version]";

constexpr std::string_view kHelp =
    "Usage: talveron [--help | --version]\n"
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
  std::string problem = "too many arguments";
  for (const std::string_view argument : arguments) {
    if (argument != "--help" && argument != "--version") {
      problem = "unknown argument '" + std::string(argument) + "'";
      break;
    }
  }
  return ends("", "talveron: " + problem + "; " + std::string(kUsage) + "\n", 2);
}

}  // namespace talveron
