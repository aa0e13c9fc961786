// Menu choice 1 on the real program: the list on the screen, and the printed report on a printer
// mapped to a file and on one mapped to a command.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "tests/e2e/e2e_support.h"
#include "tests/support/terminal_reading.h"

namespace talveron::e2e {
namespace {

class ListCardsE2e : public E2eTest {};

const std::string kCards =
    "\"First Bank\",\"1234\",\"11/91\",\"P.O. Box 15\",\"Springfield ST 00000\","
    "\"800-555-0100\",1500,20\r\n"
    "\"Store Card\",\"NA\",\"NA\",\"NA\",\"NA\",\"NA\",0,0\r\n";

const std::string kReport =
    "                             Credit cards on file\r\n"
    "\r\n"
    "Name                       Account #          Expiration date        Credit Line\r\n"
    "----                       ---------          ---------------        -----------\r\n"
    "First Bank                 1234                     11/91              $ 1500.00\r\n"
    "Store Card                 NA                       NA                 $    0.00\r\n"
    "\r\n"
    "                                 End of file.\r\n"
    "\f\r\n";

void printOn(TmuxSession& session, const std::string& printer) {
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12)) << session.picture();
  session.type("p");
  ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:", 12)) << session.picture();
  enter(session, printer);
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Turn on printer and press ENTER", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
  EXPECT_TRUE(session.waitForText("Please wait......Printing", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
}

TEST_F(ListCardsE2e, OnTheScreenOnAFileAndThroughACommand) {
  writeFile("MDX.DAT", kCards);
  TmuxSession session(dir(), {{"TALVERON_LPT1", (dir() / "lpt1.txt").string()},
                              {"TALVERON_LPT2", "|cat > " + (dir() / "piped.txt").string()}});
  reachMenu(session);

  startListing(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
  const auto rows = session.rows();
  EXPECT_EQ(glyphsAt(rows, 2, 30, 20), "Credit Cards on File");
  EXPECT_EQ(glyphsAt(rows, 6, 1, 80),
            "First Bank                 1234                     11/91              $ 1500.00");
  EXPECT_EQ(glyphsAt(rows, 9, 34, 12), "End of file.");
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  printOn(session, "1");
  EXPECT_EQ(readFile("lpt1.txt"), kReport);
  printOn(session, "2");
  EXPECT_EQ(readFile("piped.txt"), kReport);

  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

// A printer that takes nothing (a terminal device whose output is stopped, as by XOFF): the
// program waits on it, and a termination signal still ends that wait.
TEST_F(ListCardsE2e, ASignalEndsAWaitOnAPrinterThatTakesNothing) {
  writeFile("MDX.DAT", kCards);
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  TmuxSession session(dir(), {{"TALVERON_LPT1", name}});
  reachMenu(session);
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter", 12)) << session.picture();
  session.type("p");
  ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:", 12)) << session.picture();
  enter(session, "1");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Turn on printer and press ENTER", 12)) << session.picture();
  session.press("Enter");
  // Whether the signal comes before the printout meets the stopped device or while it waits
  // there, the program ends.
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM) << session.picture();
  ::close(slave);
  ::close(master);
}

// A serial printer, here a pseudo-terminal with its output processing on: the report arrives
// byte for byte (no CR LF turned into CR CR LF), and the line keeps its own modes.
TEST_F(ListCardsE2e, APrinterOnATerminalDeviceGetsTheBytesUnchanged) {
  writeFile("MDX.DAT", kCards);
  int master = -1;
  int slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  before.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  TmuxSession session(dir(), {{"TALVERON_LPT3", name}});
  reachMenu(session);
  printOn(session, "3");
  std::string received;
  talveron::testing::readTerminalUntil(
      master, received, [](const std::string& seen) { return seen.size() >= kReport.size(); });
  EXPECT_EQ(received, kReport);
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace talveron::e2e
