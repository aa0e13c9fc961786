/*
 * Checks the translation of ncurses key codes into the program's keys. One test covers the fixed
 * codes with no modified keys set, the other the codes that are known only at run time, given here
 * as made-up numbers above KEY_MAX.
 */
#include "terminal/key_codes.h"

#include <gtest/gtest.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace talveron {
namespace {

// Some rows give scan codes as plain numbers, which pins the values of the constants too: F1 is 59
// and F10 is 59 + 9 = 68, while F11 jumps to 133.
TEST(KeyCodes, TerminfoKeysBecomeTheirPcKeys) {
  // All three codes stay at -1, which equals no code in the table, so each row gets past the
  // modified-key comparisons.
  const ModifiedKeyCodes none;
  const struct {
    int code;
    Key key;
  } cases[] = {
      {KEY_UP, Key::scan(keys::kUp)},
      {KEY_DOWN, Key::scan(keys::kDown)},
      {KEY_LEFT, Key::scan(keys::kLeft)},
      {KEY_RIGHT, Key::scan(keys::kRight)},
      {KEY_HOME, Key::scan(keys::kHome)},
      {KEY_END, Key::scan(keys::kEnd)},
      {KEY_IC, Key::scan(keys::kInsert)},
      {KEY_DC, Key::scan(keys::kDelete)},
      {KEY_PPAGE, Key::scan(keys::kPageUp)},
      {KEY_NPAGE, Key::scan(keys::kPageDown)},
      {KEY_ENTER, keys::kEnter},
      {KEY_BACKSPACE, keys::kBackspace},
      {KEY_F(1), Key::scan(59)},
      {KEY_F(10), Key::scan(68)},
      {KEY_F(11), Key::scan(133)},
      {KEY_F(12), Key::scan(134)},
      // the keypad without Num Lock, and the VT220's Find and Select
      {KEY_A1, Key::scan(keys::kHome)},
      {KEY_A3, Key::scan(keys::kPageUp)},
      {KEY_B2, Key::scan(76)},
      {KEY_C1, Key::scan(keys::kEnd)},
      {KEY_C3, Key::scan(keys::kPageDown)},
      {KEY_FIND, Key::scan(keys::kHome)},
      {KEY_SELECT, Key::scan(keys::kEnd)},
      {KEY_BTAB, Key::scan(15)},
      // keys without a use here are still keys
      {KEY_F(13), Key::scan(keys::kOtherKey)},
      {KEY_SLEFT, Key::scan(keys::kOtherKey)},
      {KEY_SR, Key::scan(keys::kOtherKey)},
      {KEY_MAX + 1, Key::scan(keys::kOtherKey)},
  };
  for (const auto& c : cases) EXPECT_EQ(keyOfCode(c.code, none), c.key) << c.code;
}

TEST(KeyCodes, ModifiedKeysGoByTheCodesHandedOut) {
  // In field order: left, right, end. The numbers are not ascending, so the result must come from
  // comparing each code, not from its position above KEY_MAX.
  const ModifiedKeyCodes modified{KEY_MAX + 7, KEY_MAX + 3, KEY_MAX + 12};
  EXPECT_EQ(keyOfCode(KEY_MAX + 7, modified), Key::scan(keys::kCtrlLeft));
  EXPECT_EQ(keyOfCode(KEY_MAX + 3, modified), Key::scan(keys::kCtrlRight));
  EXPECT_EQ(keyOfCode(KEY_MAX + 12, modified), Key::scan(keys::kCtrlEnd));
  EXPECT_EQ(keyOfCode(KEY_MAX + 4, modified), Key::scan(keys::kOtherKey));  // kUP3, say
}

}  // namespace
}  // namespace talveron
