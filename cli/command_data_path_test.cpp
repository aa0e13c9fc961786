#include "cli/command_data_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace talveron {
namespace {

// On the command line the data path names a directory that exists, with or without its closing
// "/"; anything else is refused for a command before a file is touched, and left as typed for
// the screens.
TEST(DataPath, CommandLinePathsNameAnExistingDirectory) {
  char pattern[] = "/tmp/talveron-path-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  std::filesystem::create_directory(base + "/cards");
  std::ofstream(base + "/cards/MDX.DAT") << "x";
  const struct {
    std::string given;
    std::string path;  // what the screens use, refused or not: as typed, or the "/" added
    std::string refusal;
  } cases[] = {
      {"", "", ""},  // the current directory, whose files go by their bare names
      {base + "/cards", base + "/cards/", ""},
      {base + "/cards/", base + "/cards/", ""},
      {base + "\\cards", base + "\\cards/", ""},
      {base + "/newdir", base + "/newdir",
       base + "/newdir: no such directory; nothing was written"},
      {base + "/newdir/", base + "/newdir/",
       base + "/newdir/: no such directory; nothing was written"},
      {base + "/cards/MDX.DAT", base + "/cards/MDX.DAT",
       base + "/cards/MDX.DAT is not a directory; nothing was written"},
  };
  Os os;
  for (const auto& c : cases) {
    const CommandDataPath resolved = commandDataPath(os, c.given);
    EXPECT_EQ(resolved.refusal, c.refusal) << c.given;
    EXPECT_EQ(resolved.path, c.path) << c.given;
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace talveron
