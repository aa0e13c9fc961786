/*
 * Runs the whole lost-card report against a scripted terminal, a card file and a printer mapped to
 * a text file. A test joins its keys in the order of the questions: owner details, the telephone
 * question, the dialer's questions if that was a yes, the preparation, then the answers for the
 * cards. When the keys run out, the run stops at that question and its screen is checked. Runs
 * meant to reach the end are asserted true, and a keysLeft() of zero shows that the typed keys
 * were all used.
 */
#include "lostcard/lost_card_report.h"

#include <gtest/gtest.h>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

// The name is worked into the number too, so card("A") has number "4000-A"; the other fields are
// the same for every card.
CardRecord card(const std::string& name) {
  return {name,           "4000-" + name, "11/91", "P.O. Box 15", "Springfield ST 00000",
          "800-555-0100", 1500,           20};
}

// One answer for each entry of kOwnerPrompts, in that order.
const std::string kOwnerKeys = "Pat Holder\r12 Elm Street\rSpringfield\rST 00000\rMay 1, 1991\r";
// The printer number, printer ready, and the data disk.
const std::string kPreparation = "1\r\r\r";

// The printer mapping and the card file must be in place before the report runs, so the
// constructor sets up both.
struct ReportHarness : Harness {
  explicit ReportHarness(const std::string& cards) {
    app.devices.printers[0] = path("lpt1.txt");
    writeFile("MDX.DAT", cards);
  }
  // The number of letters printed.
  size_t letters() {
    // A letter ends with one form feed, so counting form feeds counts letters.
    const std::string printout = readFile("lpt1.txt");
    return static_cast<size_t>(std::count(printout.begin(), printout.end(), '\f'));
  }
};

TEST(ReportLostCards, OwnerPromptsUnderTheBanner) {
  ReportHarness h(cardLine(card("A")));
  // The date is left out, so the run stops at the last owner prompt with the other four answers
  // showing.
  h.terminal.type("Pat Holder\r12 Elm Street\rSpringfield\rST 00000\r");
  h.run(reportLostCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "report-owner"));
}

TEST(ReportLostCards, TelephoneQuestionIsAskedAgainUntilYOrN) {
  ReportHarness h(cardLine(card("A")));
  // "yes", an empty answer and " y" are all refused: the comparison is with the whole answer,
  // untrimmed.
  h.terminal.type(kOwnerKeys + "yes\r\r y\r");
  h.run(reportLostCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "report-telephone"));
  EXPECT_EQ(h.terminal.beeps(), 0);
}

TEST(ReportLostCards, CardScreenWithTheReportQuestion) {
  ReportHarness h(cardLine(card("A")) + cardLine(card("B")));
  // No key for card A follows, so the run stops at its report question and B is not reached.
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation);
  h.run(reportLostCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "report-card"));
}

TEST(ReportLostCards, DiskPromptComesOutYellowOnRed) {
  ReportHarness h(cardLine(card("A")));
  // kPreparation without its last ENTER, which leaves the data disk prompt on the screen.
  h.terminal.type(kOwnerKeys + "n\r1\r\r");
  h.run(reportLostCards);
  EXPECT_EQ(h.screen().cell(16, 30).background, kRed);
  EXPECT_EQ(textAt(h.screen(), 16, 25, 30), "Insert data disk - press enter");
}

TEST(ReportLostCards, LetterQuestion) {
  ReportHarness h(cardLine(card("A")));
  // The Y needs no ENTER, because the report question takes a single key; the letter question
  // after it reads a typed line.
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation + "Y");
  h.run(reportLostCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "report-letter-question"));
}

TEST(ReportLostCards, LetterAnswers) {
  // Only a first character of N or n declines the letter. An empty answer therefore prints, and so
  // does " n", which starts with a space.
  const struct {
    const char* answer;
    size_t letters;
  } cases[] = {{"", 1},  {"Y", 1},  {"sure", 1}, {"N", 0},
               {"n", 0}, {"no", 0}, {"Nope", 0}, {" n", 0}};
  for (const auto& c : cases) {
    ReportHarness h(cardLine(card("A")));
    h.terminal.type(kOwnerKeys + "N\r" + kPreparation + "Y" + c.answer + "\r");
    // The loss question comes only when a letter is to be printed, so a declined letter gets no
    // keys for it.
    if (c.letters > 0) h.terminal.type("lost\r");
    ASSERT_TRUE(h.run(reportLostCards)) << c.answer;
    EXPECT_EQ(h.letters(), c.letters) << c.answer;
  }
}

TEST(ReportLostCards, WalksEveryCardAndPrintsOnlyForTheReportedOnes) {
  ReportHarness h(cardLine(card("A")) + cardLine(card("B")) + cardLine(card("C")));
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation);
  h.terminal.type("N");  // A passed over
  h.terminal.type(
      "y\r"
      "destroyed\r");                   // B reported, letter
  h.terminal.addKeys({keys::kEscape});  // C passed over with ESCAPE
  ASSERT_TRUE(h.run(reportLostCards));
  EXPECT_EQ(h.letters(), 1u);
  const std::string letter = h.readFile("lpt1.txt");
  EXPECT_NE(letter.find("    B\r\n"), std::string::npos);
  EXPECT_NE(letter.find("    destroyed on or about the above date.\r\n"), std::string::npos);
  EXPECT_EQ(textAt(h.screen(), 18, 35, 11), "End of file");
  // The pause after "End of file", kEndOfFilePauseMs.
  EXPECT_EQ(h.clock.pausedMs(), 500);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST(ReportLostCards, LossQuestionAndThePrinterMessageBelowIt) {
  ReportHarness h(cardLine(card("A")));
  h.os.failNext("write", EIO, 1, "lpt1", 3);
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation + "Y\r" + "lost\r");
  h.run(reportLostCards);
  // The two line ends that reportCard writes after the answer keep the printer message clear of
  // this question.
  EXPECT_EQ(textAt(h.screen(), 12, 15, 32), "Was card lost or distroyed: lost");
  EXPECT_EQ(textAt(h.screen(), 15, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
}

TEST(ReportLostCards, LineHoldingOnlyANameIsNotShown) {
  ReportHarness h(cardLine(card("A")) + "\"Only a name\"\r\n");
  // A single N answers for card A. The second line reaches the end of the file right after its
  // name, so the loop breaks before drawing a card.
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation + "N");
  ASSERT_TRUE(h.run(reportLostCards));
  EXPECT_EQ(h.terminal.keysLeft(), 0u);  // one card screen only
}

TEST(ReportLostCards, AtMostFiftyCardsAndAnEmptyFile) {
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += cardLine(card(std::to_string(i)));
  ReportHarness h(sixty);
  // Fifty answers for sixty cards: the walk stops at kMaxCards, and a fifty-first question would
  // find no key.
  h.terminal.type(kOwnerKeys + "N\r" + kPreparation + std::string(50, 'N'));
  ASSERT_TRUE(h.run(reportLostCards));
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  EXPECT_EQ(textAt(h.screen(), 18, 35, 11), "End of file");

  // An empty file is at its end before the loop starts, so no card question is asked and the run
  // goes straight to the closing message.
  ReportHarness empty("");
  empty.terminal.type(kOwnerKeys + "N\r" + kPreparation);
  ASSERT_TRUE(empty.run(reportLostCards));
  EXPECT_EQ(textAt(empty.screen(), 18, 35, 11), "End of file");
}

TEST(ReportLostCards, WithTheTelephoneOnlyReportedCardsAreDialled) {
  ReportHarness h(cardLine(card("A")) + cardLine(card("B")));
  h.app.devices.serialPorts[0] = "/dev/null";  // any device takes the dial command
  h.os.modemLinesFrom(0);
  // The dialer's answers (tone, COM1, 9600) come before the printer and disk answers, because
  // setUpDialer runs as soon as the telephone question is answered with yes.
  h.terminal.type(kOwnerKeys + "y\r" + "T\r1\r4\r" + kPreparation);
  h.terminal.type("N");         // A: no call, no letter
  h.terminal.type("Y\r\rN\r");  // B: ENTER to call, ENTER when finished, no letter
  ASSERT_TRUE(h.run(reportLostCards));
  // The port is opened for B alone.
  int portOpens = 0;
  // trace() and tracedPaths() run in parallel: the same index gives a call and the path it was
  // made on.
  for (size_t call = 0; call < h.os.trace().size(); ++call) {
    portOpens += h.os.trace()[call] == "open" && h.os.tracedPaths()[call] == "/dev/null" ? 1 : 0;
  }
  EXPECT_EQ(portOpens, 1);
  EXPECT_EQ(h.letters(), 0u);
}

}  // namespace
}  // namespace talveron
