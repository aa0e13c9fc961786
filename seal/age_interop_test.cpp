// Sealed files against Debian's age program, both ways. age reads a passphrase only from the
// terminal, so it runs on a pseudo-terminal of its own and is answered when it asks.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/companions.h"
#include "gtest/gtest.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron {
namespace {

constexpr std::string_view kPassphrase = "kiwi banana 42";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class AgeInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(testing::kAge, X_OK) != 0)
      GTEST_SKIP() << "Debian's age is not installed (tools/install-deps test)";
    char pattern[] = "/tmp/talveron-age-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  std::string path(const char* name) const { return directory_ + "/" + name; }
  // Runs age with `arguments`, the passphrase typed at each of its `prompts`; its exit status,
  // or -1 when it did not ask as expected.
  int runAge(const std::vector<std::string>& arguments, int prompts) const {
    std::vector<std::string> argv{testing::kAge};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::vector<std::pair<std::string, std::string>> answers(
        static_cast<size_t>(prompts), {"passphrase", std::string(kPassphrase)});
    const testing::TerminalRun run = testing::runOnTerminal(directory_, argv, answers);
    EXPECT_EQ(run.status, 0) << "age wrote: " << run.terminal << run.err;
    return run.status;
  }

  std::string directory_;
};

// Card lines across more than one chunk, so the chunk framing is tested too.
std::string cardLines() {
  std::string lines;
  for (int i = 0; lines.size() < 150 * 1024; ++i) {
    lines += "\"Bank " + std::to_string(i) + "\",\"4000 1234 5678 " +
             std::to_string(1000 + i % 9000) + "\",\"12/29\",\"Jo\",\"\",\"\",500,0\r\n";
  }
  return lines;
}

TEST_F(AgeInterop, AgeOpensWhatThisProgramSeals) {
  // age creates its output only when it has a byte to write: an empty payload leaves none.
  for (const std::string& plain : {cardLines(), std::string()}) {
    SCOPED_TRACE(plain.size());
    const std::string out = path("out") + std::to_string(plain.size());
    writeFile(path("MDX.AGE"), sealBytes(newSealKey(kPassphrase, 10), plain));
    ASSERT_EQ(runAge({"-d", "-o", out, path("MDX.AGE")}, 1), 0);
    EXPECT_TRUE(readFile(out) == plain);
  }
}

TEST_F(AgeInterop, ThisProgramOpensWhatAgeSeals) {
  const std::string plain = cardLines();
  writeFile(path("MDX.DAT"), plain);
  ASSERT_EQ(runAge({"-p", "-o", path("MDX.AGE"), path("MDX.DAT")}, 2), 0);
  SealKey key;
  EXPECT_TRUE(openBytes(readFile(path("MDX.AGE")), kPassphrase, &key).view() == plain);
  // A reseal of age's file with one more card is still age's to open.
  const std::string more = plain + "\"New Bank\",\"1\",\"1/30\",\"\",\"\",\"\",0,0\r\n";
  writeFile(path("MDX.AGE"), sealBytes(key, more));
  ASSERT_EQ(runAge({"-d", "-o", path("out"), path("MDX.AGE")}, 1), 0);
  EXPECT_TRUE(readFile(path("out")) == more);
}

// A file `age -a` armored is a sealed card file too: the commands open it as the binary one.
TEST_F(AgeInterop, ThisProgramOpensWhatAgeArmors) {
  std::string plain;
  for (int i = 0; i < 2000; ++i) {
    plain += "\"Bank " + std::to_string(i) + "\",\"4000 " + std::to_string(i) +
             "\",\"12/29\",\"Jo\",\"\",\"\",500,0\r\n";
  }
  writeFile(path("MDX.DAT"), plain);
  ASSERT_EQ(runAge({"-a", "-p", "-o", path("MDX.AGE"), path("MDX.DAT")}, 2), 0);
  ASSERT_TRUE(readFile(path("MDX.AGE")).starts_with("-----BEGIN AGE ENCRYPTED FILE-----"));
  std::filesystem::remove(path("MDX.DAT"));
  Os os;
  testing::ScriptedPrompt prompt({std::string(kPassphrase)});
  std::ostringstream out;
  std::ostringstream err;
  const std::string data = directory_ + "/";
  const std::vector<std::string_view> arguments = {"find", "Bank 1999", "--data", data};
  EXPECT_EQ(runCompanion(arguments, os, prompt, {2027, 1, 2}, out, err), 0) << err.str();
  EXPECT_EQ(out.str().find("Bank 1999"), 0u) << out.str();
}

}  // namespace
}  // namespace talveron
