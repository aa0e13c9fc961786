// The real program in tmux: the title, the data path, the menu and the ways out.
#include <csignal>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tmux_session.h"

namespace talveron::e2e {
namespace {

// Adds nothing to E2eTest: a test that needs a card file writes its own, and the others work at
// the menu without one.
class ShellE2e : public E2eTest {};

TEST_F(ShellE2e, TitleMenuAndExit) {
  TmuxSession session(dir());
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  std::vector<std::string> rows = session.rows();
  // The corners of the title's frame: columns 12 to 67, rows 5 to 19.
  EXPECT_EQ(glyphsAt(rows, 5, 12, 3), "╔══");
  EXPECT_EQ(glyphsAt(rows, 5, 66, 2), "═╗");
  EXPECT_EQ(glyphsAt(rows, 11, 35, 10), " TALVERON ");
  EXPECT_EQ(glyphsAt(rows, 19, 12, 1), "╚");
  auto cells = session.cells();
  // cells counts from 0 and glyphsAt from 1, so cells[10][35] is row 11, column 36: the "T" after
  // the leading space of " TALVERON ".
  EXPECT_EQ(cells[10][35].foreground, 14);
  EXPECT_EQ(cells[10][35].background, 4);
  EXPECT_EQ(cells[0][0].background, 4);  // the title screen is red all over

  // Only the space bar leaves the title; these three keys must change nothing.
  session.press("Enter");
  session.press("Escape");
  session.type("x");
  // The title is already on the screen, so waitForText could succeed before the program has read
  // the keys. The pause gives a wrong reaction time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();

  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  session.type("A:");
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  rows = session.rows();
  EXPECT_EQ(glyphsAt(rows, 1, 12, 1), "╔");
  EXPECT_EQ(glyphsAt(rows, 5, 24, 28), "1 - Display Credit Card List");
  EXPECT_EQ(glyphsAt(rows, 21, 30, 23), "Enter selection number:");
  cells = session.cells();
  EXPECT_EQ(cells[4][23].foreground, 14);
  EXPECT_EQ(cells[4][23].background, 4);
  // Column 6 lies left of the menu's frame, which starts at column 12, and stays black.
  EXPECT_EQ(cells[4][5].background, 0);

  // 9 is no menu choice and must be ignored, so that the 8 after it still reaches the menu and
  // quits.
  session.type("9");
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
}

// --data answers the data path question: the title shows, the question is not asked, and the
// menu works on that path; a directory may leave out its closing "/", and a path that is wrong
// meets the message a typed one meets when a choice first opens the file.
TEST_F(ShellE2e, DataOnTheCommandLineAnswersTheDataPathQuestion) {
  // Written out as stored: text fields in quotes, numbers bare, CR LF at the end.
  const std::string card =
      "\"First Bank\",\"1234\",\"11/91\",\"Box 1\",\"Town\",\"555\",1500,20\r\n";
  // Both spellings exist because names differ by case here: the first two arguments name "cards",
  // the third "CARDS".
  for (const char* directory : {"cards", "CARDS"}) {
    std::filesystem::create_directory(dir() / directory);
    writeFile(std::string(directory) + "/MDX.DAT", card);
  }
  // The single quotes keep the shell from taking the backslash, so the program receives C:\CARDS
  // and has to find the directory without a drive.
  for (const std::string arguments : {"--data cards", "--data=cards/", "--data 'C:\\CARDS'"}) {
    SCOPED_TRACE(arguments);
    TmuxSession session(dir(), {}, {.arguments = arguments});
    ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
    session.press("Space");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    startListing(session);
    ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
    // The name column is padded: the 10 characters of "First Bank" and 4 spaces make 14.
    EXPECT_EQ(glyphsAt(session.rows(), 6, 1, 14), "First Bank    ");
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    session.type("8");
    EXPECT_EQ(session.waitForExit(), 0) << session.picture();
  }

  TmuxSession wrong(dir(), {}, {.arguments = "--data missing/"});
  ASSERT_TRUE(wrong.waitForText("Press SpaceBar to continue", 22)) << wrong.picture();
  wrong.press("Space");
  ASSERT_TRUE(wrong.waitForText("*** MENU ***", 3)) << wrong.picture();
  startListing(wrong);
  ASSERT_TRUE(wrong.waitForText("FILE NOT FOUND. NEW FILE NAME? ")) << wrong.picture();
  wrong.press("Escape");
  ASSERT_TRUE(wrong.waitForText("*** MENU ***", 3)) << wrong.picture();
  wrong.type("8");
  EXPECT_EQ(wrong.waitForExit(), 0) << wrong.picture();
  // Neither the start nor the failed opening may create the directory that was named.
  EXPECT_FALSE(std::filesystem::exists(dir() / "missing"));
}

TEST_F(ShellE2e, TerminationSignalRestoresTheTerminal) {
  // Each signal ends its program, so each gets a session of its own.
  for (const int signal : {SIGTERM, SIGHUP}) {
    TmuxSession session(dir());
    reachMenu(session);
    session.signal(signal);
    // The shell's convention for a death by signal: 15 for SIGTERM gives 143, 1 for SIGHUP gives
    // 129.
    EXPECT_EQ(session.waitForExit(), 128 + signal);
    EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
  }
}

TEST_F(ShellE2e, CtrlCInAnEntryEndsWithStatus130) {
  TmuxSession session(dir());
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  session.type("A:");
  // Pressed with the path typed but not entered, so the interrupt has to work inside the entry
  // field. 130 is 128 plus 2, the number of SIGINT.
  session.press("C-c");
  EXPECT_EQ(session.waitForExit(), 130) << session.picture();
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
}

TEST_F(ShellE2e, EightColourTerminalStillShowsTheMenu) {
  // This terminal type has eight colours and no bright ones of its own, yet the cell must read the
  // same 14 on 4 as in TitleMenuAndExit.
  TmuxSession session(dir(), {{"TERM", "screen"}});
  reachMenu(session);
  const auto cells = session.cells();
  EXPECT_EQ(cells[4][23].foreground, 14);  // bright yellow through bold
  EXPECT_EQ(cells[4][23].background, 4);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace talveron::e2e
