#include <gtest/gtest.h>

#include <cerrno>

#include "io/data_path.h"
#include "screen/program_exit.h"
#include "shell/screen_recovery.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_terminal.h"

namespace talveron {
namespace {

using testing::textAt;

class RecoveryTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
  ScreenRecovery failures{kit};
  Recovery recovery{failures};
};

TEST_F(RecoveryTest, RetriesAFailingStepAndShowsEachMessageOnTheNextRow) {
  kit.setColors(kYellow, kRed);
  kit.moveCursor(15, 1);
  terminal.type("\r\r");
  int attempts = 0;
  const int result = recovery.run([&] {
    if (++attempts <= 2) throw systemFailure(DeviceKind::kFile, "write", "MDX.DAT", ENOSPC);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(textAt(kit.screen(), 15, 1, 36), "DISK FULL. REPLACE AND PRESS ENTER. ");
  EXPECT_EQ(textAt(kit.screen(), 16, 1, 36), "DISK FULL. REPLACE AND PRESS ENTER. ");
  EXPECT_EQ(kit.screen().cell(15, 1).background, kRed);  // in the current colours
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
      {72, "BAD DISK. REPLACE AND PRESS ENTER."},
  };
  for (const auto& c : cases) {
    kit.moveCursor(1, 1);
    terminal.type("\r");
    recovery.recover(DeviceError{c.code, "open", "x", 0});
    const std::string shown = c.shown;
    EXPECT_EQ(textAt(kit.screen(), 1, 1, static_cast<int>(shown.size())), shown) << c.code;
  }
}

TEST_F(RecoveryTest, UnknownCodeEndsTheProgramWithAReport) {
  try {
    recovery.run(
        []() -> int { throw systemFailure(DeviceKind::kModem, "open", "/dev/ttyS9", ENOENT); });
    FAIL() << "the recovery returned";
  } catch (const FatalError& fatal) {
    EXPECT_NE(fatal.report.find("/dev/ttyS9"), std::string::npos);
    EXPECT_NE(fatal.report.find("No such file or directory"), std::string::npos);
  }
}

TEST_F(RecoveryTest, ReplyToANewFileNameNamesTheFileForThatStepOnly) {
  terminal.type("\rC:\\OTHER.DAT\r");
  std::vector<std::string> tried;
  recovery.runOnFile("cards/MDX.DAT", [&](const std::string& name) {
    tried.push_back(name);
    if (name != "OTHER.DAT") throw systemFailure(DeviceKind::kFile, "open", name, ENOENT);
  });
  EXPECT_EQ(tried, (std::vector<std::string>{"cards/MDX.DAT", "cards/MDX.DAT", "OTHER.DAT"}));
}

TEST(SystemErrors, MapToTheirCodes) {
  const struct {
    DeviceKind kind;
    const char* operation;
    int error;
    int code;
  } cases[] = {
      {DeviceKind::kFile, "open", ENOENT, 53},    {DeviceKind::kFile, "open", ENAMETOOLONG, 64},
      {DeviceKind::kFile, "open", EISDIR, 64},    {DeviceKind::kFile, "open", ENOTDIR, 64},
      {DeviceKind::kFile, "write", ENOSPC, 61},   {DeviceKind::kFile, "write", EDQUOT, 61},
      {DeviceKind::kFile, "open", EMFILE, 67},    {DeviceKind::kFile, "open", EACCES, 70},
      {DeviceKind::kFile, "open", EROFS, 70},     {DeviceKind::kFile, "read", EIO, 57},
      {DeviceKind::kFile, "open", ENXIO, 71},     {DeviceKind::kFile, "open", EBADF, 0},
      {DeviceKind::kPrinter, "open", ENOENT, 24}, {DeviceKind::kPrinter, "write", ENOSPC, 27},
      {DeviceKind::kPrinter, "write", EIO, 25},   {DeviceKind::kModem, "open", ENOENT, 0},
      {DeviceKind::kModem, "open", EACCES, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(systemFailure(c.kind, c.operation, "f", c.error).code, c.code)
        << c.operation << " " << c.error;
  }
}

TEST(DataPath, MapsPcPathsOntoTheHost) {
  const struct {
    const char* typed;
    const char* host;
  } cases[] = {
      {"A:MDX.DAT", "MDX.DAT"},
      {"a:\\MDX.DAT", "MDX.DAT"},
      {"C:\\CARDS\\MDX.DAT", "CARDS/MDX.DAT"},
      {"C:CARDS\\MDX.DAT", "CARDS/MDX.DAT"},
      {"A:", "./"},
      {"/tmp/cards/MDX.DAT", "/tmp/cards/MDX.DAT"},
      {"data\\MDX.DAT", "data/MDX.DAT"},
      {"cardsMDX.DAT", "cardsMDX.DAT"},
      {"1:MDX.DAT", "1:MDX.DAT"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostPath(c.typed), c.host) << c.typed;
  EXPECT_EQ(dataFileName("C:\\CARDS\\", "MDX.ENC"), "CARDS/MDX.ENC");
  EXPECT_EQ(dataFileName("A:", "MDX.DAT"), "MDX.DAT");
}

}  // namespace
}  // namespace talveron
