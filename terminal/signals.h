// Signals: SIGTERM, SIGHUP and SIGINT are noted and end the program through the normal way out
// (files closed, temporary files removed, terminal restored); a crash restores the terminal
// modes before the default action runs.
#pragma once

#include <termios.h>

namespace talveron {

// Who the handlers are for. The screens: reads and writes that a termination signal interrupts
// are made again (a wait for a key uses poll(), which is never restarted, so it still wakes up),
// and a crash puts the terminal back first. A command: an interrupted call fails with EINTR, so
// that a read of a pipe or of the terminal ends at once and the system seam can end the command;
// a command has no screen to put back.
enum class SignalsFor { kScreens, kCommand };

// Installs the handlers; call before the terminal is set up.
void installSignalHandlers(SignalsFor use = SignalsFor::kScreens);

// A write past the file-size limit (ulimit -f) fails with EFBIG, a failure of that step like
// any other, instead of SIGXFSZ ending the program with a torn file. Call first in main.
void ignoreFileSizeSignal();

// Remembers the terminal and its modes, to put them back if the program crashes.
void rememberTerminalModes(int terminalFd, const struct termios& modes);

// The termination signal that has arrived, or 0.
int pendingTerminationSignal();

// A descriptor that becomes readable when a termination signal arrives, for poll().
int terminationSignalFd();

}  // namespace talveron
