// A leading "~/" in a typed path is the home directory; nothing else is.
#include "io/data_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace talveron {
namespace {

TEST(DataPath, LeadingTildeSlashIsTheHomeDirectory) {
  const struct {
    const char* typed;
    const char* home;
    const char* host;
  } cases[] = {
      {"~/MDX.DAT", "/home/me", "/home/me/MDX.DAT"},
      {"~/cards/MDX.DAT", "/home/me/", "/home/me/cards/MDX.DAT"},
      {"~\\CARDS\\MDX.DAT", "/home/me", "/home/me/CARDS/MDX.DAT"},
      {"~/MDX.DAT", "/", "/MDX.DAT"},
      {"~/MDX.DAT", "", "~/MDX.DAT"},        // no home: kept as typed
      {"~MDX.DAT", "/home/me", "~MDX.DAT"},  // "~user" and the like are not expanded
      {"~", "/home/me", "~"},
      {"cards/~/MDX.DAT", "/home/me", "cards/~/MDX.DAT"},
      {"A:~/MDX.DAT", "/home/me", "~/MDX.DAT"},  // after a drive it is a directory named "~"
  };
  for (const auto& c : cases) EXPECT_EQ(hostPath(c.typed, c.home), c.host) << c.typed;
}

TEST(DataPath, DataFileNamesUseHome) {
  const char* saved = std::getenv("HOME");
  const std::string restore = saved == nullptr ? "" : saved;
  ::setenv("HOME", "/home/card owner", 1);
  EXPECT_EQ(dataFileName("~/", "MDX.DAT"), "/home/card owner/MDX.DAT");
  EXPECT_EQ(dataFileName("~\\cards\\", "MDX.ENC"), "/home/card owner/cards/MDX.ENC");
  if (saved == nullptr) {
    ::unsetenv("HOME");
  } else {
    ::setenv("HOME", restore.c_str(), 1);
  }
}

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
