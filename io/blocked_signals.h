// Threads of the program's own start with every signal blocked: signals stay with the main
// thread, which alone acts on them.
#pragma once

#include <signal.h>

namespace talveron {

// Calls `start` (which starts threads) with every signal blocked, and gives back its result; the
// calling thread's mask is as it was afterwards, also when `start` throws.
template <class Start>
auto withSignalsBlocked(Start start) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct Restore {
    sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return start();
}

}  // namespace talveron
