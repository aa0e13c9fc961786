// Program entry. --help and --version print and end; the companion commands (find, expiring,
// export, import), seal/unseal and the git commands (merge, textconv, git-setup) run without the
// screens, ended by a termination signal as the screens are; --data PATH starts the screens with
// PATH as the data path; any other argument is a usage error. Otherwise the terminal is set up,
// the program runs until it ends by menu choice 8, Ctrl+C in an entry, a termination signal or a
// fatal error, and the terminal is given back before anything is printed.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "cli/command_data_path.h"
#include "cli/command_options.h"
#include "cli/command_run.h"
#include "cli/companions.h"
#include "io/control_bytes.h"
#include "io/core_dumps.h"
#include "io/os.h"
#include "screen/kit.h"
#include "screen/program_exit.h"
#include "shell/arguments.h"
#include "shell/program.h"
#include "shell/screen_recovery.h"
#include "shell/seal_commands.h"
#include "shell/sync_commands.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/signals.h"

namespace {

// Standard error shows no control byte raw, whatever text reaches it.
void printError(std::string_view text) {
  talveron::writeErrorText(std::cerr, text);
}

// Needs no memory of its own to be written (nothing in it is escaped), and never fails the exit.
void printOutOfMemory() noexcept {
  try {
    talveron::writeErrorLine(std::cerr, {"out of memory"});
  } catch (...) {
    // Standard error itself failed: there is nowhere left to say it.
  }
}

// A command beside the screens ends on a termination signal as the screens do: the signal is
// noted, and the command's system seam ends the command (CommandInterrupted) at the next point
// where that leaves every file as it was.
void endCommandOnSignals(talveron::Os& os) {
  using namespace talveron;
  installSignalHandlers(SignalsFor::kCommand);
  os.onInterruption([] {
    if (const int pending = pendingTerminationSignal()) throw CommandInterrupted{pending};
  });
}

// A companion command (find, expiring, export, import), without the screens; a passphrase is
// asked on the terminal.
int runCompanionCommand(const std::vector<std::string_view>& arguments) {
  using namespace talveron;
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  Os os;
  endCommandOnSignals(os);
  TerminalPrompt prompt(os);
  return runCompanion(arguments, os, prompt, localToday(), std::cout, std::cerr);
}

// `talveron merge`, `textconv` and `git-setup`, which git runs or which set git up.
int runSyncCommandLine(const std::vector<std::string_view>& arguments) {
  using namespace talveron;
  Os os;
  endCommandOnSignals(os);
  TerminalPrompt prompt(os);
  return runSyncCommand(arguments, os, prompt, ownProgramPath(os), std::cout, std::cerr);
}

// `talveron seal` and `talveron unseal`.
int runSealOrUnseal(const talveron::CommandLine& line) {
  using namespace talveron;
  Os os;
  endCommandOnSignals(os);
  TerminalPrompt prompt(os);
  return sealCommandStatus({line.command == "seal", line.dataPath}, os, prompt);
}

// The full-screen program, until it ends: the exit status, or a termination signal raised again
// once the terminal is given back. A data path from --data answers the data path question; a
// directory it names may leave out its closing "/", and a wrong one meets the same messages as a
// typed one.
int runFullScreen(const std::optional<std::string>& givenDataPath) {
  using namespace talveron;
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  installSignalHandlers();
  const DeviceSettings devices = DeviceSettings::fromEnvironment();
  int status = 0;
  int signal = 0;
  std::string report;
  bool outOfMemory = false;
  try {
    Clock clock;
    NcursesTerminal terminal(clock);
    Os os;
    std::optional<std::string> dataPath;
    if (givenDataPath) dataPath = commandDataPath(os, *givenDataPath).path;
    CardStore store(os);
    // A termination signal ends a wait on a device (a busy printer) as it ends a wait for a key.
    const auto endOnSignal = [] {
      if (const int pending = pendingTerminationSignal()) throw TerminationRequest{pending};
    };
    // The store's seam looks for it on the disk's.
    os.onInterruption(endOnSignal);
    Kit kit(terminal, clock);
    ScreenRecovery failures(kit);
    App app(kit, clock, store, failures, devices);
    try {
      runProgram(app, dataPath);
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
  } catch (const std::bad_alloc&) {
    // Out of memory: on the way out every open file was dropped as after a failure (the old data
    // file stays, a new one's temporary file is removed). The report needs no memory of its own.
    outOfMemory = true;
    status = 1;
  }
  if (outOfMemory) printOutOfMemory();
  if (!report.empty()) printError(report + "\n");
  if (signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talveron;
  disableCoreDumps();
  ignoreFileSizeSignal();
  try {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && isCompanionCommand(arguments[0])) {
      return runCompanionCommand(arguments);
    }
    if (!arguments.empty() && isSyncCommand(arguments[0])) return runSyncCommandLine(arguments);
    const CommandLine line = readCommandLine(arguments);
    if (!line.runs) {
      std::fputs(line.output.c_str(), stdout);
      // A text that could not be written (standard output on a full disk) is a failure; standard
      // error, which flushes standard output first, comes after the look.
      const bool written = std::fflush(stdout) == 0;
      printError(line.error);
      return written ? line.status : 1;
    }
    if (!line.command.empty()) return runSealOrUnseal(line);
    return runFullScreen(line.givenDataPath);
  } catch (const std::bad_alloc&) {
    // Out of memory before a command or the screens were under way (a command's own is met in
    // its run): nothing was written.
    printOutOfMemory();
    return 1;
  } catch (...) {
    // Nothing else reaches here (each run meets its own failures); a failing standard error
    // stream would, and the status still says the run failed.
    return 1;
  }
}
