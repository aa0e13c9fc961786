// Program entry. --help and --version print and end; any other argument is a usage error. With
// no arguments the terminal is set up, the program runs until it ends by menu choice 8, Ctrl+C in
// an entry, a termination signal or a fatal error, and the terminal is given back before anything
// is printed.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/app.h"
#include "io/os.h"
#include "screen/kit.h"
#include "screen/program_exit.h"
#include "shell/arguments.h"
#include "shell/program.h"
#include "shell/screen_recovery.h"
#include "shell/seal_commands.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/signals.h"

int main(int argc, char** argv) {
  using namespace talveron;
  const CommandLine line = readCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  if (!line.runs) {
    std::fputs(line.output.c_str(), stdout);
    std::fputs(line.error.c_str(), stderr);
    // A text that could not be written (standard output on a full disk) is a failure.
    return std::fflush(stdout) == 0 ? line.status : 1;
  }
  if (!line.command.empty()) {
    Os os;
    TerminalPrompt prompt(os);
    return sealCommandStatus({line.command == "seal", line.dataPath}, os, prompt);
  }
  // The cards and a sealed file's passphrase are in this process's memory for the whole run.
  keepOutOfCoreFiles();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  installSignalHandlers();
  const DeviceSettings devices = DeviceSettings::fromEnvironment();

  int status = 0;
  int signal = 0;
  std::string report;
  try {
    NcursesTerminal terminal;
    Os os;
    SealedOs files(os);
    Clock clock;
    Kit kit(terminal, clock);
    ScreenRecovery failures(kit);
    App app(kit, clock, files, failures, devices);
    try {
      runProgram(app, files);
    } catch (const ProgramExit& exit) {
      status = exit.status;
      kit.present();
    } catch (const TerminationRequest& request) {
      signal = request.signal;
    }
  } catch (const FatalError& fatal) {
    // Caught outside the block, so the terminal has been given back by now (or never taken).
    report = fatal.report;
    status = 1;
  }
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  if (signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
