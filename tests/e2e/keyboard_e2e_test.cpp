// The keys of a real terminal on the real program: the keypad in application mode (which the
// program turns on), keys with Shift, Ctrl or Alt that have no meaning here, and the glyphs of
// control bytes typed back as those bytes.
#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

class KeyboardE2e : public E2eTest {};

// Presses tmux keys one after the other.
void pressAll(TmuxSession& session, std::initializer_list<const char*> keys) {
  for (const char* key : keys) session.press(key);
}

TEST_F(KeyboardE2e, KeypadKeysAreTheCharactersPrintedOnThem) {
  TmuxSession session(dir());
  reachMenu(session);
  session.press("KP3");
  ASSERT_TRUE(session.waitForText("Entry # : 1", 5)) << session.picture();
  session.type("Bank");
  ASSERT_TRUE(session.waitForCursor(7, 24)) << session.picture();
  // A key without a use and the glyph of CR (card fields refuse CR) only sound the bell.
  for (const char* refused : {"S-Left", "C-Up"}) {
    const int bells = session.bells();
    session.press(refused);
    EXPECT_TRUE(session.waitForBellsAfter(bells)) << refused;
  }
  const int bells = session.bells();
  session.type("\u266a");
  EXPECT_TRUE(session.waitForBellsAfter(bells));
  EXPECT_EQ(glyphsAt(session.rows(), 7, 20, 24), "Bank********************") << session.picture();
  EXPECT_TRUE(session.waitForCursor(7, 24)) << session.picture();
  session.press("KPEnter");
  ASSERT_TRUE(session.waitForCursor(9, 18)) << session.picture();
  pressAll(session, {"KP1", "KP2", "KP3", "KP4", "KPEnter"});
  ASSERT_TRUE(session.waitForCursor(11, 15)) << session.picture();
  pressAll(session, {"KP1", "KP5", "KP0", "KP0"});
  ASSERT_TRUE(session.waitForText("Credit line: $1500****", 11)) << session.picture();
  session.press("KPEnter");
  ASSERT_TRUE(session.waitForCursor(11, 41)) << session.picture();
  pressAll(session, {"KP2", "KP0", "KP.", "KP5", "KPEnter"});
  ASSERT_TRUE(session.waitForCursor(11, 70)) << session.picture();
  pressAll(session, {"KP1", "KP1", "KP/", "KP9", "KP1", "KPEnter"});
  ASSERT_TRUE(session.waitForCursor(14, 33)) << session.picture();
  enter(session, "Box 1");
  ASSERT_TRUE(session.waitForCursor(16, 28)) << session.picture();
  enter(session, "Town");
  ASSERT_TRUE(session.waitForCursor(18, 20)) << session.picture();
  pressAll(session, {"KP+", "KP1", "KP-", "KP5", "KP5", "KP5", "KP*", "KPEnter"});
  confirmOneCardUpToTheDisk(session, "KPEnter");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(readFile("MDX.DAT"),
            "\"Bank\",\"1234\",\"11/91\",\"Box 1\",\"Town\",\"+1-555*\",1500,20.5\r\n");
  session.press("KP8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
}

TEST_F(KeyboardE2e, ModifiedKeysAtTheMenuSoundTheBellAndDoNothingElse) {
  TmuxSession session(dir());
  reachMenu(session);
  const std::vector<std::string> menu = session.rows();
  // Shift+Left, Ctrl+Up, Shift+F1, Ctrl+PgUp, Alt+x, Alt+1 and Alt+Left: each one bell. Their
  // bytes ("ESC [ 1 ; 2 D", "ESC 1", ...) hold digits that would choose from the menu.
  for (const char* key : {"S-Left", "C-Up", "S-F1", "C-PPage", "M-x", "M-1", "M-Left"}) {
    const int bells = session.bells();
    session.press(key);
    EXPECT_TRUE(session.waitForBellsAfter(bells)) << key;
  }
  EXPECT_EQ(session.rows(), menu) << session.picture();
  // Nothing was left over to be read as a choice: the next key is the one that counts.
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
}

TEST_F(KeyboardE2e, AControlByteInANameIsTypedAsItsGlyph) {
  writeFile("MDX.DAT",
            "\"Esc\x1bName\",\"12\",\"11/91\",\"NA\",\"NA\",\"NA\",100,0\r\n"
            "\"Plain\",\"34\",\"12/92\",\"NA\",\"NA\",\"NA\",200,0\r\n");
  TmuxSession session(dir());
  reachMenu(session);
  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  // "←" is byte 27 as text: it neither erases the entry as ESCAPE would nor ends it.
  session.type("Esc\u2190Name");
  ASSERT_TRUE(session.waitForText("Credit card name: Esc\u2190Name", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  EXPECT_TRUE(session.waitForText("Name: Esc\u2190Name", 5)) << session.picture();
  EXPECT_TRUE(session.waitForText("Account #: 12", 7)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
}

}  // namespace
}  // namespace talveron::e2e
