// The command line: no arguments runs the program, --data PATH runs it with the data path given,
// --help and --version print and end with 0, seal and unseal run their commands (or print their
// help), anything else is one usage line on standard error and status 2.
#include "shell/arguments.h"

#include <gtest/gtest.h>

#include <vector>

#include "io/control_bytes.h"

namespace talveron {
namespace {

// A braced list does not convert to a span by itself, so the vector gives it storage for the call.
// The result owns its strings and may outlive that vector.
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
  // TALVERON_VERSION is joined to its neighbours as a string literal, here as in the code under
  // test, so a new version number needs no change to the test.
  EXPECT_EQ(line.output, "talveron " TALVERON_VERSION "\n");
  EXPECT_EQ(line.error, "");
}

TEST(CommandLine, HelpShowsTheUsageAndTheManualPage) {
  const CommandLine line = read({"--help"});
  EXPECT_FALSE(line.runs);
  EXPECT_EQ(line.status, 0);
  // rfind with position 0 can match only at the very start, so this checks a prefix without
  // searching the rest of the text.
  EXPECT_EQ(line.output.rfind("Usage: talveron [--data PATH]\n", 0), 0u) << line.output;
  EXPECT_NE(line.output.find("talveron(1)"), std::string::npos);
  EXPECT_NE(line.output.find("/usr/share/doc/talveron/README.md"), std::string::npos);
  EXPECT_EQ(line.error, "");
}

// The paths come back character for character: no closing / is added, and an absent PATH stays "".
TEST(CommandLine, SealAndUnsealTakeThePathAsTyped) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* command;
    const char* dataPath;
  } cases[] = {
      {{"seal"}, "seal", ""},
      {{"unseal", "C:\\CARDS\\"}, "unseal", "C:\\CARDS\\"},
      // "--" ends the options, so a path may look like one.
      {{"seal", "--", "--help"}, "seal", "--help"},
      {{"unseal", "--", "-h"}, "unseal", "-h"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_TRUE(line.runs) << c.dataPath;
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.dataPath, c.dataPath);
    // A command's PATH belongs in dataPath; givenDataPath is for the screens alone.
    EXPECT_FALSE(line.givenDataPath);
  }
}

// The row with "A:" before "-h" shows that help wins even when a valid PATH has been read already.
TEST(CommandLine, SealAndUnsealHaveTheirHelp) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* usage;
  } cases[] = {
      {{"seal", "--help"}, "Usage: talveron seal [PATH]\n"},
      {{"seal", "A:", "-h"}, "Usage: talveron seal [PATH]\n"},
      {{"unseal", "-h"}, "Usage: talveron unseal [PATH]\n"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_FALSE(line.runs) << c.usage;
    EXPECT_EQ(line.status, 0);
    EXPECT_EQ(line.output.rfind(c.usage, 0), 0u) << line.output;
    // The rule's own text has no such line, so this shows that the option list was added to the
    // help.
    EXPECT_NE(line.output.find("-h, --help"), std::string::npos) << line.output;
    EXPECT_EQ(line.error, "");
  }
}

// Both spellings are covered. The last row shows that --data takes the next argument as its PATH
// even when it looks like an option, where seal would need "--" first.
TEST(CommandLine, DataStartsTheScreensWithThePathAsTyped) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* dataPath;
  } cases[] = {
      {{"--data", "C:\\CARDS\\"}, "C:\\CARDS\\"},
      {{"--data=~/cards"}, "~/cards"},
      {{"--data", "A:"}, "A:"},
      {{"--data", "--help"}, "--help"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_TRUE(line.runs) << c.dataPath;
    // An empty command is what tells the screens apart from seal and unseal, as runs is true for
    // both.
    EXPECT_EQ(line.command, "");
    // An ASSERT, because the next line dereferences the optional: a missing value ends the test
    // here.
    ASSERT_TRUE(line.givenDataPath) << c.dataPath;
    EXPECT_EQ(*line.givenDataPath, c.dataPath);
    EXPECT_EQ(line.error, "");
  }
}

TEST(CommandLine, TheUsageLineNamesEveryCommand) {
  // Any refused argument would do, as every refusal made through usageError ends with the same
  // usage text.
  const std::string error = read({"x"}).error;
  for (const char* command : {"--data PATH", "--help", "--version", "seal", "unseal", "find",
                              "expiring", "export", "import", "merge", "textconv", "git-setup"}) {
    EXPECT_NE(error.find(command), std::string::npos) << command << " in " << error;
  }
}

TEST(CommandLine, AnythingElseIsOneUsageLineAndStatus2) {
  // Written out again, not taken from the code, so a command added to the usage line must be added
  // here too. It starts with "; " because the problem comes before it.
  const std::string usage =
      "; usage: talveron [--data PATH | --help | --version | "
      "{seal|unseal|find|expiring|export|import|merge|textconv|git-setup} ...]\n";
  // The row {""} is one empty argument, not an empty list, and so is refused where no arguments
  // would start the program. "--database" shows that only "--data" itself or "--data=" counts, not
  // any longer word. The seal and unseal rows end with the command's own usage in place of the
  // general one.
  const struct {
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {{"-h"}, "talveron: unknown argument '-h'" + usage},
      {{"--Version"}, "talveron: unknown argument '--Version'" + usage},
      {{""}, "talveron: unknown argument ''" + usage},
      {{"A:"}, "talveron: unknown argument 'A:'" + usage},
      {{"--help", "x"}, "talveron: unknown argument 'x'" + usage},
      // An argument's control bytes are shown, not sent to the terminal.
      {{"\x1b]0;x\x07\n"}, "talveron: unknown argument '\\e]0;x\\x07\\n'" + usage},
      {{"--version", "--help"}, "talveron: too many arguments" + usage},
      {{"--help", "--help"}, "talveron: too many arguments" + usage},
      {{"--data"}, "talveron: --data needs a PATH" + usage},
      {{"--data", ""}, "talveron: --data needs a PATH" + usage},
      {{"--data="}, "talveron: --data needs a PATH" + usage},
      {{"--data", "A:", "--data", "B:"}, "talveron: --data is given twice" + usage},
      {{"--data=A:", "--data=A:"}, "talveron: --data is given twice" + usage},
      {{"--data", "A:", "B:"}, "talveron: unknown argument 'B:'" + usage},
      {{"--data", "A:", "--help"}, "talveron: unknown argument '--help'" + usage},
      {{"--database", "A:"}, "talveron: unknown argument '--database'" + usage},
      {{"seal", "A:", "B:"}, "talveron: unexpected argument 'B:'; usage: talveron seal [PATH]\n"},
      {{"seal", "--force"}, "talveron: unknown option '--force'; usage: talveron seal [PATH]\n"},
      {{"unseal", "--data", "A:"},
       "talveron: unknown option '--data'; usage: talveron unseal [PATH]\n"},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    EXPECT_FALSE(line.runs) << c.error;
    EXPECT_EQ(line.status, 2) << c.error;
    // As standard error shows it.
    EXPECT_EQ(escapeControlBytes(line.error), escapeControlBytes(c.error)) << c.error;
    // A refusal leaves standard output empty, so a script reading it never takes an error for
    // data.
    EXPECT_EQ(line.output, "") << c.error;
  }
}

}  // namespace
}  // namespace talveron
