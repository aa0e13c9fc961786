/*
 * Drives the list and the printer frames it goes through with queued keys, then compares the
 * screen with stored pictures or the printer's file with stored bytes. A run that is out of keys
 * stops at the prompt it has reached, so a test that queues too few on purpose checks the screen
 * as the user sees it there.
 */
#include "cards/list_cards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "cardfile/card_line.h"
#include "printing/printer_screens.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

// The year takes only the last digit of the number, so the date stays five characters wide: card
// 12 gets 11/92 and a credit line of 1200.
std::string cardsFile(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    appendCardLine(out, CardRecord{"Card " + std::to_string(i), "4000-" + std::to_string(i),
                                   "11/9" + std::to_string(i % 10), "Box " + std::to_string(i),
                                   "Town, ST", "800-555-0100", 100.0f * static_cast<float>(i), 20});
  }
  return out;
}

std::string expectedPrintout(const std::string& name) {
  // Binary mode keeps the line ends and the form feed as stored, since the printout is compared
  // byte for byte.
  std::ifstream in(std::string(TALVERON_SOURCE_DIR) + "/tests/printouts/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A harness whose LPT1 is a file in the data directory.
struct PrinterHarness : Harness {
  PrinterHarness() { app.devices.printers[0] = path("lpt1.txt"); }
};

TEST(OpenReportChannel, ChoiceFrameTakesOnlySOrP) {
  Harness h;
  // ESCAPE, ENTER, x and 1 are all passed over, so the run is still waiting at the choice when the
  // keys end.
  h.terminal.type("\x1b\rx1");
  EXPECT_FALSE(h.run([](App& app) { openReport(app); }));
  EXPECT_TRUE(matchesScreen(h.screen(), "list-choice"));
}

TEST(OpenReportChannel, PrinterFrameAsksForTheNumber) {
  Harness h;
  h.terminal.type("p");
  h.run([](App& app) { openReport(app); });
  EXPECT_TRUE(matchesScreen(h.screen(), "list-printer-number"));
}

TEST(SelectPrinter, OnlyWholeNumbersOneToThreePass) {
  const struct {
    const char* typed;
    const char* device;
  } cases[] = {{"1", "LPT1:"}, {"3", "LPT3:"}, {"2.0", "LPT2:"}};
  for (const auto& c : cases) {
    Harness h;
    // Five wrong entries, the last of them empty, come before the good one. 2.0 passes as a whole
    // number and gives the same device name as 2 would.
    h.terminal.type("0\r4\r-1\r2.5\r\r" + std::string(c.typed) + "\r");
    std::string device;
    ASSERT_TRUE(h.run([&](App& app) { device = selectPrinter(app); })) << c.typed;
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(h.terminal.beeps(), 0);
    EXPECT_EQ(h.kit.screen().background(), kBlack);
  }
}

TEST(SelectPrinter, RedrawsTheFrameAfterAWrongNumber) {
  Harness h;
  h.terminal.type("4\r");
  h.run([](App& app) { selectPrinter(app); });
  EXPECT_TRUE(matchesScreen(h.screen(), "list-printer-number"));
}

TEST(AskPrinterReady, LeavesTheColoursYellowOnRed) {
  Harness h;
  h.terminal.type("\r");
  ASSERT_TRUE(h.run(askPrinterReady));
  EXPECT_EQ(h.kit.screen().foreground(), kYellow);
  EXPECT_EQ(h.kit.screen().background(), kRed);
  EXPECT_EQ(textAt(h.screen(), 12, 25, 31), "Turn on printer and press ENTER");
}

TEST(ListCards, TenCardsFitOnePage) {
  Harness h;
  h.writeFile("MDX.DAT", cardsFile(10));
  // S chooses the screen and ENTER answers the disk prompt. The run then stops at the closing
  // prompt, with no paging prompt before it.
  h.terminal.type("S\r");
  h.run(listCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "list-ten-cards"));
}

TEST(ListCards, ElevenCardsPageAfterTheTenth) {
  Harness h;
  h.writeFile("MDX.DAT", cardsFile(11));
  h.terminal.type("s\rx");  // other keys are dropped at the paging prompt
  h.run(listCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "list-paging-prompt"));
  Harness next;
  next.writeFile("MDX.DAT", cardsFile(11));
  // The second ENTER turns the page, so the eleventh card stands alone under a fresh heading.
  next.terminal.type("s\r\r");
  next.run(listCards);
  EXPECT_TRUE(matchesScreen(next.screen(), "list-eleventh-card"));
}

TEST(ListCards, EscapeAtThePagingPromptGoesBackAtOnce) {
  Harness h;
  h.writeFile("MDX.DAT", cardsFile(25));
  h.terminal.type("S\r\x1b");
  // The run completes with no key left, which shows that ESCAPE skips the closing prompt.
  ASSERT_TRUE(h.run(listCards));
  EXPECT_EQ(textAt(h.screen(), 22, 19, 46), " Press ENTER to continue - ESCAPE key to exit ");
}

TEST(ListCards, EmptyFileShowsOnlyTheEnd) {
  Harness h;
  h.writeFile("MDX.DAT", "");
  h.terminal.type("S\r");
  h.run(listCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "list-empty"));
}

TEST(ListCards, LongNamesAndLargeCreditLinesFollowTheTextRules) {
  Harness h;
  // Thirty letters from column 1 run past column 28, where the account starts, and thirty from
  // column 28 reach column 57, past the date's start at 53.
  h.writeFile("MDX.DAT", cardLine({std::string(30, 'N'), "A1", "E1", "", "", "", 123456, 0}) +
                             cardLine({"Short", std::string(30, 'a'), "E2", "", "", "", 1, 0}));
  h.terminal.type("S\r");
  h.run(listCards);
  EXPECT_TRUE(matchesScreen(h.screen(), "list-long-fields"));
}

TEST(ListCards, AtMostFiftyCards) {
  PrinterHarness h;
  h.writeFile("MDX.DAT", cardsFile(60));
  // After P and the number, the ENTERs answer the disk prompt, the printer prompt and the closing
  // prompt. None is left for paging, which a printed report does not do.
  h.terminal.type("P1\r\r\r\r");
  ASSERT_TRUE(h.run(listCards));
  const std::string printout = h.readFile("lpt1.txt");
  // The space after the number makes the search match the whole name in its padded column.
  EXPECT_NE(printout.find("Card 50 "), std::string::npos);
  EXPECT_EQ(printout.find("Card 51 "), std::string::npos);
}

TEST(ListCards, PrintedReportBytes) {
  PrinterHarness h;
  h.writeFile("MDX.DAT",
              cardsFile(3) + cardLine({std::string(30, 'L'), "9", "1/99", "", "", "", 1234567, 0}));
  h.terminal.type("P1\r\r\r\r");
  ASSERT_TRUE(h.run(listCards));
  EXPECT_EQ(h.readFile("lpt1.txt"), expectedPrintout("card-report.txt"));
  EXPECT_TRUE(matchesScreen(h.screen(), "list-printed"));
}

TEST(ListCards, PrinterFaultMidReportLosesAndDoublesNothing) {
  PrinterHarness h;
  h.writeFile("MDX.DAT",
              cardsFile(3) + cardLine({std::string(30, 'L'), "9", "1/99", "", "", "", 1234567, 0}));
  // The sixth line (the second card) fails twice, then goes through.
  h.os.failNext("write", EIO, 2, "lpt1", 5);
  h.terminal.type("P1\r\r");    // printer 1, the disk prompt
  h.terminal.type("\r\r\r\r");  // printer ready, two replies, the closing prompt
  ASSERT_TRUE(h.run(listCards));
  EXPECT_EQ(h.readFile("lpt1.txt"), expectedPrintout("card-report.txt"));
  // One message per failed try, each on its own row.
  EXPECT_EQ(textAt(h.screen(), 13, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_EQ(textAt(h.screen(), 14, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
}

TEST(ListCards, MissingDataFileAsksForAnotherName) {
  Harness h;
  h.writeFile("OTHER.DAT", cardsFile(1));
  h.terminal.type("S\r");
  // The first ENTER ends the new file name, the second answers the closing prompt.
  h.terminal.type(h.path("OTHER.DAT") + "\r\r");
  ASSERT_TRUE(h.run(listCards));
  EXPECT_EQ(textAt(h.screen(), 6, 1, 6), "Card 1");
}

}  // namespace
}  // namespace talveron
