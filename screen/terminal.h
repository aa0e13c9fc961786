// What the kit needs from a terminal: paint the model, read keys and ring the bell. The ncurses
// backend and the scripted test backend implement it.
#pragma once

#include <optional>

#include "screen/keys.h"
#include "screen/screen_model.h"

namespace talveron {

// Where the terminal's own cursor is put, shown or hidden: screen readers follow it.
struct HardwareCursor {
  int row = 1;
  int column = 1;  // 81: past the end of the row
  bool visible = false;
  bool operator==(const HardwareCursor&) const = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Paints the model and puts the cursor; cells that did not change since the last call need
  // not be sent.
  virtual void present(const ScreenModel& screen, const HardwareCursor& cursor) = 0;
  // The next key, waiting until one comes; nothing when a termination signal came first.
  virtual std::optional<Key> readKey() = 0;
  virtual void beep() = 0;
  // The number of a termination signal (SIGTERM, SIGHUP, SIGINT) that has arrived, or 0.
  virtual int pendingSignal() { return 0; }
};

}  // namespace talveron
