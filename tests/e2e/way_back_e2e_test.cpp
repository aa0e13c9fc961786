// The ways out a person expects: ESCAPE back from a device-error message, with the reason shown
// while the reply is typed, and Ctrl+C at a one-key prompt.
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tmux_session.h"

namespace talveron::e2e {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WayBackE2e : public E2eTest {};

constexpr char kWayBack[] = "ESCAPE: back to menu.";

// The work directory starts without a data file, so the listing stops at the question for a file
// name. The reason and the way back must stand together on row 25.
TEST_F(WayBackE2e, ListingBeforeAnyCardIsAddedGoesBackWithEscapeAndCreatesNothing) {
  TmuxSession session(dir());
  reachMenu(session);
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter")) << session.picture();
  session.type("S");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter")) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("FILE NOT FOUND. NEW FILE NAME? ")) << session.picture();
  EXPECT_TRUE(session.waitForText(std::string("No such file or directory. ") + kWayBack, 25))
      << session.picture();
  session.press("Escape");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  // Nothing but the test harness's own dot files.
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    // The session is still running here, so its own files are present; their names all begin with
    // a dot.
    EXPECT_EQ(entry.path().filename().string()[0], '.') << entry.path();
  }
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(WayBackE2e, AMissingPrinterSaysWhyAndEscapeGoesBack) {
  // One card to list, so that the run gets past the data file and reaches the printer.
  writeFile("MDX.DAT", "\"A\",\"1\",\"1/91\",\"a\",\"c\",\"p\",1,2\r\n");
  // Two kinds of mapping: a device path that does not exist, and a command after a bar that cannot
  // be found. Each must show its own reason.
  const struct {
    const char* mapping;
    const char* reason;
  } printers[] = {
      {"/dev/talveron-no-such-printer", "No such file or directory."},
      {"|talveron-no-such-command", "talveron-no-such-command: not found"},
  };
  for (const auto& printer : printers) {
    // The environment is fixed when the program starts, so each mapping needs a new session; the
    // old server is killed at the end of each turn.
    TmuxSession session(dir(), {{"TALVERON_LPT1", printer.mapping}});
    reachMenu(session);
    session.type("1");
    ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter")) << session.picture();
    session.type("P");
    ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:")) << session.picture();
    enter(session, "1");
    ASSERT_TRUE(session.waitForText("Insert data disk - press enter")) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("Turn on printer and press ENTER")) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("DEVICE NOT READY. FIX AND PRESS ENTER.")) << session.picture();
    EXPECT_TRUE(session.waitForText(printer.reason, 25)) << printer.mapping << session.picture();
    EXPECT_TRUE(session.waitForText(kWayBack, 25)) << session.picture();
    session.press("Escape");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
    session.type("8");
    EXPECT_EQ(session.waitForExit(), 0);
  }
  // After both failed printings the data file must still hold the same bytes.
  EXPECT_EQ(readFile("MDX.DAT"), "\"A\",\"1\",\"1/91\",\"a\",\"c\",\"p\",1,2\r\n");
}

TEST_F(WayBackE2e, CtrlCAtTheMenuEndsWithBreakAndStatus130) {
  TmuxSession session(dir());
  reachMenu(session);
  session.press("C-c");
  // 130 is 128 + 2, the shell convention for an end by SIGINT.
  EXPECT_EQ(session.waitForExit(), 130) << session.picture();
  // The settings are read from the pane after the program has gone, so a mode it left changed
  // would still show.
  EXPECT_TRUE(terminalRestored(session.sttyAfterExit()));
}

}  // namespace
}  // namespace talveron::e2e
