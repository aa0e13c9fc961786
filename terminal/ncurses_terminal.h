// The terminal backend on ncursesw: paints the screen model (only the cells that changed), shows
// code page 437 bytes as their glyphs, and turns key presses into the kit's keys.
#pragma once

#include <memory>

#include "clock/clock.h"
#include "screen/terminal.h"

namespace talveron {

class NcursesTerminal : public Terminal {
 public:
  // Throws FatalError when the terminal cannot be used (no terminal, an unknown TERM). The
  // clock times the escape delay of key sequences.
  explicit NcursesTerminal(Clock& clock);
  ~NcursesTerminal() override;  // gives the terminal back as it was

  void present(const ScreenModel& screen, const HardwareCursor& cursor) override;
  std::optional<Key> readKey() override;
  void beep() override;
  int pendingSignal() override;

 private:
  struct State;
  Clock& clock_;
  std::unique_ptr<State> state_;
};

}  // namespace talveron
