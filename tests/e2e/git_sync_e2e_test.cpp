// Two machines, one card list, with the real git: a bare remote and two clones set up by
// `talveron git-setup`, both sides adding, changing and deleting cards, `git pull` merging with
// the driver (which asks for a sealed file's passphrase on the terminal, typed once the prompt
// is there), a conflict that leaves a valid card file and an unmerged path, and `git log -p`
// showing the cards through textconv. Plain and sealed alike. HOME is a directory of the test's
// own with a minimal git config, and git reads no system config.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "sync/git_setup.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::runOnTerminal;
using testing::TerminalRun;

namespace fs = std::filesystem;

constexpr const char* kGit = "/usr/bin/git";
constexpr std::string_view kPassphrase = "two machines";

// A list of cards written as words, as in sync/card_merge_test.cpp: "B" is the card named B,
// "B:2" the same card changed.
std::string cards(const std::string& words) {
  std::string lines;
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    const size_t colon = word.find(':');
    const std::string name = word.substr(0, colon);
    const std::string version = colon == std::string::npos ? "1" : word.substr(colon + 1);
    lines += cardLine({name, "4000 0000 000" + version, "1/30", "Box 1", "Town", "555", 100, 5});
    start = end + 1;
  }
  return lines;
}

// An environment variable set for the test's run and put back afterwards.
class SetEnvironment {
 public:
  SetEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  SetEnvironment(const SetEnvironment&) = delete;
  SetEnvironment& operator=(const SetEnvironment&) = delete;
  ~SetEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// git and the program in the test's directory, under the test's own HOME.
class GitE2e : public E2eTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kGit)) GTEST_SKIP() << "git is not installed";
    fs::create_directory(dir() / "home");
    writeFile("home/.gitconfig",
              "[user]\n\tname = Card Keeper\n\temail = keeper@example.org\n"
              "[init]\n\tdefaultBranch = main\n[pull]\n\trebase = false\n");
    environment_.emplace_back(std::make_unique<SetEnvironment>("HOME", (dir() / "home").string()));
    for (const auto& [name, value] : {std::pair{"GIT_CONFIG_NOSYSTEM", "1"},
                                      {"GIT_MERGE_AUTOEDIT", "no"},
                                      {"GIT_EDITOR", "true"},
                                      {"GIT_PAGER", "cat"},
                                      {"LC_ALL", "C.UTF-8"}}) {
      environment_.emplace_back(std::make_unique<SetEnvironment>(name, value));
    }
    environment_.emplace_back(
        std::make_unique<SetEnvironment>("GIT_CEILING_DIRECTORIES", dir().string()));
    ASSERT_EQ(git({"init", "-q", "--bare", "remote.git"}).status, 0);
  }

  // git with the arguments, in the test's directory (the clones are named with -C).
  TerminalRun git(std::vector<std::string> arguments,
                  const std::vector<std::pair<std::string, std::string>>& answers = {}) {
    arguments.insert(arguments.begin(), kGit);
    return runOnTerminal(dir(), arguments, answers);
  }
  TerminalRun in(const std::string& clone, std::vector<std::string> arguments,
                 const std::vector<std::pair<std::string, std::string>>& answers = {}) {
    arguments.insert(arguments.begin(), {"-C", clone});
    return git(std::move(arguments), answers);
  }
  TerminalRun talveron(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TALVERON_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runOnTerminal(dir(), argv, {});
  }

 private:
  std::vector<std::unique_ptr<SetEnvironment>> environment_;
};

// The same card list on two clones, plain (MDX.DAT) or sealed (MDX.AGE).
class GitSyncE2e : public GitE2e, public ::testing::WithParamInterface<bool> {
 protected:
  bool sealed() const { return GetParam(); }
  std::string file() const { return sealed() ? "MDX.AGE" : "MDX.DAT"; }
  // What git and the driver are asked on the terminal while a command runs: the passphrase,
  // `prompts` times.
  std::vector<std::pair<std::string, std::string>> passphrases(int prompts = 1) const {
    if (!sealed()) return {};
    return std::vector<std::pair<std::string, std::string>>(
        static_cast<size_t>(prompts), {"Passphrase: ", std::string(kPassphrase)});
  }

  // The card file of a clone, holding the cards as the program writes them (a sealed file under
  // the one key, as each save keeps its header).
  void store(const std::string& clone, const std::string& words) {
    writeFile(clone + "/" + file(), sealed() ? sealBytes(key_, cards(words)) : cards(words));
  }
  // The cards the clone's card file holds, or "(not opened)".
  std::string held(const std::string& clone) const {
    const std::string bytes = readFile(clone + "/" + file());
    if (!sealed()) return bytes;
    try {
      return std::string(openBytes(bytes, kPassphrase).view());
    } catch (const SealError&) {
      return "(not opened)";
    }
  }
  void commit(const std::string& clone, const std::string& message) {
    ASSERT_EQ(in(clone, {"add", file()}).status, 0);
    const TerminalRun committed = in(clone, {"commit", "-q", "-m", message});
    ASSERT_EQ(committed.status, 0) << committed.err;
  }
  // A clone of the remote, set up by git-setup.
  void cloneAndSetUp(const std::string& clone) {
    ASSERT_EQ(git({"clone", "-q", "remote.git", clone}).status, 0);
    const TerminalRun setUp = talveron({"git-setup", clone});
    ASSERT_EQ(setUp.status, 0) << setUp.err;
  }
  // Clone a, the first cards committed with .gitattributes and pushed, and clone b from it.
  void startBothClones(const std::string& words) {
    cloneAndSetUp("a");
    store("a", words);
    ASSERT_EQ(in("a", {"add", ".gitattributes"}).status, 0);
    commit("a", "the cards");
    ASSERT_EQ(in("a", {"push", "-q", "origin", "main"}).status, 0);
    cloneAndSetUp("b");
  }
  // No file of the clone's work tree, or beside git's objects, holds a card's account plain.
  void expectNothingPlain(const std::string& clone) const {
    if (!sealed()) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir() / clone)) {
      if (!entry.is_regular_file() ||
          entry.path().string().find("/.git/objects/") != std::string::npos) {
        continue;
      }
      const std::string name = fs::relative(entry.path(), dir()).string();
      EXPECT_EQ(readFile(name).find("4000 0000"), std::string::npos) << name;
    }
  }

  SealKey key_ = newSealKey(kPassphrase, 10);
};

INSTANTIATE_TEST_SUITE_P(Forms, GitSyncE2e, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& form) {
                           return form.param ? "Sealed" : "Plain";
                         });

TEST_P(GitSyncE2e, BothSidesAddChangeAndDeleteAndPullLosesNoCard) {
  startBothClones("A B C D");
  store("a", "A B:2 D X");  // B changed, C deleted, X added
  commit("a", "from a");
  ASSERT_EQ(in("a", {"push", "-q", "origin", "main"}).status, 0);
  store("b", "A:2 B C Y");  // A changed, D deleted, Y added
  commit("b", "from b");

  // Changes on neighbouring lines: git's own merge would stop at a conflict.
  const TerminalRun pulled = in("b", {"pull", "-q", "origin", "main"}, passphrases());
  ASSERT_EQ(pulled.status, 0) << pulled.err << pulled.terminal;
  EXPECT_EQ(held("b"), cards("A:2 B:2 Y X"));
  if (sealed()) {
    // One passphrase for the three versions, and the result under the file's own header.
    EXPECT_EQ(pulled.terminal.find("Passphrase: "), pulled.terminal.rfind("Passphrase: "));
    EXPECT_EQ(readFile("b/MDX.AGE").rfind(key_.header, 0), 0u);
  }
  EXPECT_EQ(in("b", {"status", "--porcelain"}).out, "");
  const TerminalRun parents = in("b", {"rev-list", "--parents", "-1", "HEAD"});
  EXPECT_EQ(std::count(parents.out.begin(), parents.out.end(), ' '), 2) << parents.out;
  expectNothingPlain("b");

  // Back on the first machine the merge arrives as it is.
  ASSERT_EQ(in("b", {"push", "-q", "origin", "main"}).status, 0);
  ASSERT_EQ(in("a", {"pull", "-q", "origin", "main"}).status, 0);
  EXPECT_EQ(held("a"), cards("A:2 B:2 Y X"));
}

TEST_P(GitSyncE2e, AConflictLeavesAValidCardFileThatGitMarksUnmerged) {
  startBothClones("A B");
  store("a", "A B:2");
  commit("a", "B from a");
  ASSERT_EQ(in("a", {"push", "-q", "origin", "main"}).status, 0);
  store("b", "A B:3");
  commit("b", "B from b");

  const TerminalRun pulled = in("b", {"pull", "-q", "origin", "main"}, passphrases());
  EXPECT_NE(pulled.status, 0);
  EXPECT_NE(pulled.err.find("talveron: conflict: card \"B\" was changed on both sides: both "
                            "versions kept, ours first\n"),
            std::string::npos)
      << pulled.err;
  EXPECT_NE(in("b", {"ls-files", "-u", "--", file()}).out, "");
  // Both versions, ours first, in a card file the screens open: no conflict markers.
  EXPECT_EQ(held("b"), cards("A B:3 B:2"));
  EXPECT_EQ(readFile("b/" + file()).find("<<<<<<<"), std::string::npos);
  expectNothingPlain("b");

  // The version not wanted is deleted (as the screens would leave the file), then add and
  // commit.
  store("b", "A B:2");
  commit("b", "one B");
  EXPECT_EQ(in("b", {"ls-files", "-u"}).out, "");
  EXPECT_EQ(held("b"), cards("A B:2"));
}

TEST_P(GitSyncE2e, LogShowsAnAddedCardThroughTextconv) {
  startBothClones("A");
  store("b", "A Caf\x82");
  commit("b", "a card from the cafe");
  // The old and the new version of the file are each turned into text: a prompt each.
  const TerminalRun log = in("b", {"log", "-p", "-1", "--format="}, passphrases(2));
  ASSERT_EQ(log.status, 0) << log.err << log.terminal;
  EXPECT_NE(
      log.out.find("\n+\"Café\",\"4000 0000 0001\",\"1/30\",\"Box 1\",\"Town\",\"555\",100,5\n"),
      std::string::npos)
      << log.out;
  EXPECT_EQ(log.out.find("Binary files"), std::string::npos) << log.out;
}

using GitSetupE2e = GitE2e;

TEST_F(GitSetupE2e, WritesOnceAndSaysSoAgain) {
  ASSERT_EQ(git({"clone", "-q", "remote.git", "a"}).status, 0);
  writeFile("a/.gitattributes", "*.txt text\nMDX.AGE merge=talveron diff=talveron\n");
  const TerminalRun first = talveron({"git-setup", "a"});
  EXPECT_EQ(first.status, 0) << first.err;
  const std::string top = fs::canonical(dir() / "a").string();
  EXPECT_EQ(first.out, top +
                           " now merges and diffs MDX.DAT and MDX.AGE card by card "
                           "(.gitattributes: 1 line added; git config: 4 settings written)\n");
  EXPECT_EQ(readFile("a/.gitattributes"),
            "*.txt text\nMDX.AGE merge=talveron diff=talveron\n"
            "MDX.DAT merge=talveron diff=talveron\n");
  EXPECT_EQ(in("a", {"config", "merge.talveron.driver"}).out,
            shellWord(TALVERON_BINARY) + " merge %O %A %B\n");
  EXPECT_EQ(in("a", {"config", "diff.talveron.textconv"}).out,
            shellWord(TALVERON_BINARY) + " textconv\n");
  EXPECT_EQ(in("a", {"config", "diff.talveron.binary"}).out, "true\n");
  EXPECT_NE(in("a", {"config", "merge.talveron.name"}).out, "");

  const std::string config = readFile("a/.git/config");
  const TerminalRun second = talveron({"git-setup", "a/"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out,
            top + " merges and diffs MDX.DAT and MDX.AGE card by card already; nothing changed\n");
  EXPECT_EQ(readFile("a/.git/config"), config);
  EXPECT_EQ(second.err, "");
}

TEST_F(GitSetupE2e, OutsideAWorkTreeIsOneLineAndStatusOne) {
  fs::create_directory(dir() / "cards");
  const TerminalRun outside = talveron({"git-setup", "cards"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.out, "");
  EXPECT_EQ(outside.err, "talveron: cards/ is not in a git work tree; nothing was written\n");
  EXPECT_FALSE(fs::exists(dir() / "cards/.gitattributes"));

  // A bare repository has no work tree either.
  const TerminalRun bare = talveron({"git-setup", "remote.git"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "talveron: remote.git/ is not in a git work tree; nothing was written\n");
}

}  // namespace
}  // namespace talveron::e2e
