/*
 * Runs the deletion of cards by name on data files in a harness directory, with the keys typed in
 * advance, and compares the bytes left in the file and the texts on the screen. Many tests go
 * through deleteWith, which types the name, the answers and a closing Enter in the order the code
 * asks for them. Others type keys themselves, sometimes too few, so that the run stops at a chosen
 * prompt and the state there can be examined. Injected system call errors drive the path where
 * finishDeletion writes the new file again from the recorded answers.
 */
#include "cards/delete_card.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

// Only the name and account vary, and the result is already in the form the rewrite produces. A
// kept card therefore comes back byte for byte, and an expected file is just the lines that stay,
// joined in order.
std::string line(const std::string& name, const std::string& account) {
  return cardLine({name, account, "11/91", "Box 1", "Town, ST", "800-555-0100", 1500, 20});
}

// Runs menu choice 6 for `name` with one typed answer per card of that name.
std::string deleteWith(Harness& h, const std::string& name,
                       const std::vector<std::string>& answers) {
  // The number of keys must match the prompts. With one answer too few, the closing Enter would be
  // taken as an answer and the closing box would find no key, which makes run() return false.
  h.terminal.type(name + "\r");
  for (const std::string& answer : answers) h.terminal.type(answer + "\r");
  h.terminal.type("\r");  // the closing box
  EXPECT_TRUE(h.run(deleteCard));
  return h.readFile("MDX.DAT");
}

TEST(DeleteCard, AnswersDecideWhichCardsStayAndWhetherRecordDeletedShows) {
  const std::string a1 = line("A", "1"), b = line("B", "x"), a2 = line("A", "2"),
                    a3 = line("A", "3");
  const std::string file = a1 + b + a2 + a3;
  // "Record Deleted" follows the last answer alone: Y, N, N drops a1 yet shows nothing. Blanks and
  // quotes around a typed answer do not count, so " y " drops a1 and "\"Y\"" drops a2, while "yes"
  // and an empty answer keep the card.
  const struct {
    std::vector<std::string> answers;
    std::string after;
    bool recordDeleted;
  } cases[] = {
      {{"Y", "N", "Y"}, b + a2, true},       {{"N", "N", "Y"}, a1 + b + a2, true},
      {{"Y", "N", "N"}, b + a2 + a3, false}, {{" y ", "yes", "n"}, b + a2 + a3, false},
      {{"", "\"Y\"", "  Y"}, a1 + b, true},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", file);
    EXPECT_EQ(deleteWith(h, "A", c.answers), c.after);
    EXPECT_EQ(textAt(h.screen(), 16, 33, 14) == "Record Deleted", c.recordDeleted);
    EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.");
    // The question is drawn at row 20, column 28, and its text starts one row down and one column
    // in. The text's trailing blank is left out of the 24 characters compared.
    EXPECT_EQ(textAt(h.screen(), 21, 29, 24), " Press ENTER to continue");
  }
}

TEST(DeleteCard, EdgesOfTheFile) {
  const std::string a = line("A", "1"), b = line("B", "2");
  // The 700-character address is past the 255 a record keeps, so writing this card back from its
  // record would lose 445 characters. The reader marks it as cut and keepCard copies its bytes
  // from the file instead.
  const std::string kLong =
      "\"B\",\"2\",\"11/91\",\"" + std::string(700, 'l') + "\",\"T\",\"5\",1,2\r\n";
  const std::string kLongA =
      "\"A\",\"2\",\"11/91\",\"" + std::string(700, 'l') + "\",\"T\",\"5\",1,2\r\n";
  const struct {
    const char* name;
    std::string before;
    std::string search;
    std::vector<std::string> answers;
    std::string after;
  } cases[] = {
      {"the only card", a, "A", {"Y"}, ""},
      {"the last card", b + a, "A", {"Y"}, b},
      {"no match rewrites the same bytes", a + b, "C", {}, a + b},
      {"an empty file stays empty", "", "A", {}, ""},
      {"a foreign file is written back as card lines",
       "A ,1,2,3,4,5,6,7\n\"B\",x\n",
       "Q",
       {},
       "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n\"B\",\"x\",\"\",\"\",\"\",\"\",0,0\r\n"},
      {"a card with an empty name stays", line("", "0") + a, "A", {"y"}, line("", "0")},
      {"bytes after a Ctrl+Z stay", a + "\x1a junk", "A", {"Y"}, "\x1a junk"},
      {"no last line end", b + "\"A\",\"1\"", "A", {"Y"}, b},
      // A card with a field longer than a record holds is kept as it stands, never cut short.
      {"a long quoted field stays whole", kLong + a, "A", {"Y"}, kLong},
      {"a long unquoted field stays whole",
       "B," + std::string(400, 'u') + ",x,,,,1,2\r\n" + a,
       "A",
       {"Y"},
       "B," + std::string(400, 'u') + ",x,,,,1,2\r\n"},
      {"a long card kept by its answer", a + kLongA, "A", {"Y", "N"}, kLongA},
      {"a long last card gets its line end",
       a + kLong.substr(0, kLong.size() - 2),
       "A",
       {"Y"},
       kLong},
      {"a long number stays whole",
       "\"B\",\"\",\"\",\"\",\"\",\"\"," + std::string(300, '1') + ",0\r\n",
       "A",
       {},
       "\"B\",\"\",\"\",\"\",\"\",\"\"," + std::string(300, '1') + ",0\r\n"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", c.before);
    EXPECT_EQ(deleteWith(h, c.search, c.answers), c.after) << c.name;
    // No key may be left over: a card of the name that was not asked about would leave an Enter
    // unread even if the file came out right.
    EXPECT_EQ(h.terminal.keysLeft(), 0u) << c.name;
  }
}

TEST(DeleteCard, KeepsEveryCardOfABigFile) {
  for (const int count : {60, 1000}) {
    Harness h;
    std::string before, after;
    // The card to delete is number 57 or 997, past the 50 the table holds, so the search has to
    // stop a run of card lines at it and show it from the last slot.
    for (int i = 1; i <= count; ++i) {
      const std::string card = line(i == count - 3 ? "Gone" : "Card " + std::to_string(i), "x");
      before += card;
      if (i != count - 3) after += card;
    }
    h.writeFile("MDX.DAT", before);
    EXPECT_EQ(deleteWith(h, "Gone", {"Y"}), after) << count;
  }
}

// A card with a field longer than a record holds is copied as it stands, never cut short.
TEST(DeleteCard, PastTheTableOnlyCardLinesPassAsTheyStand) {
  // Enough cards that some lines lie across two of the reader's blocks.
  std::string fillers;
  // The fillers stand both before and after the special cards. Together they pass 4096 cards, so a
  // run in the second half also has to end where a tick is due.
  for (int i = 1; i <= 4000; ++i) fillers += line("Card " + std::to_string(i), std::to_string(i));
  const std::string longName(300, 'n');
  // "Gonez" and "Gon" check that a run stops only at the whole name with its closing quote. The
  // blank line and the two spaces before the long name are skipped by atEnd() before the card's
  // start is noted, so they are missing from the expected file.
  const std::string before = fillers + line("Gone", "1") + line("Gonez", "2") + line("Gon", "3") +
                             "A ,1,2,3,4,5,6,7\n\r\n  " + line(longName, "4") + line("Gone", "5") +
                             fillers + "\x1a" + std::string(300000, 'j');
  const std::string after = fillers + line("Gonez", "2") + line("Gon", "3") +
                            "\"A\",\"1\",\"2\",\"3\",\"4\",\"5\",6,7\r\n" + line(longName, "4") +
                            line("Gone", "5") + fillers + "\x1a" + std::string(300000, 'j');
  Harness h;
  h.writeFile("MDX.DAT", before);
  EXPECT_EQ(deleteWith(h, "Gone", {"Y", "N"}), after);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST(DeleteCard, AsksAboutEveryCardOfTheNameBeyondTheFiftieth) {
  Harness h;
  std::string before, after;
  // Cards 10, 20 and so on to 70 give seven questions. By card 60, 54 cards have been kept, so the
  // last two questions come after the table is full; the final N keeps card 70.
  for (int i = 1; i <= 70; ++i) {
    const std::string card = line(i % 10 == 0 ? "Ten" : "Other", std::to_string(i));
    before += card;
    if (i % 10 != 0 || i == 70) after += card;
  }
  h.writeFile("MDX.DAT", before);
  EXPECT_EQ(deleteWith(h, "Ten", {"Y", "Y", "Y", "Y", "Y", "Y", "N"}), after);
}

TEST(DeleteCard, QuestionAndClosingScreens) {
  Harness h;
  h.writeFile("MDX.DAT", line("A", "1") + line("B", "2"));
  // The keys run out at the question, which leaves it on the screen to be compared.
  h.terminal.type("A\r");
  h.run(deleteCard);
  EXPECT_TRUE(matchesScreen(h.screen(), "delete-question"));
  Harness done;
  done.writeFile("MDX.DAT", line("A", "1") + line("B", "2"));
  done.terminal.type("A\rY\r");
  done.run(deleteCard);
  EXPECT_TRUE(matchesScreen(done.screen(), "delete-closing"));
}

TEST(DeleteCard, FaultDuringTheRewriteIsRetriedAndNeverTearsTheFile) {
  // Every failure of the new file, its creation included, is met after the pass has asked its
  // questions, and the rewrite then follows the answers given.
  const struct {
    const char* call;
    int error;
    std::vector<std::string> keys;
  } cases[] = {{"pwrite", ENOSPC, {"Y", ""}},
               {"fsync", EIO, {"Y", ""}},
               {"rename", EROFS, {"Y", ""}},
               {"open", EACCES, {"Y", ""}}};
  for (const auto& c : cases) {
    Harness h;
    const std::string before = line("A", "1") + line("B", "2");
    h.writeFile("MDX.DAT", before);
    // The failing open is limited to the ".new" file; otherwise opening the data file for reading
    // could take the error.
    h.os.failNext(c.call, c.error, 1, c.call == std::string("open") ? ".new" : "");
    // Y answers the question, the empty entry is the Enter for the error message, and deleteWith
    // adds the one for the closing box. The question is not asked a second time.
    EXPECT_EQ(deleteWith(h, "A", c.keys), line("B", "2")) << c.call;
    // One directory entry means that the failed attempt left no new file beside the data file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir()), {}), 1) << c.call;
  }
}

TEST(DeleteCard, ANameTypedForAMissingFileIsTheFileRewritten) {
  Harness h;
  h.writeFile("cards.dat", line("A", "1") + line("B", "2"));
  h.terminal.type("A\r" + h.path("cards.dat") + "\r");  // the reply to FILE NOT FOUND
  h.terminal.type("Y\r\r");
  ASSERT_TRUE(h.run(deleteCard));
  // The rewrite asks for the data file's path after the reader has been opened, so it gets the
  // name typed at the prompt and not the missing one.
  EXPECT_EQ(h.readFile("cards.dat"), line("B", "2"));
  EXPECT_FALSE(h.exists("MDX.DAT"));
  EXPECT_EQ(textAt(h.screen(), 16, 33, 14), "Record Deleted");
}

TEST(DeleteCard, AFailedNewFileIsReportedAfterThePassAndFollowsTheAnswers) {
  Harness h;
  const std::string a1 = line("A", "1"), b = line("B", "2"), a2 = line("A", "2");
  h.writeFile("MDX.DAT", a1 + b + a2);
  h.os.failNext("open", EACCES, 1, ".new");
  h.terminal.type("A\rN\rY\r");
  // Both questions come before the message: nothing is reported while the pass reads.
  EXPECT_FALSE(h.run(deleteCard));
  EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.");
  // The message stands on row 18 because "End of File." ended its line on row 17.
  EXPECT_EQ(textAt(h.screen(), 18, 1, 45), "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.");
  EXPECT_EQ(h.readFile("MDX.DAT"), a1 + b + a2);
  Harness again;
  again.writeFile("MDX.DAT", a1 + b + a2);
  again.os.failNext("open", EACCES, 1, ".new");
  // The two extra Enters answer the message and the closing box. The second pass takes the answers
  // by position, N for a1 and Y for a2, so only a2 goes.
  again.terminal.type("A\rN\rY\r\r\r");
  ASSERT_TRUE(again.run(deleteCard));
  EXPECT_EQ(again.readFile("MDX.DAT"), a1 + b);
  EXPECT_EQ(textAt(again.screen(), 16, 33, 14), "Record Deleted");
}

TEST(DeleteCard, EndingHalfWayLeavesTheOldFile) {
  Harness h;
  const std::string before = line("A", "1") + line("B", "2");
  h.writeFile("MDX.DAT", before);
  h.terminal.type("A\rY\r");  // the run ends at the closing box, before the file is put in place
  DeletionPass pass;
  // Only the pass runs, without finishDeletion, so nothing is put in place. The pass object is
  // declared outside the lambda, which keeps its unfinished rewrite alive until it is released
  // below.
  h.run([&](App& app) { pass = pickCardsToDelete(app, "A"); });
  pass.rewrite.reset();
  EXPECT_EQ(h.readFile("MDX.DAT"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir()), {}), 1);
}

}  // namespace
}  // namespace talveron
