// How a command beside the screens (find, expiring, export, import, seal, unseal) ends. A failed
// step is one line on standard error and status 1, never tried again; running out of memory is
// one line and status 1 too. A termination signal (SIGINT, SIGTERM, SIGHUP) ends the command at
// the next point where that leaves every file as it was (an append in progress cut back, a
// rewrite's temporary file removed), with one line and status 128 + the signal's number. Once
// the command's new file is in place (its choice has settled: an append flushed, a rewrite
// renamed, a file deleted) the command has done its work: a failure after that point (the
// directory flush, the summary on standard output) is one warning line on standard error and
// the status stays 0, so a script that runs a failed command again never adds a card twice.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "cli/command_failures.h"
#include "io/menu_choice.h"
#include "io/os.h"
#include "recovery/recovery.h"

namespace talveron {

// Thrown through the system seam of a command (from the check the program gives it with
// Os::onInterruption) when a termination signal has arrived.
struct CommandInterrupted {
  int signal;
};

class CommandRun {
 public:
  // Every file step of the command goes through `choice()`, whose seam is `os` and whose gate
  // (the card store) is `gate`; the command writes its results on `out`, and failures go to `err`.
  CommandRun(Os& os, std::ostream& out, std::ostream& err, CardFileGate* gate = nullptr);
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  // The choice that holds the command's lock and knows when its change is made.
  MenuChoice& choice() { return choice_; }

  // Runs the command to its end, standard output flushed: the status `body` gives, or that of
  // the way it ended.
  int status(const std::function<int()>& body);

 private:
  // The status after a failure whose line is `line` (escaped here).
  int failed(std::string_view line);
  int outOfMemory();
  int interrupted(int signal);

  std::ostream& out_;
  std::ostream& err_;
  CommandLineFailures failures_;
  Recovery recovery_;
  MenuChoice choice_;
};

}  // namespace talveron
