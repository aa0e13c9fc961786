/*
 * Checks typing, prompting and drawing by queueing keys on a scripted terminal, running one `Kit`
 * call to its end, and then looking at the returned value, the cells of the screen model, the
 * cursor and the count of bells. The keys must be queued before the call, because it reads them
 * until its entry or prompt is finished. Many expectations are row and column numbers, which
 * follow from where `moveCursor` put the prompt and from the prompt's length.
 */
#include "screen/kit.h"

#include <gtest/gtest.h>

#include "screen/keys.h"
#include "screen/program_exit.h"
#include "screen/secret_text.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_terminal.h"

namespace talveron {
namespace {

using testing::rowText;
using testing::textAt;

// `kit` keeps references to the terminal and the clock, so both are declared before it and outlive
// it. Each test gets a new set.
class KitTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
};

TEST_F(KitTest, ReadLineEchoesAndMovesBelowTheEntry) {
  kit.setColors(14, 4);
  kit.moveCursor(12, 7);
  terminal.type("A:\\\r");
  EXPECT_EQ(kit.readLine("Path: "), "A:\\");
  EXPECT_EQ(textAt(kit.screen(), 12, 7, 9), "Path: A:\\");
  EXPECT_EQ(kit.screen().cell(12, 13), (Cell{'A', 14, 4}));
  EXPECT_EQ(kit.screen().row(), 13);
  EXPECT_EQ(kit.screen().column(), 1);
}

// Blanks, quotes and the comma all survive here, whereas `readText` would apply its text rules to
// the same line.
TEST_F(KitTest, ReadLineKeepsEverythingTyped) {
  terminal.type("  \"a\", b  \r");
  EXPECT_EQ(kit.readLine(""), "  \"a\", b  ");
}

// Ten characters from column 71 end in column 80, and ENTER goes from row 3 to row 4, not 5. The
// eleventh character in the second entry wraps to row 7, so ENTER ends on row 8.
TEST_F(KitTest, EntryEndingInColumnEightyLeavesNoBlankRow) {
  kit.moveCursor(3, 71);
  terminal.type("0123456789\r");
  kit.readLine("");
  EXPECT_EQ(kit.screen().row(), 4);
  kit.moveCursor(6, 71);
  terminal.type("0123456789X\r");
  kit.readLine("");
  EXPECT_EQ(textAt(kit.screen(), 7, 1, 1), "X");
  EXPECT_EQ(kit.screen().row(), 8);
}

// Two Backspaces leave "abcd", and Home with Del leaves "bcd". The four blanks checked after it
// show that each redraw cleared the cell it gave up.
TEST_F(KitTest, ShorterLineBlanksWhatItNoLongerCovers) {
  kit.moveCursor(5, 1);
  terminal.type("abcdef");
  terminal.addKeys({keys::kBackspace, keys::kBackspace, Key::scan(keys::kHome),
                    Key::scan(keys::kDelete), keys::kEnter});
  EXPECT_EQ(kit.readLine("> "), "bcd");
  EXPECT_EQ(textAt(kit.screen(), 5, 1, 9), "> bcd    ");
}

// The prompt takes column 1, so 79 of the 100 characters fill the first row and 21 go to the next.
TEST_F(KitTest, LongEntryAtTheBottomScrollsTheViewport) {
  kit.moveCursor(24, 1);
  terminal.type(std::string(100, 'q') + "\r");
  EXPECT_EQ(kit.readLine("p"), std::string(100, 'q'));
  // The wrap scrolls once and ENTER, on the bottom row, once more.
  EXPECT_EQ(rowText(kit.screen(), 22), "p" + std::string(79, 'q'));
  EXPECT_EQ(textAt(kit.screen(), 23, 1, 22), std::string(21, 'q') + " ");
  EXPECT_EQ(rowText(kit.screen(), 24), std::string(80, ' '));
  EXPECT_EQ(kit.screen().row(), 24);
}

TEST_F(KitTest, MaskedEchoShowsAsterisks) {
  kit.moveCursor(12, 7);
  terminal.type("se\"cret\r");
  EXPECT_EQ(kit.readLine("Enter password: ", Echo::kMasked), "se\"cret");
  EXPECT_EQ(textAt(kit.screen(), 12, 7, 24), "Enter password: ******* ");
}

// The unquoted comma makes the text refused. Row 11 stays blank between the entry and the message,
// and the second prompt starts in column 1 of row 13, not in column 20.
TEST_F(KitTest, RefusedTextSkipsARowAndPromptsAgainInColumnOne) {
  kit.moveCursor(10, 20);
  terminal.type("a,b\r  ok  \r");
  EXPECT_EQ(kit.readText("Name: "), "ok");
  EXPECT_EQ(textAt(kit.screen(), 10, 20, 9), "Name: a,b");
  EXPECT_EQ(rowText(kit.screen(), 11), std::string(80, ' '));
  EXPECT_EQ(textAt(kit.screen(), 12, 1, 16), "Redo from start ");
  EXPECT_EQ(textAt(kit.screen(), 13, 1, 11), "Name:   ok ");
  EXPECT_EQ(kit.screen().row(), 14);
}

// The blanks after each prompt are part of the check: they show that "? " is added once in the
// first case and not at all in the second.
TEST_F(KitTest, QuestionMarkFollowsThePromptWhenAsked) {
  kit.moveCursor(1, 1);
  terminal.type("\r");
  kit.readText("FILE NOT FOUND. NEW FILE NAME", Kit::QuestionMark::kWith);
  EXPECT_EQ(textAt(kit.screen(), 1, 1, 32), "FILE NOT FOUND. NEW FILE NAME?  ");
  kit.moveCursor(5, 1);
  terminal.type("\r");
  kit.readText("Enter Drive & Path for Data File: ");
  EXPECT_EQ(textAt(kit.screen(), 5, 1, 36), "Enter Drive & Path for Data File:   ");
}

// 1E39 is too large for a float, so "Overflow" precedes the usual message. "$5" is refused without
// a word of its own, so its message comes right after the blank row 16. "$$5" is the prompt
// followed by the typed text.
TEST_F(KitTest, NumberOverflowShowsItsRowBeforeRedo) {
  kit.moveCursor(11, 14);
  terminal.type("1E39\r$5\r 25 \r");
  EXPECT_EQ(kit.readNumber("$"), 25);
  EXPECT_EQ(textAt(kit.screen(), 11, 14, 5), "$1E39");
  EXPECT_EQ(textAt(kit.screen(), 13, 1, 9), "Overflow ");
  EXPECT_EQ(textAt(kit.screen(), 14, 1, 16), "Redo from start ");
  EXPECT_EQ(textAt(kit.screen(), 15, 1, 3), "$$5");
  EXPECT_EQ(textAt(kit.screen(), 17, 1, 15), "Redo from start");
  EXPECT_EQ(textAt(kit.screen(), 18, 1, 5), "$ 25 ");
}

TEST_F(KitTest, EmptyNumberIsZero) {
  terminal.type("\r");
  EXPECT_EQ(kit.readNumber(""), 0);
}

TEST_F(KitTest, BellForRefusedKeys) {
  terminal.addKeys({Key::scan(keys::kUp), Key::character('a'), keys::kEnter});
  EXPECT_EQ(kit.readLine(""), "a");
  EXPECT_EQ(terminal.beeps(), 1);
}

// The text typed so far stays on the screen and "*Break*" follows at the cursor. Returning
// normally from `readLine` would be a failure.
TEST_F(KitTest, CtrlCInAnEntryWritesBreakAndEnds) {
  kit.moveCursor(3, 1);
  terminal.type("ab\x03");
  try {
    kit.readLine("> ");
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 130);
  }
  EXPECT_EQ(textAt(kit.screen(), 3, 1, 11), "> ab*Break*");
}

// The cases sit on both sides of the half second and carry into the minute, the hour and the next
// day.
TEST_F(KitTest, ClockRoundsToTheNearestSecond) {
  const struct {
    TimeOfDay time;
    const char* text;
  } cases[] = {
      {{13, 5, 9, 620}, "13:05:10"},   {{13, 5, 9, 499}, "13:05:09"},
      {{23, 59, 59, 500}, "00:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
      {{9, 59, 59, 700}, "10:00:00"},
  };
  for (const auto& c : cases) {
    clock.setTime(c.time);
    EXPECT_EQ(kit.clockText(), c.text);
  }
}

TEST_F(KitTest, KeysWithoutACharacterComeAsTheirScanCode) {
  terminal.addKeys({Key::scan(keys::kUp), Key::character('7')});
  const Key arrow = kit.waitKey();
  EXPECT_TRUE(arrow.isScan());
  EXPECT_EQ(arrow.scanCode(), keys::kUp);
  EXPECT_EQ(arrow.asCharacter(), '\0');
  EXPECT_EQ(kit.waitKey(), Key::character('7'));
}

TEST_F(KitTest, WaitForKeyInDropsKeysUntilAnAcceptedCharacter) {
  // Scan code 89 is the number of "Y"; "y" is another character.
  terminal.addKeys({Key::scan('Y'), Key::character('y'), keys::kEnter, Key::character('N'),
                    Key::character('x')});
  EXPECT_EQ(kit.waitForKeyIn("YN"), Key::character('N'));
  EXPECT_EQ(terminal.keysLeft(), 1u);
}

// Pasted text goes into the entry that has the cursor, refused bytes refused as when typed, and
// never answers a one-key prompt: the prompt waits for a key typed after it.
TEST_F(KitTest, PastedTextIsTypedIntoAnEntryAndAnswersNoPrompt) {
  // Neither the pasted "Y" nor the pasted line end answers the prompt; both are dropped and the
  // typed "N" is returned.
  terminal.addKeys({Key::pasted('Y'), Key::pasted('\r'), Key::character('N')});
  EXPECT_EQ(kit.waitKey(), Key::character('N'));

  // A pasted line end is not equal to `kEnter`, so it goes into the line as a character, and the
  // entry ends at the typed ENTER.
  terminal.addKeys({Key::character('a'), Key::pasted('V'), Key::pasted('"'), Key::pasted('\r'),
                    Key::pasted('i'), keys::kEnter});
  EXPECT_EQ(kit.readLineRefusing("? ", "\""), "aV\ri");
  EXPECT_EQ(terminal.beeps(), 1);  // the pasted double quote
}

TEST_F(KitTest, WaitForEnterDropsOtherKeys) {
  terminal.type("a\x1b\rb");
  kit.waitForEnter();
  EXPECT_EQ(terminal.keysLeft(), 1u);
}

// The signal is already pending when the wait begins, so it is thrown before a key is read.
TEST_F(KitTest, SignalDuringAWaitEndsTheRun) {
  terminal.raiseSignal(15);
  EXPECT_THROW(kit.waitKey(), TerminationRequest);
}

TEST_F(KitTest, FrameLineSpansCornerBarsCorner) {
  kit.setColors(14, 4);
  kit.drawFrameLine(5, 12, kTopLeft, 54, kTopRight);
  EXPECT_EQ(kit.screen().cell(5, 12).character, kTopLeft);
  EXPECT_EQ(kit.screen().cell(5, 13).character, kBar);
  EXPECT_EQ(kit.screen().cell(5, 66).character, kBar);
  EXPECT_EQ(kit.screen().cell(5, 67).character, kTopRight);
  EXPECT_EQ(kit.screen().cell(5, 68).character, ' ');
  EXPECT_EQ(kit.screen().row(), 6);
  EXPECT_EQ(kit.screen().column(), 1);
}

// The border rule of each role: the plain colours (and the title's) set the border, a frame or a
// notice drawn over them leaves it.
TEST_F(KitTest, RolesSetTheirColoursAndOnlySomeTheBorder) {
  struct Case {
    Role role;
    int foreground, background, border;
  };
  const Case cases[] = {
      {Role::kNormal, 14, 0, 0}, {Role::kFrame, 14, 4, 1},        {Role::kNotice, 7, 1, 1},
      {Role::kTitle, 14, 4, 4},  {Role::kBorderedMenu, 14, 0, 4}, {Role::kExit, 15, 0, 0},
  };
  for (const Case& c : cases) {
    // Sets colours that none of the roles use and border 1, so the cases expecting border 1 are
    // those that must leave it alone.
    kit.setColors(2, 2, 1);
    kit.use(c.role);
    EXPECT_EQ(kit.screen().foreground(), c.foreground) << static_cast<int>(c.role);
    EXPECT_EQ(kit.screen().background(), c.background) << static_cast<int>(c.role);
    EXPECT_EQ(kit.screen().border(), c.border) << static_cast<int>(c.role);
  }
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// A passphrase is the UTF-8 bytes of what was typed, whatever the characters: one star each, and
// Backspace takes back a whole character.
TEST_F(KitTest, APassphraseIsTheUtf8BytesOfWhatWasTyped) {
  // Stars count characters, not bytes: the second case is 4 + 1 + 3 = 8 bytes and three stars. In
  // the third, Backspace removes both bytes of the second é before the arrow adds three.
  const struct {
    std::u32string typed;
    std::vector<Key> more;
    std::string bytes;
    std::string stars;
  } cases[] = {
      {U"caf\u00e9", {}, "caf\xc3\xa9", "****"},
      {U"\U0001F4B3 \u20ac", {}, "\xf0\x9f\x92\xb3 \xe2\x82\xac", "***"},
      // Backspace after é takes it back whole; a glyph of a control byte is its character.
      {U"\u00e9\u00e9",
       {keys::kBackspace, Key::literal(27).typedAs(U'\u2190')},
       "\xc3\xa9\xe2\x86\x90",
       "**"},
      // Pasted, from a password manager.
      {U"", {Key::pasted('p').typedAs(U'p'), Key::foreign(U'\u20ac', true)}, "p\xe2\x82\xac", "**"},
  };
  for (const auto& c : cases) {
    // A new terminal for each case starts the count of bells at zero.
    ScriptedTerminal keyboard;
    Kit entry(keyboard, clock);
    entry.moveCursor(12, 7);
    keyboard.typeCharacters(c.typed);
    for (const Key key : c.more) keyboard.addKeys({key});
    keyboard.addKeys({keys::kEnter});
    SecretText secret;
    ASSERT_TRUE(entry.readPassphrase("Enter passphrase: ", secret));
    EXPECT_EQ(secret.view(), c.bytes);
    // The prompt is 18 characters from column 7, so the stars begin in column 25. The extra cell
    // must be blank, which catches a star left behind by Backspace.
    EXPECT_EQ(textAt(entry.screen(), 12, 25, static_cast<int>(c.stars.size()) + 1), c.stars + " ");
    EXPECT_EQ(keyboard.beeps(), 0);
  }
}

// F1 and Tab give the first two bells. Each é takes two bytes, so 512 of the 600 fill the 1024
// bytes and the other 88 sound the bell.
TEST_F(KitTest, APassphraseTakesUpTo1024BytesAndRefusesKeysThatAreNoCharacters) {
  kit.moveCursor(12, 7);
  terminal.addKeys({Key::scan(keys::kF1), keys::kTab});
  for (int i = 0; i < 600; ++i) terminal.addKeys({Key::character('\x82').typedAs(U'\u00e9')});
  terminal.addKeys({keys::kEnter});
  SecretText secret;
  ASSERT_TRUE(kit.readPassphrase("Enter passphrase: ", secret));
  EXPECT_EQ(secret.view().size(), 1024u);
  EXPECT_EQ(terminal.beeps(), 2 + 88);
  // The stars fill the row and stop there; the cursor stays on the row.
  EXPECT_EQ(textAt(kit.screen(), 12, 25, 56), std::string(55, '*') + " ");
  // ESCAPE on an empty entry goes back.
  terminal.addKeys({keys::kEscape});
  EXPECT_FALSE(kit.readPassphrase("Enter passphrase: ", secret));
}

// Anywhere else a character code page 437 lacks is refused with the bell.
TEST_F(KitTest, ACharacterTheCodePageLacksIsRefusedOutsideAPassphrase) {
  // The euro sign is dropped with a bell in `waitKeyOrPaste`, before the line editor sees it, and
  // the entry goes on with the next key.
  terminal.addKeys({Key::foreign(U'\u20ac'), Key::character('A'), keys::kEnter});
  EXPECT_EQ(kit.readLine(""), "A");
  EXPECT_EQ(terminal.beeps(), 1);
}

}  // namespace
}  // namespace talveron
