/*
 * Prints through PrinterChannel to a file, a pseudo-terminal, a shell command and devices that
 * fail, and compares the exact bytes that arrive. Failures are injected or come from the target
 * itself, and the ENTER keys typed ahead answer the "DEVICE NOT READY" messages, one key for each
 * retry. The cursor is placed first where a test needs to know the row of the message.
 */
#include "printing/printer_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "printing/report_channel.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/terminal_reading.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::textAt;

// Prints two lines and the form-feed line to a printer mapped to `target`.
void printSample(Harness& h, const std::string& target) {
  // Columns count from 1, so padding to column 5 writes the four spaces that kSample starts with.
  auto printer = PrinterChannel::open(h.app.choice(), target);
  padTo(*printer, 5);
  writeLine(*printer, "first");
  writeLine(*printer, "second");
  writeFormFeedLine(*printer);
  printer->close();
}

const std::string kSample = "    first\r\nsecond\r\n\f\r\n";

TEST(PrinterChannel, FileReceivesEachPrintoutAppended) {
  Harness h;
  printSample(h, h.path("printer.txt"));
  printSample(h, h.path("printer.txt"));
  EXPECT_EQ(h.readFile("printer.txt"), kSample + kSample);
}

// A printer on a terminal device (here a pseudo-terminal, whose output processing is on as a
// serial line's usually is) gets the printout's bytes unchanged, and its modes back afterwards.
TEST(PrinterChannel, TerminalDeviceGetsTheBytesUnchangedAndItsModesBack) {
  int master = -1;
  int slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // Forced on so that the test can fail: with output processing left active, the "\r\n" of a line
  // end would arrive as "\r\r\n".
  before.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);

  Harness h;
  printSample(h, name);
  std::string received;
  // Reads until as many bytes as kSample holds have come, since a terminal may deliver them in
  // pieces.
  testing::readTerminalUntil(master, received,
                             [](const std::string& seen) { return seen.size() >= kSample.size(); });
  EXPECT_EQ(received, kSample);
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  // printer->close() has already run inside printSample, so the saved modes must be back by now.
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(master);
  close(slave);
}

TEST(PrinterChannel, CommandGetsThePrintoutOnItsInput) {
  Harness h;
  // The leading bar selects the command kind and is cut off before the rest is run.
  printSample(h, "|cat > " + h.path("piped.txt"));
  EXPECT_EQ(h.readFile("piped.txt"), kSample);
}

TEST(PrinterChannel, CommandThatExitsNonZeroShowsDeviceNotReady) {
  Harness h;
  h.terminal.type("\r");
  h.kit.moveCursor(15, 1);
  const std::string flag = h.path("flag");
  // The first run fails and leaves a flag behind; the run after ENTER prints the whole printout.
  const std::string command = "|if [ -e " + flag + " ]; then cat > " + h.path("out.txt") +
                              "; else touch " + flag + "; exit 1; fi";
  auto printer = PrinterChannel::open(h.app.choice(), command);
  writeLine(*printer, "line");
  // The command runs here, not at writeLine, which only gathers the text. The gathered printout is
  // cleared after a successful run, so the retry is given all of it again.
  printer->close();
  EXPECT_EQ(textAt(h.screen(), 15, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_EQ(h.readFile("out.txt"), "line\r\n");
}

TEST(PrinterChannel, MissingDeviceIsNotReadyAndNeverCreated) {
  Harness h;
  h.terminal.type("\r");
  h.kit.moveCursor(15, 1);
  // One ENTER allows one retry. That fails as well and shows the message again a row lower, where
  // the keys run out and the run ends false.
  EXPECT_FALSE(
      h.run([](App& app) { PrinterChannel::open(app.choice(), "/dev/talveron-no-such-printer"); }));
  EXPECT_EQ(textAt(h.screen(), 15, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_EQ(textAt(h.screen(), 16, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_FALSE(std::filesystem::exists("/dev/talveron-no-such-printer"));
}

TEST(PrinterChannel, FullDeviceIsOutOfPaper) {
  Harness h;
  h.terminal.type("\r");
  h.kit.moveCursor(15, 1);
  // /dev/full can be opened, but a write to it fails with ENOSPC, so the trouble starts with the
  // first line and not with the open.
  auto printer = PrinterChannel::open(h.app.choice(), "/dev/full");
  EXPECT_FALSE(h.run([&](App&) { writeLine(*printer, "line"); }));
  EXPECT_EQ(textAt(h.screen(), 15, 1, 38), "DEVICE NOT READY. FIX AND PRESS ENTER.");
}

TEST(PrinterChannel, FailedWriteGoesOnFromTheLineThatFailed) {
  Harness h;
  h.terminal.type("\r\r");
  auto printer = PrinterChannel::open(h.app.choice(), h.path("printer.txt"));
  writeLine(*printer, "one");
  // Two failures in a row, matched by the two ENTER keys. "one" has already gone out as a step of
  // its own, so the retries repeat only "two".
  h.os.failNext("write", EIO, 2);
  writeLine(*printer, "two");
  writeLine(*printer, "three");
  printer->close();
  EXPECT_EQ(h.readFile("printer.txt"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST(PrinterChannel, LinesFollowTheFitRuleAtEightyColumns) {
  Harness h;
  auto printer = PrinterChannel::open(h.app.choice(), h.path("printer.txt"));
  // Writes 69 spaces. Twenty more characters would reach column 89, past the width of 80, so the
  // text moves whole to the next line instead of being split.
  padTo(*printer, 70);
  writeText(*printer, std::string(20, 'x'));
  printer->lineEnd();
  printer->close();
  EXPECT_EQ(h.readFile("printer.txt"),
            std::string(69, ' ') + "\r\n" + std::string(20, 'x') + "\r\n");
}

}  // namespace
}  // namespace talveron
