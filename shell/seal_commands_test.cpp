// The seal and unseal commands on a scratch data directory: the round trip and the refusals
// (their fault matrix is shell/command_faults_test.cpp).
#include "shell/seal_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "seal/sealed_bytes.h"
#include "tests/support/scripted_prompt.h"

namespace talveron {
namespace {

constexpr std::string_view kCards =
    "\"Big Bank\",\"4000 1111\",\"1/29\",\"Jo\",\"\",\"\",500,0\r\n"
    "\"Small Bank\",\"5000 2222\",\"2/30\",\"Jo\",\"\",\"\",200,0\r\n";

using testing::ScriptedPrompt;

class SealCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talveron-seal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = std::string(pattern) + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string file(const char* name) const { return directory_ + name; }
  std::string read(const char* name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void write(const char* name, std::string_view bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  // The names in the data directory, sorted.
  std::string listing() const {
    std::vector<std::string> names;
    Os().listDirectory(directory_, &names);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }
  // Runs a command; its failure's line, or "" when it went through.
  std::string run(bool seal, Os& os, std::vector<std::string> passphrases) {
    ScriptedPrompt prompt(std::move(passphrases));
    try {
      runSealCommand({seal, directory_, 1}, os, prompt);
      return "";
    } catch (const CommandFailed& failure) {
      EXPECT_FALSE(failure.line.empty());
      EXPECT_EQ(failure.line.find('\n'), std::string::npos);
      return failure.line;
    }
  }

  std::string directory_;
};

TEST_F(SealCommands, SealThenUnsealGivesTheSameBytes) {
  write("MDX.DAT", kCards);
  Os os;
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  EXPECT_EQ(listing(), "MDX.AGE ");
  EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
  ASSERT_EQ(run(false, os, {"pass"}), "");
  EXPECT_EQ(listing(), "MDX.DAT ");
  EXPECT_EQ(read("MDX.DAT"), kCards);
}

TEST_F(SealCommands, RefusalsLeaveTheFilesAsTheyWere) {
  Os os;
  write("MDX.DAT", kCards);
  EXPECT_EQ(run(true, os, {"one", "two"}), "the passphrases differ");
  EXPECT_EQ(run(true, os, {"", ""}), "an empty passphrase seals nothing");
  EXPECT_NE(run(true, os, {}).find("/dev/tty"), std::string::npos);
  EXPECT_NE(run(false, os, {"pass"}).find("MDX.DAT already exists"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.DAT ");
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  write("MDX.DAT", "new");
  EXPECT_NE(run(true, os, {"pass", "pass"}).find("MDX.AGE already exists"), std::string::npos);
  unlink(file("MDX.DAT").c_str());
  EXPECT_NE(run(false, os, {"wrong"}).find("wrong passphrase"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.AGE ");
  write("MDX.AGE", "not sealed\n");
  EXPECT_NE(run(false, os, {"pass"}).find("not a sealed card file"), std::string::npos);
  EXPECT_EQ(listing(), "MDX.AGE ");
}

// A plain temporary file that a killed run left beside the card file is cleared away by the
// seal, with those of the other card files: only MDX.AGE stays.
TEST_F(SealCommands, SealingClearsAwayTheTemporaryFilesOfKilledRuns) {
  write("MDX.DAT", kCards);
  write("MDX.DAT.new-4242-1", kCards);
  write("MDX.ENC.new-4242-2", "ENCODED");
  write("MDX.AGE.new-4242-3", "HALF");
  Os os;
  ASSERT_EQ(run(true, os, {"pass", "pass"}), "");
  EXPECT_EQ(listing(), "MDX.AGE ");
  EXPECT_EQ(openBytes(read("MDX.AGE"), "pass").view(), kCards);
}

// Removing the file read would remove the file a link there points to, and leave the link naming
// nothing: a linked card file is not converted.
TEST_F(SealCommands, ALinkedCardFileIsNeitherSealedNorUnsealed) {
  Os os;
  write("cards.dat", kCards);
  std::filesystem::create_symlink("cards.dat", file("MDX.DAT"));
  EXPECT_EQ(run(true, os, {"pass", "pass"}),
            file("MDX.DAT") + " is a symbolic link; sealing would remove the file it points to");
  EXPECT_EQ(listing(), "MDX.DAT cards.dat ");
  std::filesystem::remove(file("MDX.DAT"));
  std::filesystem::remove(file("cards.dat"));
  write("cards.age", sealBytes(newSealKey("pass", 1), kCards));
  std::filesystem::create_symlink("cards.age", file("MDX.AGE"));
  EXPECT_EQ(run(false, os, {"pass"}),
            file("MDX.AGE") + " is a symbolic link; unsealing would remove the file it points to");
  EXPECT_EQ(listing(), "MDX.AGE cards.age ");
}

}  // namespace
}  // namespace talveron
