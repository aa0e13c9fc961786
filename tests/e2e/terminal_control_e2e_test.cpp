// The program as other terminal programs behave: Ctrl+Z suspends it and fg brings it back as it
// was, it runs with its standard input and output redirected, it refuses a terminal it cannot
// use and a missing one with one line, and nothing acts behind the notice of a small window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tmux_session.h"

namespace talveron::e2e {
namespace {

class TerminalControlE2e : public E2eTest {};

TEST_F(TerminalControlE2e, CtrlZSuspendsAndFgRepaintsTheScreenExactly) {
  TmuxSession session(dir(), {}, {.shell = true});
  ASSERT_TRUE(session.waitForText("$ ", 1)) << session.picture();
  // (tmux takes a ";" as the end of its command: each shell command goes on its own line.)
  enter(session, "stty -g > .before");
  enter(session, TALVERON_BINARY);
  reachMenu(session);
  const auto menu = session.rows();
  session.press("C-z");
  ASSERT_TRUE(session.waitForText("Stopped")) << session.picture();
  enter(session, "stty -g > .stopped");
  enter(session, "fg");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_EQ(session.rows(), menu) << session.picture();
  session.type("8");
  enter(session, "echo rc=$?");
  ASSERT_TRUE(session.waitForText("rc=0")) << session.picture();
  // The shell says when the file is written (the line typed shows "saved=$?", not its value).
  enter(session, "stty -g > .after && echo saved=$?");
  ASSERT_TRUE(session.waitForText("saved=0")) << session.picture();
  EXPECT_EQ(readFile(".stopped"), readFile(".before"));
  EXPECT_EQ(readFile(".after"), readFile(".before"));
}

// The hardware cursor stands at the answer of a one-key question (screen readers follow it),
// and is back there after Ctrl+Z and fg.
TEST_F(TerminalControlE2e, TheCursorWaitsAtTheAnswerOfAQuestionAlsoAfterFg) {
  writeFile("MDX.DAT", "\"Beta\",\"1\",\"1/91\",\"a\",\"c\",\"p\",1,2\r\n");
  TmuxSession session(dir(), {}, {.shell = true});
  ASSERT_TRUE(session.waitForText("$ ", 1)) << session.picture();
  enter(session, TALVERON_BINARY);
  reachMenu(session);
  session.type("2");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Beta");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  EXPECT_TRUE(session.waitForCursor(21, 53))
      << session.cursor().first << "," << session.cursor().second;
  session.press("C-z");
  ASSERT_TRUE(session.waitForText("Stopped")) << session.picture();
  enter(session, "fg");
  ASSERT_TRUE(session.waitForText("Is this the record Y/N:", 21)) << session.picture();
  EXPECT_TRUE(session.waitForCursor(21, 53))
      << session.cursor().first << "," << session.cursor().second;
  session.type("Y");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  EXPECT_TRUE(session.waitForCursor(24, 1))
      << session.cursor().first << "," << session.cursor().second;
  session.type("8");
  enter(session, "echo rc=$?");
  EXPECT_TRUE(session.waitForText("rc=0")) << session.picture();
}

TEST_F(TerminalControlE2e, RedirectedInputAndOutputDoNotMatter) {
  TmuxSession session(dir(), {}, {.redirections = "</dev/null >.log"});
  reachMenu(session);
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
  EXPECT_EQ(readFile(".log"), "");
}

TEST_F(TerminalControlE2e, ATerminalItCannotUseIsOneLineAndStatusOne) {
  const struct {
    const char* command;
    const char* says;
  } cases[] = {
      {"TERM=dumb script -qec '%s' /dev/null </dev/null", "cannot move the cursor (TERM=dumb)"},
      {"setsid -w %s </dev/null", "no terminal to run in"},
  };
  for (const auto& c : cases) {
    char command[1024];
    std::snprintf(command, sizeof command, c.command, TALVERON_BINARY);
    const std::string run =
        "cd " + dir().string() + " && " + command + " >.out 2>.err; echo $? >.rc";
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(readFile(".rc"), "1\n") << c.command;
    const std::string err = readFile(".err") + readFile(".out");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(TerminalControlE2e, KeysTypedBehindTheSmallWindowNoticeDoNothing) {
  TmuxSession session(dir());
  reachMenu(session);
  session.resize(79, 25);
  ASSERT_TRUE(session.waitForText("Please make the window")) << session.picture();
  // The notice fills the window in one colour, not word by word on the terminal's own.
  const auto cells = session.cells();
  int other = 0;
  for (const auto& row : cells) {
    for (size_t column = 0; column < 79 && column < row.size(); ++column) {
      if (row[column].background != cells[0][0].background) ++other;
    }
  }
  EXPECT_EQ(other, 0) << session.picture();
  EXPECT_NE(cells[0][0].background, 0);
  // Each key is dropped with the bell before the next is typed, so none is left to be read once
  // the window is large enough.
  for (const char* key : {"3", "B", "e", "h", "i", "n", "d", "Enter"}) {
    const int bells = session.bells();
    session.press(key);
    ASSERT_TRUE(session.waitForBellsAfter(bells)) << key << session.picture();
  }
  session.resize(80, 25);
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("8");
  EXPECT_EQ(session.waitForExit(), 0) << session.picture();
  EXPECT_FALSE(std::filesystem::exists(dir() / "MDX.DAT"));
}

}  // namespace
}  // namespace talveron::e2e
