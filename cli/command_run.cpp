#include "cli/command_run.h"

#include <new>

#include "io/control_bytes.h"

namespace talveron {

CommandRun::CommandRun(Os& os, std::ostream& out, std::ostream& err, CardFileGate* gate)
    : out_(out), err_(err), failures_(err), recovery_(failures_), choice_(os, recovery_, gate) {}

int CommandRun::status(const std::function<int()>& body) {
  try {
    const int status = body();
    // A signal that came while a reading command read ends it as stopped, like any other.
    if (!choice_.settled()) choice_.os().checkInterruption();
    if (!out_.flush()) throw CommandFailed{"cannot write the standard output"};
    return status;
  } catch (const CommandInterrupted& interruption) {
    return interrupted(interruption.signal);
  } catch (const CommandFailed& failure) {
    return failed(failure.line);
  } catch (const std::bad_alloc&) {
    // Every file was dropped on the way here, as after any failure: the old data file stays, a
    // temporary file is removed.
    return outOfMemory();
  }
}

int CommandRun::failed(std::string_view line) {
  // What the command wrote before it failed goes out before the line that says so.
  out_.flush();
  // A failure that a signal brought about (a read of the terminal that a hang-up ended) is the
  // signal's.
  try {
    if (!choice_.settled()) choice_.os().checkInterruption();
  } catch (const CommandInterrupted& interruption) {
    return interrupted(interruption.signal);
  }
  if (choice_.settled()) {
    warnAfterDone(err_, line);
    return 0;
  }
  writeErrorLine(err_, {line});
  return 1;
}

int CommandRun::outOfMemory() {
  if (choice_.settled()) {
    warnAfterDone(err_, "out of memory");
    return 0;
  }
  writeErrorLine(err_, {"out of memory"});
  return 1;
}

int CommandRun::interrupted(int signal) {
  if (choice_.settled()) {
    warnAfterDone(err_, "interrupted");
    return 0;
  }
  writeErrorLine(err_, {"interrupted"});
  return 128 + signal;
}

}  // namespace talveron
