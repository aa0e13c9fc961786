// What the program writes on standard error never drives the terminal: a file name, an argument
// or a TERM value from outside shows its control bytes escaped.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tmux_session.h"

namespace talveron::e2e {
namespace {

// Sets the terminal's title and clears its screen when it reaches a terminal raw.
const std::string kPlanted = "\x1b]0;x\x07\x1b[2J";
const std::string kShown = "\\e]0;x\\x07\\e[2J";

class StandardErrorE2e : public E2eTest {};

TEST_F(StandardErrorE2e, AFatalReportShowsTheEscapesOfTheFileName) {
  // A directory named with the sequence, whose MDX.DAT is a link to itself: opening it fails
  // with an error no recovery handles, so the program ends with its report naming the file.
  std::filesystem::create_directory(dir() / kPlanted);
  std::filesystem::create_symlink("MDX.DAT", dir() / kPlanted / "MDX.DAT");
  TmuxSession session(dir(), {}, {.redirections = "2>.err"});
  // The sequence's bytes typed as the glyphs the program shows for them (ESC is U+2190, BEL
  // U+2022); tmux would take a typed ";" as the end of its command, so it goes as its code.
  ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
  session.press("Space");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  session.type("\u2190]0");
  session.press("-H 3b");
  session.type("x\u2022\u2190[2J/");
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  session.type("1");
  ASSERT_TRUE(session.waitForText("Send output to [S]creen or [P]rinter")) << session.picture();
  session.type("S");
  ASSERT_TRUE(session.waitForText("Insert data disk - press enter")) << session.picture();
  session.press("Enter");
  ASSERT_EQ(session.waitForExit(), 1) << session.picture() << readFile(".err");
  const std::string err = readFile(".err");
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
  EXPECT_EQ(err,
            "talveron: cannot open " + kShown + "/MDX.DAT: Too many levels of symbolic links\n");
}

TEST_F(StandardErrorE2e, AnArgumentAndATermValueShowTheirEscapes) {
  const struct {
    std::string command;
    std::string says;
  } cases[] = {
      {"'" + std::string(TALVERON_BINARY) + "' '" + kPlanted + "'",
       "talveron: unknown argument '" + kShown +
           "'; usage: talveron [--data PATH | --help | --version | "
           "{seal|unseal|find|expiring|export|import|merge|textconv|git-setup} ...]\n"},
      {"TERM='" + kPlanted + "' script -qec '" + TALVERON_BINARY + "' /dev/null </dev/null",
       "talveron: cannot use this terminal (TERM=" + kShown + ")"},
      // The commands name the data path they were given: seal and unseal, and a companion.
      {"'" + std::string(TALVERON_BINARY) + "' seal '" + kPlanted + "'",
       "talveron: " + kShown + ": no such directory; nothing was written\n"},
      {"'" + std::string(TALVERON_BINARY) + "' unseal '" + kPlanted + "/'",
       "talveron: " + kShown + "/: no such directory; nothing was written\n"},
      {"'" + std::string(TALVERON_BINARY) + "' find x --data '" + kPlanted + "'",
       "talveron: " + kShown + ": no such directory; nothing was written\n"},
      {"mkdir '" + kPlanted + "d' && '" + std::string(TALVERON_BINARY) + "' unseal '" + kPlanted +
           "d'",
       "talveron: cannot open " + kShown + "d/MDX.AGE: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const std::string run = "cd '" + dir().string() + "' && " + c.command + " >.out 2>.err";
    ASSERT_NE(std::system(run.c_str()), -1);
    // script copies the program's standard error to its own standard output. Only the
    // program's own lines count: a sanitizer build adds its coloured report of the terminal
    // library's leaks.
    std::istringstream err(readFile(".err") + readFile(".out"));
    std::string own;
    for (std::string line; std::getline(err, line);) {
      if (line.rfind("talveron:", 0) == 0) own += line + "\n";
    }
    EXPECT_EQ(own.find('\x1b'), std::string::npos) << own;
    EXPECT_NE(own.find(c.says), std::string::npos) << own;
  }
}

}  // namespace
}  // namespace talveron::e2e
