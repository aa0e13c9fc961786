#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace talveron {
namespace {

// The state a signal handler may touch, and nothing else. A handler can reach no object, so
// these few values live here at namespace scope:
//  - the first termination signal that arrived (0: none yet), read by pendingTerminationSignal();
//  - the self-pipe whose write end the handler pokes so that a wait in poll() wakes up;
//  - the terminal and its modes from before it was set up, put back when the program crashes.
// Each is written once before the handlers can need it (the pipe, the modes) or only by a
// handler (the signal number), so no locking is needed.
volatile sig_atomic_t pendingSignal = 0;
int wakeFds[2] = {-1, -1};
struct termios savedModes;
int terminalFd = -1;
volatile sig_atomic_t haveSavedModes = 0;

// Leaves the alternate screen, resets the colours, shows the cursor and ends keypad mode and
// bracketed paste: what the terminal needs to be usable again when the program dies without
// reaching endwin.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h\x1b[?1l\x1b>\x1b[?2004l\x1b[?1049l\r\n";

void onTermination(int signal) {
  const int savedErrno = errno;
  if (pendingSignal == 0) pendingSignal = signal;
  if (wakeFds[1] >= 0) {
    const char byte = 1;
    // The pipe never blocks; when it is full a wake-up is already waiting, so a failed write
    // loses nothing.
    [[maybe_unused]] const ssize_t written = write(wakeFds[1], &byte, 1);
  }
  errno = savedErrno;
}

// Runs with the handler already reset to the default action (SA_RESETHAND) and the signal not
// blocked (SA_NODEFER), so raising it again ends the program as the crash would have (its core
// dump, were core dumps not turned off for the whole run). Only async-signal-safe calls are made.
void onCrash(int signal) {
  if (haveSavedModes) tcsetattr(terminalFd, TCSANOW, &savedModes);
  [[maybe_unused]] const ssize_t written = write(terminalFd >= 0 ? terminalFd : STDOUT_FILENO,
                                                 kResetSequence, sizeof kResetSequence - 1);
  raise(signal);
}

// The flags are those of sa_flags, whose constants are unsigned (SA_RESETHAND is bit 31).
void install(int signal, void (*handler)(int), unsigned flags,
             std::initializer_list<int> blocked = {}) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int other : blocked) sigaddset(&action.sa_mask, other);
  action.sa_flags = static_cast<int>(flags);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void installSignalHandlers(SignalsFor use) {
  if (wakeFds[0] < 0 && pipe2(wakeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakeFds[0] = wakeFds[1] = -1;
  }
  // One termination handler never interrupts another, so the first signal is the one kept.
  const unsigned restart = use == SignalsFor::kScreens ? SA_RESTART : 0U;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    install(signal, onTermination, restart, {SIGTERM, SIGHUP, SIGINT});
  }
  if (use == SignalsFor::kScreens) {
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGQUIT}) {
      install(signal, onCrash, SA_RESETHAND | SA_NODEFER);
    }
  }
  // Printers are fed through pipes: a printer command that dies must give a write error, not
  // end the program. A command whose standard output is closed fails its write the same way
  // (after an import has added its cards, a warning).
  install(SIGPIPE, SIG_IGN, 0U);
}

void ignoreFileSizeSignal() {
  install(SIGXFSZ, SIG_IGN, 0U);
}

void rememberTerminalModes(int fd, const struct termios& modes) {
  haveSavedModes = 0;
  terminalFd = fd;
  savedModes = modes;
  haveSavedModes = 1;
}

int pendingTerminationSignal() {
  return pendingSignal;
}

int terminationSignalFd() {
  return wakeFds[0];
}

}  // namespace talveron
