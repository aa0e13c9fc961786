#include "lostcard/report_letter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;

const CardRecord kCard{"First Bank",           "4000-1234",    "11/91", "P.O. Box 15",
                       "Springfield ST 00000", "800-555-0100", 1500,    20};
const OwnerDetails kOwner{"Pat Holder", "12 Elm Street", "Springfield", "ST 00000", "May 1, 1991"};

struct LetterHarness : Harness {
  // The printers are indexed from 0, so entry 1 is "LPT2:".
  LetterHarness() { app.devices.printers[1] = path("lpt2.txt"); }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string text = readFile("lpt2.txt");
    // Relies on the text ending in CR LF, as each channel line does; the line ends are cut off and
    // no empty last entry is added.
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      out.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
};

std::string expectedLetter() {
  // Binary mode keeps the CR LF pairs as stored, since the comparison is on exact bytes.
  std::ifstream in(std::string(TALVERON_SOURCE_DIR) + "/tests/printouts/letter.txt",
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ReportLetter, ThirtyOneLinesExactly) {
  LetterHarness h;
  printReportLetter(h.app, "LPT2:", kCard, kOwner, "lost");
  EXPECT_EQ(h.readFile("lpt2.txt"), expectedLetter());
  EXPECT_EQ(h.lines().size(), 31u);
}

TEST(ReportLetter, PlacementEdges) {
  LetterHarness h;
  // A city of 11 characters and a state and zip of 8; no street and no name.
  const OwnerDetails owner{"", "", "Springfield", "ST 12345", "May 1, 1991"};
  printReportLetter(h.app, "LPT2:", kCard, owner, "");
  const std::vector<std::string> lines = h.lines();
  // The three pieces make 11 + 1 + 8 = 20 characters, so the text starts in column 75 - 20 = 55,
  // after 54 blanks.
  EXPECT_EQ(lines[2], std::string(54, ' ') + "Springfield ST 12345");  // columns 55 to 74
  EXPECT_EQ(lines[1], std::string(74, ' '));                           // an empty street
  EXPECT_EQ(lines[29], std::string(74, ' '));                          // an empty name
  // With no loss text, four blanks of padding and the blank that opens the fixed words make five.
  EXPECT_EQ(lines[13], "     on or about the above date.");            // "on" in column 6
  EXPECT_EQ(lines[26], std::string(58, ' ') + "Sincerely yours,");
  EXPECT_EQ(lines[30], "\f");
}

TEST(ReportLetter, LongTextsRunOnByTheChannelRules) {
  LetterHarness h;
  OwnerDetails owner = kOwner;
  owner.ownerStreet = std::string(76, 's');
  printReportLetter(h.app, "LPT2:", kCard, owner, std::string(60, 'd'));
  const std::vector<std::string> lines = h.lines();
  // 75 - 76 gives -1, which is raised to column 1.
  EXPECT_EQ(lines[1], std::string(76, 's'));  // 74 characters or more start in column 1
  // The loss text fills line 14; the fixed words do not fit after it and start a new line.
  EXPECT_EQ(lines[13], "    " + std::string(60, 'd'));
  // The loss text ends in column 64, and 28 more characters would pass column 80. The leading
  // blank of the fixed words is kept on the new line.
  EXPECT_EQ(lines[14], " on or about the above date.");
}

TEST(ReportLetter, TwoLettersEachEndWithTheirOwnFormFeed) {
  LetterHarness h;
  printReportLetter(h.app, "LPT2:", kCard, kOwner, "lost");
  printReportLetter(h.app, "LPT2:", kCard, kOwner, "lost");
  // A printer file is appended to, so the second letter follows the first.
  EXPECT_EQ(h.readFile("lpt2.txt"), expectedLetter() + expectedLetter());
}

TEST(ReportLetter, PrinterFaultsAreRetriedAndTheLetterComesOutWhole) {
  LetterHarness h;
  h.kit.moveCursor(15, 1);
  h.os.failNext("open", EACCES, 1, "lpt2");
  h.os.failNext("write", ENOSPC, 1, "lpt2", 10);
  // One ENTER for each fault, the failed open and the failed write; their messages appear on rows
  // 15 and 16.
  h.terminal.type("\r\r");
  printReportLetter(h.app, "LPT2:", kCard, kOwner, "lost");
  EXPECT_EQ(h.readFile("lpt2.txt"), expectedLetter());
  EXPECT_EQ(testing::textAt(h.screen(), 15, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_EQ(testing::textAt(h.screen(), 16, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
}

}  // namespace
}  // namespace talveron
