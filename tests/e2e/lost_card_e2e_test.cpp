// Menu choice 5 on the real program: a letter printed to a printer file, and a call dialled on a
// serial port that is a pseudo-terminal held by the test.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/e2e_support.h"

namespace talveron::e2e {
namespace {

// Walks through the lost card dialog key by key: the owner's details, the telephone question, the
// dialler setup if that was a yes, the printer, then the questions for each card. answerOwner
// stops with the telephone question on the screen, since the tests part at that answer, and
// preparePrinter takes over later. Besides the screen, the tests judge the printer file, the bytes
// at the pseudo-terminal's master side or the exit code.
class LostCardE2e : public E2eTest {};

const std::string kCards =
    "\"Alpha\",\"111\",\"1/91\",\"Box 1\",\"One, ST 00001\",\"555-0001\",100,1\r\n"
    "\"Beta\",\"222\",\"2/92\",\"Box 2\",\"Two, ST 00002\",\"555-0002\",200,2\r\n"
    "\"Gamma\",\"333\",\"3/93\",\"Box 3\",\"Three, ST 00003\",\"555-0003\",300,3\r\n";

// Only the first of the five prompts is waited for; the telephone question at the end shows that
// the answers were taken. A failed ASSERT_TRUE returns from this helper alone, not from the
// calling test.
void answerOwner(TmuxSession& session) {
  ASSERT_TRUE(session.waitForText("Your name:", 8)) << session.picture();
  for (const char* field :
       {"Pat Holder", "12 Elm Street", "Springfield", "ST 00000", "May 1, 1991"}) {
    enter(session, field);
  }
  ASSERT_TRUE(session.waitForText("Do you want to telephone the companies (Y/N):", 19))
      << session.picture();
}

void preparePrinter(TmuxSession& session) {
  ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:", 12)) << session.picture();
  enter(session, "1");
  ASSERT_TRUE(session.waitForText("Turn on printer and press ENTER", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
}

TEST_F(LostCardE2e, LetterForOneOfThreeCards) {
  writeFile("MDX.DAT", kCards);
  TmuxSession session(dir(), {{"TALVERON_LPT1", (dir() / "lpt1.txt").string()}});
  reachMenu(session);
  session.type("5");
  answerOwner(session);
  enter(session, "N");
  preparePrinter(session);
  for (const char* name : {"Alpha", "Beta", "Gamma"}) {
    ASSERT_TRUE(session.waitForText(std::string("Name: ") + name, 5)) << session.picture();
    ASSERT_TRUE(session.waitForText("Report this record Y/N:", 21)) << session.picture();
    // The answer for a card is a single key without Enter. N goes on to the next card; Y, with no
    // call wanted, goes straight to the letter question.
    if (std::string(name) != "Beta") {
      session.type("N");
      continue;
    }
    session.type("Y");
    ASSERT_TRUE(session.waitForText("Print letter for this Record Y/N:", 21)) << session.picture();
    enter(session, "Y");
    ASSERT_TRUE(session.waitForText("Was card lost or distroyed:", 12)) << session.picture();
    enter(session, "stolen");
  }
  // No key is pressed between these two waits: after the last card the program returns to the menu
  // by itself, and the letter is read only then.
  ASSERT_TRUE(session.waitForText("End of file", 18)) << session.picture();
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  const std::string letter = readFile("lpt1.txt");
  EXPECT_EQ(letter.substr(0, 2), "\r\n");
  EXPECT_NE(letter.find("\r\n    Beta\r\n    Box 2\r\n    Two, ST 00002\r\n\r\n"
                        "    RE: Account # 222\r\n"),
            std::string::npos);
  EXPECT_NE(letter.find("\r\n    stolen on or about the above date.\r\n"), std::string::npos);
  // The name is 10 characters, CR LF 2, the form feed 1 and CR LF 2 again, 15 in all: the owner's
  // name and a page eject close the letter.
  EXPECT_EQ(letter.substr(letter.size() - 15), "Pat Holder\r\n\f\r\n");
  EXPECT_EQ(std::count(letter.begin(), letter.end(), '\n'), 31);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(LostCardE2e, DialsTheReportedCardOnTheModem) {
  writeFile("MDX.DAT", kCards);
  // The program opens the slave by its name as COM1, and what it sends comes out at the master.
  // The test keeps the slave open too, so the line does not hang up when the program closes its
  // own descriptor.
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TmuxSession session(dir(),
                      {{"TALVERON_LPT1", (dir() / "lpt1.txt").string()}, {"TALVERON_COM1", name}});
  reachMenu(session);
  session.type("5");
  answerOwner(session);
  enter(session, "y");
  ASSERT_TRUE(session.waitForText("AutoDialer Setup", 2)) << session.picture();
  // The t picks tone dialling, seen below as ATDT; the 1 picks the port, matching TALVERON_COM1.
  enter(session, "t");
  enter(session, "1");
  ASSERT_TRUE(session.waitForText("2- 1200 Buad", 13)) << session.picture();
  enter(session, "3");
  preparePrinter(session);
  ASSERT_TRUE(session.waitForText("Report this record Y/N:", 21)) << session.picture();
  session.type("N");  // Alpha
  ASSERT_TRUE(session.waitForText("Name: Beta", 5)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("Press ENTER to initiate call :", 21)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Dialing: Beta 555-0002", 17)) << session.picture();
  ASSERT_TRUE(session.waitForText("Press ENTER when call is finished", 21)) << session.picture();
  std::string sent;
  char buffer[256];
  struct pollfd fd {
    master, POLLIN, 0
  };
  while (poll(&fd, 1, 300) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    sent.append(buffer, static_cast<size_t>(n));
  }
  // In the Hayes command set ATDT dials by tone, the comma is a pause, and the semicolon returns
  // the modem to command mode after the number.
  EXPECT_EQ(sent, "ATDT,555-0002;\r");
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Print letter for this Record Y/N:", 21)) << session.picture();
  enter(session, "no");
  ASSERT_TRUE(session.waitForText("Name: Gamma", 5)) << session.picture();
  session.type("x");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0);
  close(master);
  close(slave);
}

TEST_F(LostCardE2e, MissingSerialPortEndsTheProgramWithAReport) {
  writeFile("MDX.DAT", kCards);
  TmuxSession session(dir(), {{"TALVERON_COM2", (dir() / "no-such-port").string()}});
  reachMenu(session);
  session.type("5");
  answerOwner(session);
  enter(session, "Y");
  ASSERT_TRUE(session.waitForText("AutoDialer Setup", 2)) << session.picture();
  enter(session, "T");
  enter(session, "2");
  enter(session, "1");
  ASSERT_TRUE(session.waitForText("Use Printer Number [ 1 - 3 ]:", 12)) << session.picture();
  enter(session, "1");
  // This Enter answers the prompt to turn on the printer, which is not waited for; the data disk
  // prompt shows that it was taken.
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter", 16)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Report this record Y/N:", 21)) << session.picture();
  session.type("Y");
  ASSERT_TRUE(session.waitForText("Press ENTER to initiate call :", 21)) << session.picture();
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 1);
  // The terminal is given back first; the report follows on the restored screen.
  EXPECT_TRUE(session.waitForText("cannot open")) << session.picture();
  EXPECT_TRUE(session.waitForText("No such file or dir")) << session.picture();
  // stty writes "-icanon" when line editing is off, so the leading space matches only when the
  // mode is on again.
  const std::string stty = session.sttyAfterExit();
  EXPECT_NE(stty.find(" icanon"), std::string::npos);
}

}  // namespace
}  // namespace talveron::e2e
