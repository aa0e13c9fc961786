/*
 * Runs the whole of choice 3 on keys queued beforehand, then compares the data file byte for byte
 * or looks at the screen. Tests that reach the end assert the result of `run`; those that look at
 * a screen in mid-entry queue too few keys to finish and check what is showing when the keys run
 * out. A complete run needs the end word with its ENTER and one more ENTER for the disk prompt.
 */
#include "cards/add_cards.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

// The keys for one card: each field followed by ENTER, then the answer to the confirmation.
std::string cardKeys(const std::vector<std::string>& fields, const std::string& answer = "Y") {
  // The answer gets no ENTER because the confirmation takes a single key: {"A", "1"} gives
  // "A\r1\rY". An empty answer stops the run at the question.
  std::string keys;
  for (const std::string& field : fields) keys += field + "\r";
  return keys + answer;
}

const std::vector<std::string> kFirstBankKeys = {
    "First Bank",           "1234",        "1500", "20", "11/91", "P.O. Box 15",
    "Springfield ST 00000", "800-555-0100"};
// The amounts are typed third and fourth but stand last in the line, without quotes.
const std::string kFirstBankLine =
    "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield ST 00000\","
    "\"800-555-0100\",1500,20\r\n";

TEST(AddCards, EntryScreenBeforeTyping) {
  Harness h;
  h.run(addCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "add-cards-entry"));
}

TEST(AddCards, EmptyNameShowsTheMessageBoxAndAsksAgain) {
  Harness h;
  h.terminal.type("\r");
  h.run(addCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "add-cards-empty-name"));
  Harness again;
  again.terminal.type("\rx");  // any key goes back to a fresh screen for entry 1
  again.run(addCards);
  EXPECT_EQ(textAt(again.screen(), 5, 35, 12), "Entry # : 1 ");
  // Row 22 held the message, so blanks here show that the box went with the redraw.
  EXPECT_EQ(textAt(again.screen(), 22, 8, 10), "          ");
}

TEST(AddCards, ConfirmationAfterEveryField) {
  Harness h;
  // The three empty texts are shown as "NA" by the time the question appears.
  h.terminal.type(cardKeys(
      {"First Bank", "", "1500", "20", "", "P.O. Box 15", "Springfield, ST 00000", ""}, ""));
  h.run(addCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "add-cards-confirm"));
}

TEST(AddCards, RefusedMoneyEntryIsAskedAgainBelowTheField) {
  Harness h;
  // The credit line refuses both "1,500" and "$20"; the third try, 1500, is taken and entry moves
  // on to the annual fee.
  h.terminal.type("First Bank\r1234\r1,500\r$20\r1500\r");
  h.run(addCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "add-cards-money-redo"));
}

TEST(AddCards, OverflowInAMoneyField) {
  Harness h;
  h.terminal.type("First Bank\r1234\r1E39\r");
  // 1E39 is beyond the largest float, about 3.4E38.
  h.run(addCards);
  EXPECT_EQ(textAt(h.screen(), 13, 1, 8), "Overflow");
  EXPECT_EQ(textAt(h.screen(), 14, 1, 15), "Redo from start");
  EXPECT_EQ(textAt(h.screen(), 15, 1, 1), "$");
}

TEST(AddCards, TwoCardsAreAppendedExactly) {
  Harness h;
  h.terminal.type(cardKeys(kFirstBankKeys));
  // The comma inside the name must not split the field, and both empty amounts are written as 0.
  h.terminal.type(cardKeys({"Second, Card", "", "", "", "", "", "Town, ST 1", ""}));
  h.terminal.type("END\r\r");  // the name that ends, then ENTER at the disk prompt
  ASSERT_TRUE(h.run(addCards));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            kFirstBankLine + "\"Second, Card\",\"NA\",\"NA\",\"NA\",\"Town, ST 1\",\"NA\",0,0\r\n");
  // The narrowed viewport of the entry screens must not outlast the function.
  EXPECT_EQ(h.kit.screen().viewportTop(), 1);
  EXPECT_EQ(h.kit.screen().viewportBottom(), 25);
}

TEST(AddCards, AnyAnswerButYDropsTheCard) {
  // ENTER and Escape are among the answers, as they too are keys other than Y.
  for (const char* answer : {"N", "n", "\r", "\x1b", "x"}) {
    Harness h;
    h.terminal.type(cardKeys({"Dropped", "1", "1", "1", "1", "1", "1", "1"}, answer));
    // Keys are only queued until `run`, so this is the count before any entry screen is drawn.
    const uint64_t scrollsBefore = h.kit.screen().scrolls();
    h.terminal.type(cardKeys(kFirstBankKeys));
    h.terminal.type("end\r\r");
    ASSERT_TRUE(h.run(addCards)) << answer;
    // The second card took over the dropped one's slot; otherwise "Dropped" would be in the file
    // too.
    EXPECT_EQ(h.readFile("MDX.DAT"), kFirstBankLine) << answer;
    // " Re-enter data " was written on the bottom row, which scrolled the entry screen once.
    EXPECT_EQ(h.kit.screen().scrolls(), scrollsBefore + 1) << answer;
  }
}

TEST(AddCards, OnlyTheExactEndWordsEnd) {
  Harness h;
  // The marker is compared exactly, so mixed case or a leading space makes an ordinary name, and
  // the space is kept in the file.
  h.terminal.type(cardKeys({"End", "", "", "", "", "", "", ""}));
  h.terminal.type(cardKeys({" END", "", "", "", "", "", "", ""}));
  h.terminal.type("END\r\r");
  ASSERT_TRUE(h.run(addCards));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            "\"End\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n"
            "\" END\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n");
}

TEST(AddCards, EndFirstLeavesAnEmptyDataFile) {
  Harness h;
  // The first ENTER ends the name, the second answers the disk prompt, which comes even with no
  // card to write.
  h.terminal.type("END\r\r");
  ASSERT_TRUE(h.run(addCards));
  EXPECT_TRUE(h.exists("MDX.DAT"));
  EXPECT_EQ(h.readFile("MDX.DAT"), "");
}

TEST(AddCards, NewCardsFollowTheCardsInTheFile) {
  Harness h;
  // The append has to close this open line first, or the new card would run on from the 7.
  h.writeFile("MDX.DAT", "\"Old\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7");  // no last line end
  h.terminal.type(cardKeys(kFirstBankKeys) + "END\r\r");
  ASSERT_TRUE(h.run(addCards));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            "\"Old\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n" + kFirstBankLine);
}

TEST(AddCards, FiftyConfirmedCardsEndTheEntry) {
  Harness h;
  std::string expected;
  for (int i = 1; i <= kMaxCards; ++i) {
    const std::string name = "Card " + std::to_string(i);
    h.terminal.type(cardKeys({name, "", "", "", "", "", "", ""}));
    expected += "\"" + name + "\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n";
  }
  h.terminal.type("\r");  // ENTER at the disk prompt; no 51st entry is asked
  ASSERT_TRUE(h.run(addCards));
  // No key left over means the last ENTER went to the disk prompt; one still unread would mean the
  // run ended early.
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  EXPECT_EQ(h.readFile("MDX.DAT"), expected);
}

TEST(AddCards, LongTextsAreKeptWhole) {
  Harness h;
  // 255 is the longest text a card keeps, and both texts are far wider than their placeholders of
  // 34 and 24 columns.
  const std::string address(255, 'a');
  const std::string name(100, 'n');
  h.terminal.type(cardKeys({name, "1", "1", "1", "1", address, "c", "p"}) + "END\r\r");
  ASSERT_TRUE(h.run(addCards));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            "\"" + name + "\",\"1\",\"1\",\"" + address + "\",\"c\",\"p\",1,1\r\n");
}

TEST(AddCards, LongNameWrapsOnTheScreen) {
  Harness h;
  h.terminal.type(std::string(100, 'n') + "\r");
  h.run(addCards);
  // The name written back does not fit after column 20, so it starts on the next row and wraps;
  // what was typed stays beyond the 24 blanked columns.
  EXPECT_EQ(textAt(h.screen(), 7, 20, 61), std::string(24, ' ') + std::string(37, 'n'));
  // Row 7 has 61 columns from column 20, and blanking 24 of them leaves 37 typed letters. The 100
  // written back fill the 80 columns of row 8 and 20 of row 9, where the account placeholder,
  // starting in column 18, shows again from column 21.
  EXPECT_EQ(testing::rowText(h.screen(), 8), std::string(80, 'n'));
  EXPECT_EQ(textAt(h.screen(), 9, 1, 21), std::string(20, 'n') + "*");
}

TEST(AddCards, DoubleQuotesCannotBeTypedIntoACardField) {
  Harness h;
  h.terminal.type(cardKeys({"Big \"Q\" Bank", "1\"2", "", "", "", "", "", ""}) + "END\r\r");
  ASSERT_TRUE(h.run(addCards));
  // Two quotes in the name and one in the account number: one beep for each refused key, and the
  // rest of the text is kept.
  EXPECT_EQ(h.terminal.beeps(), 3);
  EXPECT_EQ(h.readFile("MDX.DAT"), "\"Big Q Bank\",\"12\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n");
}

TEST(AddCards, TypedCardsSurviveAFaultyDisk) {
  Harness h;
  // Each fault strikes once. After END and the disk prompt, the last two ENTERs answer the two
  // error messages.
  h.os.failNext("open", EACCES, 1);
  h.os.failNext("pwrite", ENOSPC, 1);
  h.terminal.type(cardKeys(kFirstBankKeys) + "END\r\r\r\r");
  ASSERT_TRUE(h.run(addCards));
  // The card is there exactly once, although the first write failed.
  EXPECT_EQ(h.readFile("MDX.DAT"), kFirstBankLine);
  EXPECT_EQ(textAt(h.screen(), 18, 1, 45), "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.");
  EXPECT_EQ(textAt(h.screen(), 19, 1, 35), "DISK FULL. REPLACE AND PRESS ENTER.");
}

}  // namespace
}  // namespace talveron
