/*
 * Checks the path mapping with tables of typed and expected paths, and the joining of a data path
 * with a file name, the last with HOME set for the test and put back.
 */
#include "text/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace talveron {
namespace {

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
  // This form reads $HOME, but no case here starts with "~/", so the result does not depend on the
  // environment.
  for (const auto& c : cases) EXPECT_EQ(hostPath(c.typed), c.host) << c.typed;
  EXPECT_EQ(dataFileName("C:\\CARDS\\", "MDX.ENC"), "CARDS/MDX.ENC");
  // The name is joined on before the mapping, so "A:MDX.DAT" gives "MDX.DAT", without the "./" of
  // a bare drive.
  EXPECT_EQ(dataFileName("A:", "MDX.DAT"), "MDX.DAT");
}

// A leading "~/" in a typed path is the home directory; nothing else is.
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
  // The home directory is passed in, so these cases leave the environment alone.
  for (const auto& c : cases) EXPECT_EQ(hostPath(c.typed, c.home), c.host) << c.typed;
}

TEST(DataPath, DataFileNamesUseHome) {
  const char* saved = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string restore = saved == nullptr ? "" : saved;
  ::setenv("HOME", "/home/card owner", 1);
  EXPECT_EQ(dataFileName("~/", "MDX.DAT"), "/home/card owner/MDX.DAT");
  EXPECT_EQ(dataFileName("~\\cards\\", "MDX.ENC"), "/home/card owner/cards/MDX.ENC");
  // A HOME that was unset is unset again rather than left empty, so later tests in the process see
  // the same environment.
  if (saved == nullptr) {
    ::unsetenv("HOME");
  } else {
    ::setenv("HOME", restore.c_str(), 1);
  }
}

}  // namespace
}  // namespace talveron
