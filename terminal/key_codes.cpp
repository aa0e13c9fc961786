/*
 * Translates an ncurses key code into the program's key through a chain of comparisons and then a
 * switch. The codes known only at run time are tried first, then F1 to F10 by arithmetic, then the
 * fixed codes. Whatever matches nothing still yields a key.
 */
#include "terminal/key_codes.h"

#ifndef NCURSES_WIDECHAR
// Has to come before curses.h, which reads it to decide whether to declare the wide-character
// functions.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace talveron {

Key keyOfCode(int code, const ModifiedKeyCodes& modified) {
  // These are run-time values, so they cannot be case labels in the switch below.
  if (code == modified.ctrlLeft) return Key::scan(keys::kCtrlLeft);
  if (code == modified.ctrlRight) return Key::scan(keys::kCtrlRight);
  if (code == modified.ctrlEnd) return Key::scan(keys::kCtrlEnd);
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    // Relies on consecutive scan codes: F10 is kF1 + 9. F11 and F12 do not continue the run and
    // have their own cases.
    return Key::scan(static_cast<uint8_t>(keys::kF1 + (code - KEY_F(1))));
  }
  switch (code) {
    case KEY_ENTER:
      return keys::kEnter;
    case KEY_BACKSPACE:
      return keys::kBackspace;
    case KEY_UP:
      return Key::scan(keys::kUp);
    case KEY_DOWN:
      return Key::scan(keys::kDown);
    case KEY_LEFT:
      return Key::scan(keys::kLeft);
    case KEY_RIGHT:
      return Key::scan(keys::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:  // the VT220's Find and Select keys sit where Home and End are now
      return Key::scan(keys::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return Key::scan(keys::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return Key::scan(keys::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return Key::scan(keys::kPageDown);
    case KEY_IC:
      return Key::scan(keys::kInsert);
    case KEY_DC:
      return Key::scan(keys::kDelete);
    // Keys the screens never name still count as "any key": their PC scan codes.
    case KEY_B2:
      return Key::scan(keys::kKeypadCentre);
    case KEY_BTAB:
      return Key::scan(keys::kShiftTab);
    case KEY_F(11):
      return Key::scan(keys::kF11);
    case KEY_F(12):
      return Key::scan(keys::kF12);
    default:
      return Key::scan(keys::kOtherKey);
  }
}

}  // namespace talveron
