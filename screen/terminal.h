// What the kit needs from a terminal: paint the model, read keys and ring the bell. The ncurses
// backend and the scripted test backend implement it.
#pragma once

#include <string>

#include "screen/screen_model.h"

namespace talveron {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Paints the model; cells that did not change since the last call need not be sent.
  virtual void present(const ScreenModel& screen, bool cursorVisible) = 0;
  // The next key text, waiting at most timeoutMs (-1: until a key or a signal comes); the empty
  // text when none came.
  virtual std::string readKey(int timeoutMs) = 0;
  virtual void beep() = 0;
  // The number of a termination signal (SIGTERM, SIGHUP, SIGINT) that has arrived, or 0.
  virtual int pendingSignal() { return 0; }
};

}  // namespace talveron
