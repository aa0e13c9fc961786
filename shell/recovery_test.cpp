/*
 * Checks what the user sees and what the caller gets back when a file, disk or device step fails.
 * Some tests call ScreenRecovery::meet directly, others go through MenuChoice::run, which repeats
 * the step after a reply. Keys are scripted beforehand: with Enter at its end a script lets meet
 * finish, while one that runs dry stops it with ScriptExhausted in the middle of a reply, the hint
 * row still laid over the screen for the test to look at. Harness::run reports these two outcomes
 * as true and false.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "screen/program_exit.h"
#include "shell/screen_recovery.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_terminal.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::rowText;
using testing::textAt;

// The later members are built from ones declared above them, so the order of declaration must
// stay. Failures met through `choice` or `failures` end up on the one `kit`, whose screen the
// tests read.
class RecoveryTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  ScreenRecovery failures{kit};
  Recovery recovery{failures};
  Os os;
  MenuChoice choice{os, recovery};
};

TEST_F(RecoveryTest, RetriesAFailingStepAndShowsEachMessageOnTheNextRow) {
  kit.setColors(kYellow, kRed);
  kit.moveCursor(15, 1);
  // One Enter for each of the two failures; the third attempt succeeds and needs no key.
  terminal.type("\r\r");
  int attempts = 0;
  const int result = choice.run("MDX.DAT", [&](const std::string&) {
    if (++attempts <= 2) throw systemFailure(DeviceKind::kFile, "write", "MDX.DAT", ENOSPC);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(textAt(kit.screen(), 15, 1, 36), "DISK FULL. REPLACE AND PRESS ENTER. ");
  EXPECT_EQ(textAt(kit.screen(), 16, 1, 36), "DISK FULL. REPLACE AND PRESS ENTER. ");
  EXPECT_EQ(kit.screen().cell(15, 1).background, kRed);  // in the current colours
  // The messages stand on rows 15 and 16, and the line end of the second reply leaves the cursor
  // on 17.
  EXPECT_EQ(kit.screen().row(), 17);
}

TEST_F(RecoveryTest, MessagesForEveryHandledCode) {
  const struct {
    int code;
    const char* shown;
  } cases[] = {
      {24, "DEVICE NOT READY. FIX AND PRESS ENTER."},
      {25, "DEVICE NOT READY. FIX AND PRESS ENTER."},
      {27, "DEVICE NOT READY. FIX AND PRESS ENTER."},
      {53, "FILE NOT FOUND. NEW FILE NAME? "},
      {57, "BAD DISK. REPLACE AND PRESS ENTER."},
      {61, "DISK FULL. REPLACE AND PRESS ENTER."},
      {64, "BAD FILE NAME. NEW FILE NAME? "},
      {67, "DISK FULL. REPLACE AND PRESS ENTER."},
      {70, "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER."},
      {71, "DISK NOT READY. FIX AND PRESS ENTER."},
  };
  for (const auto& c : cases) {
    kit.moveCursor(1, 1);
    // Enter alone is enough for codes 53 and 64 too: an empty reply is no new name, so meet
    // returns nullopt.
    terminal.type("\r");
    failures.meet(DeviceError{c.code, "open", "x", 0, ""}, "", Stage::kWorking);
    const std::string shown = c.shown;
    EXPECT_EQ(textAt(kit.screen(), 1, 1, static_cast<int>(shown.size())), shown) << c.code;
  }
}

TEST_F(RecoveryTest, TheBottomRowSaysWhyWhileTheReplyIsTypedAndIsPutBackAfter) {
  kit.use(Role::kNormal);
  kit.moveCursor(25, 1);
  kit.writeText("the row under the viewport");
  kit.moveCursor(10, 1);
  // A copy, so what is laid over the row later does not change it.
  const ScreenModel before = kit.screen();
  // Stop the run while the reply is being typed, to look at the screen then.
  terminal.type("x");
  // No Enter follows the x, so the script runs dry inside readReply and the exception leaves meet
  // before it reaches liftOverRow.
  EXPECT_THROW(failures.meet(systemFailure(DeviceKind::kFile, "write", "MDX.DAT", ENOSPC), "",
                             Stage::kWorking),
               ScriptExhausted);
  // The hint is 47 characters long; 33 blanks fill the row to column 80.
  EXPECT_EQ(textAt(kit.screen(), 25, 1, 80),
            std::string(" No space left on device. ESCAPE: back to menu.").append(33, ' '));
  EXPECT_EQ(kit.screen().cell(25, 1).foreground, kWhite);
  EXPECT_EQ(kit.screen().cell(25, 80).background, kBlue);

  // Once the reply ends, the row is as it was and the rest as the message leaves it.
  Harness fresh;
  // The first kit was stopped in the middle of a reply, so the finished reply is tried on a new
  // one set up the same way.
  fresh.kit.use(Role::kNormal);
  fresh.kit.moveCursor(25, 1);
  fresh.kit.writeText("the row under the viewport");
  fresh.kit.moveCursor(10, 1);
  fresh.terminal.type("\r");
  fresh.failures.meet(systemFailure(DeviceKind::kFile, "write", "MDX.DAT", ENOSPC), "",
                      Stage::kWorking);
  for (int column = 1; column <= kColumns; ++column) {
    EXPECT_EQ(fresh.screen().cell(25, column), before.cell(25, column)) << column;
  }
  EXPECT_EQ(textAt(fresh.screen(), 10, 1, 35), "DISK FULL. REPLACE AND PRESS ENTER.");
}

TEST(HintRow, TheReasonIsShownWholeBesideTheWayBackAndOnlyAReasonTooLongIsCut) {
  const std::string longest = std::string(56, 'r') + ".";  // the room beside the way back
  const struct {
    std::string reason;
    std::string shown;
  } cases[] = {
      {"lp: Error - The printer or class does not exist.",
       " lp: Error - The printer or class does not exist. ESCAPE: back to menu."},
      {"lp: Unable to connect to server: Connection refused",
       " lp: Unable to connect to server: Connection refused. ESCAPE: back to menu."},
      {longest, " " + longest + " ESCAPE: back to menu."},
      {std::string(56, 'r'), " " + longest + " ESCAPE: back to menu."},
      {std::string(60, 'r'), " " + std::string(57, 'r') + " ESCAPE: back to menu."},
  };
  // The way back takes 22 columns and the leading blank one, which leaves 57 of the 80 for the
  // reason. 56 letters gain a full stop and just fit; 60 letters become 61 characters with the
  // stop and are cut to 57, losing it.
  for (const auto& c : cases) {
    const std::string hint = hintFor(DeviceError{kDeviceFault, "print", "LPT1:", 0, c.reason});
    EXPECT_EQ(hint, c.shown);
    EXPECT_LE(hint.size(), static_cast<size_t>(kColumns));
  }
}

TEST(HintRow, ALongReasonWhileTheReplyIsTyped) {
  Harness h;
  h.kit.moveCursor(12, 1);
  h.kit.writeLine("Please wait......Printing");
  h.terminal.type("x");
  EXPECT_FALSE(h.run([&](App&) {
    h.failures.meet(DeviceError{kDeviceFault, "print", "LPT1:", 0,
                                "lp: Unable to connect to server: Connection refused"},
                    "", Stage::kWorking);
  }));
  EXPECT_TRUE(testing::matchesScreen(h.screen(), "hint-long-reason"));
}

// Where the text reaches row 25, the message on the bottom row has its hint on the row above;
// the reply's line end scrolls the screen, and the hint must not scroll up with it.
TEST(HintRow, OnTheRowAboveTheMessageItNeverScrollsIntoTheScreen) {
  Harness h;
  // With every row in the viewport, a line end on row 25 scrolls the whole screen, and the
  // numbered lines make any shift visible.
  h.kit.screen().setViewport(1, kRows);
  for (int row = 1; row <= kRows; ++row) {
    h.kit.moveCursor(row, 1);
    h.kit.writeText("line " + std::to_string(row));
  }
  // On the last row the message takes the hint's usual place, so meet picks row 24 for the hint.
  h.kit.moveCursor(kRows, 1);
  h.terminal.type("\r");
  EXPECT_TRUE(h.run([&](App&) {
    h.failures.meet(systemFailure(DeviceKind::kPrinter, "open", "LPT1:", ENOENT), "",
                    Stage::kWorking);
  }));
  EXPECT_TRUE(testing::matchesScreen(h.screen(), "hint-row-25-after-reply"));
}

TEST_F(RecoveryTest, AMessageOnTheBottomRowHasItsHintOnTheRowAbove) {
  kit.moveCursor(25, 1);
  terminal.type("x");
  // The error carries no system error number and no reason text, so the words in the hint come
  // from its code.
  EXPECT_THROW(
      failures.meet(DeviceError{kDeviceTimeout, "open", "LPT1:", 0, ""}, "", Stage::kWorking),
      ScriptExhausted);
  EXPECT_EQ(textAt(kit.screen(), 24, 1, 27), " the device did not answer.");
  EXPECT_EQ(textAt(kit.screen(), 25, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
}

TEST_F(RecoveryTest, EscapeOnAnEmptyReplyGoesBackAndAskesFirstWhenCardsWouldBeLost) {
  const DeviceError full = systemFailure(DeviceKind::kFile, "write", "MDX.DAT", ENOSPC);
  kit.moveCursor(5, 1);
  terminal.type("ab\x1b\x1b");  // ESCAPE erases a typed reply first; on the empty one it goes back
  // Nothing is at stake here, so confirmGoingBack returns true without asking.
  EXPECT_THROW(failures.meet(full, "", Stage::kWorking), OperationAbandoned);

  // Y or y goes back at once, without Enter. With n or a blank the hint is laid again and a new
  // reply is read, which the \r ends, so meet returns normally. A hex escape swallows hex digits
  // that follow it: an answer such as A straight after \x1b would need a split string.
  const struct {
    const char* keys;
    bool goesBack;
  } answers[] = {{"\x1bY", true}, {"\x1by", true}, {"\x1bn\r", false}, {"\x1b \r", false}};
  for (const auto& c : answers) {
    Harness h;
    h.kit.moveCursor(5, 1);
    h.terminal.type(c.keys);
    bool wentBack = false;
    try {
      h.failures.meet(full, "the cards typed", Stage::kWorking);
    } catch (const OperationAbandoned&) {
      wentBack = true;
    }
    EXPECT_EQ(wentBack, c.goesBack) << c.keys;
    EXPECT_EQ(h.terminal.keysLeft(), 0u) << c.keys;
    // The bottom row is put back on both ways out, also before OperationAbandoned is thrown.
    EXPECT_EQ(rowText(h.screen(), 25), std::string(80, ' ')) << c.keys;
  }
  Harness asking;
  // The script ends at the Y/N question, which leaves it on the screen.
  asking.terminal.type("\x1b");
  EXPECT_THROW(asking.failures.meet(full, "the cards typed", Stage::kWorking), ScriptExhausted);
  EXPECT_EQ(textAt(asking.screen(), 25, 1, 60),
            " Going back loses the cards typed. Go back anyway (Y/N)?    ");
}

TEST_F(RecoveryTest, CtrlCEndsTheProgramAtAnyKeyWait) {
  terminal.addKeys({keys::kCtrlC});
  kit.moveCursor(3, 7);
  try {
    kit.waitKey();
    ADD_FAILURE() << "the key came back";
  } catch (const ProgramExit& exit) {
    // 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
    EXPECT_EQ(exit.status, 130);
  }
  EXPECT_EQ(textAt(kit.screen(), 3, 7, 7), "*Break*");
}

TEST_F(RecoveryTest, UnknownCodeEndsTheProgramWithAReport) {
  try {
    // The same ENOENT on a file or a printer gets a message and a reply; on a modem it has no
    // recovery message, so meet throws FatalError before it reads a key.
    choice.run("/dev/ttyS9", [](const std::string& name) -> int {
      throw systemFailure(DeviceKind::kModem, "open", name, ENOENT);
    });
    FAIL() << "the recovery returned";
  } catch (const FatalError& fatal) {
    EXPECT_NE(fatal.report.find("/dev/ttyS9"), std::string::npos);
    EXPECT_NE(fatal.report.find("No such file or directory"), std::string::npos);
  }
}

TEST_F(RecoveryTest, ReplyToANewFileNameNamesTheFileForThatStepOnly) {
  // The first reply is empty, so the step runs again with the name it had. The second is a DOS
  // path, which hostPath turns into OTHER.DAT, and the third attempt goes through with that.
  terminal.type("\rC:\\OTHER.DAT\r");
  std::vector<std::string> tried;
  choice.run("cards/MDX.DAT", [&](const std::string& name) {
    tried.push_back(name);
    if (name != "OTHER.DAT") throw systemFailure(DeviceKind::kFile, "open", name, ENOENT);
  });
  EXPECT_EQ(tried, (std::vector<std::string>{"cards/MDX.DAT", "cards/MDX.DAT", "OTHER.DAT"}));
}

}  // namespace
}  // namespace talveron
