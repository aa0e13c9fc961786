// What the kit needs from a terminal: paint the model, read keys and ring the bell. The ncurses
// backend and the scripted test backend implement it.
#pragma once

#include <optional>

#include "screen/keys.h"
#include "screen/screen_model.h"

namespace talveron {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Paints the model; cells that did not change since the last call need not be sent.
  virtual void present(const ScreenModel& screen, bool cursorVisible) = 0;
  // The next key, waiting until one comes; nothing when a termination signal came first.
  virtual std::optional<Key> readKey() = 0;
  virtual void beep() = 0;
  // The number of a termination signal (SIGTERM, SIGHUP, SIGINT) that has arrived, or 0.
  virtual int pendingSignal() { return 0; }
};

}  // namespace talveron
