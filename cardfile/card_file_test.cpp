/*
 * Writes card lines, reads them back and appends new ones, checking both the bytes of the data
 * file and the cards a reader takes from them. A Harness gives a test its own directory, typed
 * keys and screen; the keys are queued before the code that asks for them runs. Expected files are
 * mostly built with cardLine, so the first test pins that form to literal bytes. The append tests
 * fill the card table, answer the disk prompt with their first ENTER, then look at MDX.DAT. The
 * last test covers that prompt by itself.
 */
#include "cardfile/card_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "app/data_disk.h"
#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "cards/add_cards.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::textAt;

// The fields stand in card-line order, so 1500 is the credit line and 20 the annual fee.
const CardRecord kFirstBank{"First Bank",           "1234",         "11/91", "P.O. Box 15",
                            "Springfield ST 00000", "800-555-0100", 1500,    20};

// Reads every card of the data file, as many as there are.
std::vector<CardRecord> readAllCards(Harness& h) {
  const std::unique_ptr<CardReader> reader = openCardReader(h.app.choice(), h.path("MDX.DAT"));
  std::vector<CardRecord> cards;
  // The end is asked for before a card is made, so an empty file gives an empty list and not one
  // blank card.
  while (!reader->atEnd()) {
    reader->readCard(cards.emplace_back());
  }
  reader->close();
  return cards;
}

TEST(CardLine, IsSixQuotedTextsAndTwoNumbers) {
  EXPECT_EQ(cardLine(kFirstBank),
            "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield ST 00000\","
            "\"800-555-0100\",1500,20\r\n");
  // The number form has no zero before the point: 0.5 is written as .5.
  EXPECT_EQ(cardLine(CardRecord{"", "", "", "", "", "", 0.5f, -3}),
            "\"\",\"\",\"\",\"\",\"\",\"\",.5,-3\r\n");
  // As a whole number 1e7 has eight digits, one more than the plain form takes, so it comes out as
  // 1E+07.
  EXPECT_EQ(cardLine(CardRecord{"a", "b", "c", "d", "e", "f", 1e7f, 25.5f}),
            "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",1E+07,25.5\r\n");
}

// The records sit at the edges of what a line can carry: texts of 255 characters, the most a
// reader keeps, commas and outer spaces that the quotes protect, and all bytes from 128 to 255.
// None holds a double quote, a line end or a Ctrl+Z, which would end a text or the file early.
TEST(CardLine, EveryRecordComesBackAsWritten) {
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  const std::vector<CardRecord> records = {
      kFirstBank,
      {"Bank, Inc.", "12,34", "11/91", "Box 1, Suite 2", "Springfield, ST 00000", "NA", 25, 0},
      {"  spaced  ", " lead", "trail ", "", "", "", 0.5f, -3},
      {"", "", "", "", "", "", 0, 0},
      {"Big", "1", "2", "3", "4", "5", 1e7f, 12.5f},
      {std::string(255, 'x'), std::string(255, 'y'), "e", "a", "c", "p", 99999.99f, 0.01f},
      {high, "\x01\x02 glyphs", "e", "a", "c", "p", 1, 1},
  };
  Harness h;
  std::string file;
  for (const CardRecord& record : records) file += cardLine(record);
  h.writeFile("MDX.DAT", file);
  EXPECT_EQ(readAllCards(h), records);
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<CardRecord> cards;
};

// A card is the next eight fields, whatever lines they stand on, so a wrong field count shifts the
// cards after it. In "nine fields" the 9 becomes the name of the second card and "B" its account;
// the quoted "5" then falls on the credit line and reads as 0, 6 becomes the fee, and the 7 left
// over starts a third card. Fields missing at the end of the data read as empty texts and zeros.
TEST(CardReader, OddFilesReadWithoutLosingACard) {
  const CardRecord a{"A", "1", "2", "3", "4", "5", 6, 7};
  const CardRecord b{"B", "1", "2", "3", "4", "5", 6, 7};
  const std::string lineA = "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7";
  const std::string lineB = "\"B\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7";
  // Blanks after an unquoted text are dropped only when nothing else follows them in the field.
  // With 250 letters, 10 spaces and a y, the cut at 255 keeps five of the spaces; with 20 spaces
  // and then the comma, all of them go.
  const std::vector<ReaderCase> cases = {
      {"empty file", "", {}},
      {"only a Ctrl+Z", "\x1a", {}},
      {"two lines", lineA + "\r\n" + lineB + "\r\n", {a, b}},
      {"LF line ends", lineA + "\n" + lineB + "\n", {a, b}},
      {"no last line end", lineA + "\r\n" + lineB, {a, b}},
      {"Ctrl+Z after the last line", lineA + "\r\n\x1a" + lineB + "\r\n", {a}},
      {"zeros after the last line, then a line",
       lineA + "\r\n" + std::string(5, '\0') + lineB,
       {a}},
      {"Ctrl+Z in the middle of a field",
       "\"A\x1a"
       "B\"",
       {{"A", "", "", "", "", "", 0, 0}}},
      {"empty last line", lineA + "\r\n\r\n", {a}},
      {"blank line between cards", lineA + "\r\n\r\n" + lineB + "\r\n", {a, b}},
      {"unquoted texts", "A ,1,2,3,4,5,6,7\r\n", {a}},
      {"spaces around fields", "  \"A\" , \"1\",\"2\",\"3\",\"4\",\"5\", 6 , 7 \r\n", {a}},
      {"fields over several lines", "\"A\",\"1\",\"2\"\r\n\"3\",\"4\"\r\n\"5\",6\r\n7\r\n", {a}},
      {"incomplete last line", "\"A\",\"1\"\r\n", {{"A", "1", "", "", "", "", 0, 0}}},
      {"a name alone", "\"A\"", {{"A", "", "", "", "", "", 0, 0}}},
      {"number that is not one",
       "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",x6,7\r\n",
       {{"A", "1", "2", "3", "4", "5", 0, 7}}},
      {"text after a closing quote",
       "\"A\"x,\"1\",\"2\",\"3\",\"4\",\"5\",6\r\n",
       {{"A", "x", "1", "2", "3", "4", 0, 6}}},  // a quoted 5 is no number
      {"open quote ends with its line",
       "\"A\r\n" + lineB + "\r\n",
       {{"A", "B", "1", "2", "3", "4", 0, 6}, {"7", "", "", "", "", "", 0, 0}}},
      {"nine fields",
       lineA + ",9\r\n" + lineB + "\r\n",
       {a, {"9", "B", "1", "2", "3", "4", 0, 6}, {"7", "", "", "", "", "", 0, 0}}},
      {"bytes above 127",
       "\"\xe9\xff\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n",
       {{"\xe9\xff", "1", "2", "3", "4", "5", 6, 7}}},
      {"comma inside quotes",
       "\"A, B\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n",
       {{"A, B", "1", "2", "3", "4", "5", 6, 7}}},
      // Texts are kept to their first 255 characters; the field goes on to its end unkept.
      {"a longer quoted text",
       "\"" + std::string(300, 'x') + "\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n",
       {{std::string(255, 'x'), "1", "2", "3", "4", "5", 6, 7}}},
      {"a longer unquoted text",
       std::string(300, 'x') + ",1,2,3,4,5,6,7\r\n",
       {{std::string(255, 'x'), "1", "2", "3", "4", "5", 6, 7}}},
      {"spaces at the cut of a longer text stay",
       std::string(250, 'x') + std::string(10, ' ') + "y,1,2,3,4,5,6,7\r\n",
       {{std::string(250, 'x') + "     ", "1", "2", "3", "4", "5", 6, 7}}},
      {"spaces alone after the cut go",
       std::string(250, 'x') + std::string(20, ' ') + ",1,2,3,4,5,6,7\r\n",
       {{std::string(250, 'x'), "1", "2", "3", "4", "5", 6, 7}}},
      {"a long open quote ends with its line",
       "\"" + std::string(100000, 'x') + "\r\n" + lineB + "\r\n",
       {{std::string(255, 'x'), "B", "1", "2", "3", "4", 0, 6}, {"7", "", "", "", "", "", 0, 0}}},
      {"a number longer than 255 characters",
       "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",6." + std::string(400, '0') + ",7\r\n",
       {a}},
  };
  for (const ReaderCase& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", c.bytes);
    EXPECT_EQ(readAllCards(h), c.cards) << c.name;
  }
}

// Two readers go through equal files in step, one reading the cards and one skipping all but the
// names. If a skip stopped a byte early or late, the next name would start in the wrong place, so
// the positions are compared before and after each card.
TEST(CardReader, SkippingTheRestTakesTheSameBytesAsReadingIt) {
  const std::string line = "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7";
  const std::vector<std::string> files = {
      line + "\r\n" + line + "\n", "A ,1,2,3,4,5,6,7\r\n\"B\"x,1\r\n2,3", line + ",9\r\n" + line,
      "\"A\r\n" + line, line + " \r\n\r\n\x1a" + line};
  for (const std::string& bytes : files) {
    Harness read, skip;
    read.writeFile("MDX.DAT", bytes);
    skip.writeFile("MDX.DAT", bytes);
    const auto fullReader = openCardReader(read.app.choice(), read.path("MDX.DAT"));
    const auto skippingReader = openCardReader(skip.app.choice(), skip.path("MDX.DAT"));
    CardReader& full = *fullReader;
    CardReader& skipping = *skippingReader;
    while (!full.atEnd()) {
      // An assertion that ends the test, so the skipping reader is not asked for a card it does
      // not have.
      ASSERT_FALSE(skipping.atEnd());
      ASSERT_EQ(skipping.position(), full.position());
      CardRecord a, b;
      full.readName(a);
      full.readRest(a);
      skipping.readName(b);
      skipping.skipRest();
      EXPECT_EQ(skipping.position(), full.position());
      EXPECT_EQ(b.name, a.name);
    }
    EXPECT_TRUE(skipping.atEnd());
  }
}

TEST(CardReader, NameFirstThenTheRest) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kFirstBank) + "\"Only a name\"\r\n");
  const std::unique_ptr<CardReader> reader = openCardReader(h.app.choice(), h.path("MDX.DAT"));
  CardRecord first;
  reader->readName(first);
  EXPECT_EQ(first.name, "First Bank");
  EXPECT_FALSE(reader->atEnd());
  reader->readRest(first);
  EXPECT_EQ(first, kFirstBank);
  CardRecord second;
  reader->readName(second);
  EXPECT_EQ(second.name, "Only a name");
  // Seven fields of this card are missing, yet the end is already reached: the line end still to
  // come does not count as more data.
  EXPECT_TRUE(reader->atEnd());
}

TEST(CardReader, MissingFileGoesToFileNotFound) {
  Harness h;
  h.terminal.type("\r");
  h.kit.moveCursor(12, 1);
  // The one ENTER gives no new name, so the same file is tried again and the question returns a
  // row lower. No key is left to answer it, so the run does not complete.
  EXPECT_FALSE(h.run([&](App& app) { openCardReader(app.choice(), h.path("MDX.DAT")); }));
  EXPECT_EQ(textAt(h.screen(), 12, 1, 31), "FILE NOT FOUND. NEW FILE NAME? ");
  EXPECT_EQ(textAt(h.screen(), 13, 1, 31), "FILE NOT FOUND. NEW FILE NAME? ");
}

// A card-entry run in the table: the names given, then the end marker if any.
void fillTable(Harness& h, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    CardRecord card = kFirstBank;
    card.name = names[i];
    // Table slots count from 1: names[0] goes to slot 1, and there may be at most kMaxCards names.
    h.app.cards[static_cast<int>(i) + 1] = card;
  }
}

// The bytes an append of these names should write. It builds its cards the way fillTable does, so
// the two must change together.
std::string linesFor(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    CardRecord card = kFirstBank;
    card.name = name;
    out += cardLine(card);
  }
  return out;
}

TEST(AppendNewCards, StopsAtTheEndMarker) {
  // The marker is "end" or "END" exactly. "End" and "end " are ordinary names and are appended,
  // while "stale", in a slot after the marker, must not reach the file.
  const struct {
    std::vector<std::string> table;
    std::vector<std::string> appended;
  } cases[] = {
      {{"one", "two", "end", "stale"}, {"one", "two"}},
      {{"END", "stale"}, {}},
      {{"one", "End", "end "}, {"one", "End", "end "}},
  };
  for (const auto& c : cases) {
    Harness h;
    fillTable(h, c.table);
    // The third case has no marker of its own, so the slots after it are filled with END to stop
    // the run after its three cards.
    for (int slot = static_cast<int>(c.table.size()) + 1; slot <= kMaxCards; ++slot) {
      h.app.cards[slot].name = "END";
    }
    h.terminal.type("\r");
    ASSERT_TRUE(h.run(appendNewCards));
    // Holds for the second case too: the file is created even when there is no card to add.
    EXPECT_TRUE(h.exists("MDX.DAT"));
    EXPECT_EQ(h.readFile("MDX.DAT"), linesFor(c.appended));
  }
}

// With no marker in the table, the last slot has to end the run.
TEST(AppendNewCards, AllFiftySlotsWithoutAMarker) {
  Harness h;
  std::vector<std::string> names;
  for (int i = 1; i <= kMaxCards; ++i) names.push_back("card " + std::to_string(i));
  fillTable(h, names);
  h.terminal.type("\r");
  ASSERT_TRUE(h.run(appendNewCards));
  EXPECT_EQ(h.readFile("MDX.DAT"), linesFor(names));
}

TEST(AppendNewCards, CreatesAPrivateFileAndFollowsTheExistingCards) {
  Harness h;
  fillTable(h, {"new", "END"});
  h.terminal.type("\r");
  ASSERT_TRUE(h.run(appendNewCards));
  struct stat status {};
  ASSERT_EQ(::stat(h.path("MDX.DAT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // The table still holds "new", so the next run adds it again. The old card ends in a Ctrl+Z and
  // no line end; the append must put CR LF in its place, or a reader would stop before the new
  // card.
  h.writeFile("MDX.DAT", "\"old\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\x1a");
  h.terminal.type("\r");
  ASSERT_TRUE(h.run(appendNewCards));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            "\"old\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n" + linesFor({"new"}));
}

TEST(AppendNewCards, DiskFaultsAreRetriedAndNoTypedCardIsLost) {
  const struct {
    const char* call;
    int error;
    const char* message;
  } cases[] = {
      {"open", EROFS, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER."},
      {"open", ENOENT, "FILE NOT FOUND. NEW FILE NAME? "},
      {"pwrite", ENOSPC, "DISK FULL. REPLACE AND PRESS ENTER."},
      {"fsync", EIO, "BAD DISK. REPLACE AND PRESS ENTER."},
  };
  for (const auto& c : cases) {
    Harness h;
    fillTable(h, {"one", "two", "END"});
    // The call fails twice, so the message shows on rows 18 and 19 and the third try succeeds. For
    // the missing file, ENTER alone keeps the old name, which is why the cards are still looked
    // for in MDX.DAT.
    h.os.failNext(c.call, c.error, 2);
    h.terminal.type("\r\r\r");  // the disk prompt, then a reply to each message
    ASSERT_TRUE(h.run(appendNewCards)) << c.call;
    // By the time fsync fails the bytes may already be in the file, so a retry that merely added
    // them again would show up here as doubled cards.
    EXPECT_EQ(h.readFile("MDX.DAT"), linesFor({"one", "two"})) << c.call;
    const std::string message = c.message;
    EXPECT_EQ(textAt(h.screen(), 18, 1, static_cast<int>(message.size())), message) << c.call;
    EXPECT_EQ(textAt(h.screen(), 19, 1, static_cast<int>(message.size())), message) << c.call;
  }
}

// A short last card would swallow the start of the one added after it. With "B","2" at the end,
// four texts and two numbers are missing; unless the append fills them in first, "Added" would be
// read as the expiry text of B. The ten-field line does the same less visibly: with the full card
// there are 18 fields, so the last card is just 1500 and 20.
TEST(AppendNewCards, EveryAddedCardIsReadBackAsItselfAndNothingOfTheFileIsLost) {
  const std::string full = cardLine(kFirstBank);
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"an empty file", ""},
      {"blank lines only", "  \r\n\r\n"},
      {"a short last line with its line end", full + "\"B\",\"2\"\r\n"},
      {"a short last line without one", full + "\"B\",\"2\""},
      {"a comma at the very end", full + "\"B\",\"2\","},
      {"a comma and blanks at the end", full + "\"B\",\"2\",  "},
      {"a quote left open at the end", full + "\"B\",\"2"},
      {"a quote and blanks at the end", full + "\"B\"  "},
      {"a number cut short", full + "\"B\",\"a\",\"b\",\"c\",\"d\",\"e\",12"},
      {"a number and a blank at the end", full + "\"B\",\"a\",\"b\",\"c\",\"d\",\"e\",12 "},
      {"seven fields and a comma", full + "\"B\",\"a\",\"b\",\"c\",\"d\",\"e\",12,"},
      {"a line of ten fields", "\"A\",1,2,3,4,5,6,7,8,9\r\n" + full},
      {"lone line feeds and unquoted fields", "A,1,2,3,4,5,6,7\nB,1\n"},
      {"a Ctrl+Z at the end", full + "\x1a"},
      {"a Ctrl+Z near the end after a short line", full + "\"B\"\r\n\x1a junk"},
      {"a Ctrl+Z far from the end", full + "\"B\",\"2\"\x1a" + std::string(300, 'j')},
  };
  CardRecord added = kFirstBank;
  added.name = "Added";
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", c.before);
    // Taken before the append, by the same reader, so the expected list already has the short card
    // with its blanks and zeros.
    const std::vector<CardRecord> cardsBefore = readAllCards(h);
    h.app.cards[1] = added;
    h.app.cards[2].name = "END";
    h.terminal.type("\r");
    ASSERT_TRUE(h.run(appendNewCards)) << c.name;
    std::vector<CardRecord> expected = cardsBefore;
    expected.push_back(added);
    EXPECT_EQ(readAllCards(h), expected) << c.name;
    // What followed a Ctrl+Z far from the end is still there, after the new card.
    const size_t ctrlZ = c.before.find('\x1a');
    if (ctrlZ != std::string::npos && c.before.size() - ctrlZ > 128) {
      const std::string after = h.readFile("MDX.DAT");
      EXPECT_EQ(after.substr(after.size() - (c.before.size() - ctrlZ)), c.before.substr(ctrlZ))
          << c.name;
    } else {
      // Without a Ctrl+Z, find gives npos and the minimum is the whole old size; with one, the
      // bytes before it are compared.
      EXPECT_EQ(h.readFile("MDX.DAT").compare(0, std::min(ctrlZ, c.before.size()), c.before, 0,
                                              std::min(ctrlZ, c.before.size())),
                0)
          << c.name << ": the old bytes come first";
    }
  }
}

TEST(AppendNewCards, ASecondProgramOnTheFileWaitsOrGoesBack) {
  Harness first;
  Harness second;
  // Both programs now work on one file, each with its own table, keys and screen.
  second.app.dataPath = first.dir();
  first.writeFile("MDX.DAT", cardLine(kFirstBank));
  first.app.choice().lockFor(first.path("MDX.DAT"));
  second.app.cards[1] = kFirstBank;
  second.app.cards[2].name = "END";
  second.kit.moveCursor(18, 1);
  // The disk prompt, ENTER while it is still locked, ESCAPE, and yes to losing the typed card.
  second.terminal.type("\r\r\x1bY");
  // Called directly and not through run, so that the exception itself can be seen.
  EXPECT_THROW(appendNewCards(second.app), OperationAbandoned);
  const std::string message =
      first.path("MDX.DAT") + " IS IN USE BY ANOTHER PROGRAM. PRESS ENTER TO TRY AGAIN";
  // The message starts with a path whose length depends on the test directory, so its first 50
  // characters are enough.
  EXPECT_EQ(textAt(second.screen(), 18, 1, 50), message.substr(0, 50));
  EXPECT_EQ(first.readFile("MDX.DAT"), cardLine(kFirstBank));

  // Once the first program lets go, the append goes through.
  first.app.currentChoice.reset();
  second.terminal.type("\r");
  ASSERT_TRUE(second.run(appendNewCards));
  EXPECT_EQ(first.readFile("MDX.DAT"), cardLine(kFirstBank) + cardLine(kFirstBank));
}

// The box is 35 columns wide, 23 to 57, which leaves 22 and 23 of the 80 letters on row 16. Yellow
// on red is set first so that the corner's background tells the two colour choices apart.
TEST(AskDataDisk, DrawsItsBoxOverTheScreenAndWaitsForEnter) {
  for (const DiskPromptColours colours :
       {DiskPromptColours::kGreyOnBlue, DiskPromptColours::kCurrent}) {
    Harness h;
    h.kit.setColors(kYellow, kRed);
    h.kit.moveCursor(16, 1);
    h.kit.writeText(std::string(80, 'x'));
    // Neither the letter nor ESCAPE ends the prompt; the ENTER after them does.
    h.terminal.type("a\x1b\r");
    ASSERT_TRUE(h.run([&](App& app) { askDataDisk(app, colours); }));
    EXPECT_EQ(
        testing::rowText(h.screen(), 16),
        std::string(22, 'x') + "\xBA Insert data disk - press enter  \xBA" + std::string(23, 'x'));
    const Cell corner = h.screen().cell(15, 23);
    EXPECT_EQ(corner.character, kTopLeft);
    EXPECT_EQ(corner.background, colours == DiskPromptColours::kGreyOnBlue ? kBlue : kRed);
    EXPECT_EQ(h.screen().cell(17, 57).character, kBottomRight);
    EXPECT_EQ(h.kit.screen().foreground(), kYellow);
    // The text colour is as it was before the prompt, but the background is black for both
    // choices, not the red set above.
    EXPECT_EQ(h.kit.screen().background(), kBlack);
  }
}

}  // namespace
}  // namespace talveron
