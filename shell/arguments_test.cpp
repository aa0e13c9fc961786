// The command line: no arguments runs the program, --help and --version print and end with 0,
// anything else is one usage line on standard error and status 2.
#include "shell/arguments.h"

#include <gtest/gtest.h>

#include <vector>

#include "io/control_bytes.h"

namespace talveron {
namespace {

CommandLine read(std::vector<std::string_view> arguments) {
  return readCommandLine(arguments);
}

TEST(CommandLine, NoArgumentsRunsTheProgram) {
  const CommandLine line = read({});
  EXPECT_TRUE(line.runs);
  EXPECT_EQ(line.output, "");
  EXPECT_EQ(line.error, "");
}

TEST(CommandLine, VersionIsTheBuildsVersion) {
  const CommandLine line = read({"--version"});
  EXPECT_FALSE(line.runs);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.output, "talveron " TALVERON_VERSION "\n");
  EXPECT_EQ(line.error, "");
}

TEST(CommandLine, HelpShowsTheUsageAndTheManualPage) {
  const CommandLine line = read({"--help"});
  EXPECT_FALSE(line.runs);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.output.rfind("Usage: talveron [--help | --version]\n", 0), 0u) << line.output;
  EXPECT_NE(line.output.find("talveron(1)"), std::string::npos);
  EXPECT_NE(line.output.find("/usr/share/doc/talveron/README.md"), std::string::npos);
  EXPECT_EQ(line.error, "");
}

TEST(CommandLine, SealAndUnsealTakeThePathAsTyped) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* command;
    const char* dataPath;
  } cases[] = {
      {{"seal"}, "seal", ""},
      {{"unseal", "C:\\CARDS\\"}, "unseal", "C:\\CARDS\\"},
      {{"seal", "--help"}, "seal", "--help"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_TRUE(line.runs);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.dataPath, c.dataPath);
  }
}

TEST(CommandLine, AnythingElseIsOneUsageLineAndStatus2) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* error;
  } cases[] = {
      {{"-h"},
       "talveron: unknown argument '-h'; usage: talveron [--help | --version | seal [PATH] | "
       "unseal [PATH]]\n"},
      {{"--Version"},
       "talveron: unknown argument '--Version'; usage: talveron [--help | --version | seal [PATH] "
       "| unseal [PATH]]\n"},
      {{""},
       "talveron: unknown argument ''; usage: talveron [--help | --version | seal [PATH] | unseal "
       "[PATH]]\n"},
      {{"A:"},
       "talveron: unknown argument 'A:'; usage: talveron [--help | --version | seal [PATH] | "
       "unseal [PATH]]\n"},
      {{"--help", "x"},
       "talveron: unknown argument 'x'; usage: talveron [--help | --version | seal [PATH] | unseal "
       "[PATH]]\n"},
      // An argument's control bytes are shown, not sent to the terminal.
      {{"\x1b]0;x\x07\n"},
       "talveron: unknown argument '\\e]0;x\\x07\\n'; usage: talveron [--help | --version | seal "
       "[PATH] | unseal [PATH]]\n"},
      {{"--version", "--help"},
       "talveron: too many arguments; usage: talveron [--help | --version | seal [PATH] | unseal "
       "[PATH]]\n"},
      {{"seal", "A:", "B:"},
       "talveron: too many arguments; usage: talveron [--help | --version | seal [PATH] | unseal "
       "[PATH]]\n"},
      {{"--help", "--help"},
       "talveron: too many arguments; usage: talveron [--help | --version | seal [PATH] | unseal "
       "[PATH]]\n"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_FALSE(line.runs) << c.error;
    EXPECT_EQ(line.status, 2) << c.error;
    // As standard error shows it.
    EXPECT_EQ(escapeControlBytes(line.error), escapeControlBytes(c.error)) << c.error;
    EXPECT_EQ(line.output, "") << c.error;
  }
}

}  // namespace
}  // namespace talveron
