// The keys of the ncurses key codes, from the terminal's description: the arrows, the editing
// and function keys, the keypad and the modified keys the terminfo names.
#pragma once

#include "screen/keys.h"

namespace talveron {

// The codes ncurses gives the modified keys of the terminal's description (kLFT5, kRIT5, kEND5);
// they are handed out when the terminal is set up and can differ between runs. -1: none.
struct ModifiedKeyCodes {
  int ctrlLeft = -1;
  int ctrlRight = -1;
  int ctrlEnd = -1;
};

// The key of a key code. A key the program has no use for (Shift+Left, Ctrl+Up, F13, ...) is
// still a key: keys::kOtherKey, which every screen refuses.
Key keyOfCode(int code, const ModifiedKeyCodes& modified);

}  // namespace talveron
