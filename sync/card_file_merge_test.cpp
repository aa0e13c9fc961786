// The merge driver on files: cards compared as card lines, a long card kept whole, sealed
// versions opened with one passphrase where one opens them all, the result sealed under ours's
// header, and failures that leave ours as it was.
#include "sync/card_file_merge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cardfile/card_line.h"
#include "cli/command_run.h"
#include "sync/card_version.h"
#include "sync/sync_failed.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

using testing::ScriptedPrompt;

std::string card(const std::string& name, const std::string& account = "1") {
  return cardLine({name, account, "1/30", "Box 1", "Town", "555", 100, 5});
}

class CardFileMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talveron-merge-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Merges base, ours and theirs of the directory; the conflicts.
  std::vector<CardConflict> merge(PassphrasePrompt& prompt) {
    CommandRun run(os_, out_, err_);
    VersionKeys keys(prompt);
    return mergeCardFiles(run.choice(), {path("base"), path("ours"), path("theirs")}, keys);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  std::filesystem::path dir_;
  Os os_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CardFileMerge, LineEndsAndUnquotedFieldsAreNoChange) {
  write("base", card("A") + card("B") + card("C"));
  // Ours holds the same cards as a hand or another program wrote them.
  write("ours",
        "A,1,1/30,Box 1,Town,555,100,5\n\"B\",\"1\",\"1/30\",\"Box 1\",\"Town\",\"555\",100,5\n" +
            card("C"));
  write("theirs", card("A") + card("B", "2") + card("C"));
  ScriptedPrompt prompt;
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(read("ours"), card("A") + card("B", "2") + card("C"));
  EXPECT_EQ(prompt.asked(), 0);
}

TEST_F(CardFileMerge, ACardLongerThanACardLineIsKeptWhole) {
  const std::string longCard = "\"Long\",\"" + std::string(300, '7') + "\",\"\",\"\",\"\",\"\",0,0";
  write("base", card("A"));
  write("ours", card("A") + longCard);  // the last card, without a line end
  write("theirs", card("A") + card("T"));
  ScriptedPrompt prompt;
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(read("ours"), card("A") + longCard + "\r\n" + card("T"));
}

TEST_F(CardFileMerge, ConflictsKeepAValidCardFile) {
  write("base", card("A") + card("B"));
  write("ours", card("A", "2") + card("B"));
  write("theirs", card("A", "3"));
  ScriptedPrompt prompt;
  const std::vector<CardConflict> conflicts = merge(prompt);
  EXPECT_EQ(conflicts, (std::vector<CardConflict>{{"A", ConflictKind::kChangedOnBoth}}));
  EXPECT_EQ(read("ours"), card("A", "2") + card("A", "3"));
}

TEST_F(CardFileMerge, SealedVersionsAskOnceAndTheResultIsSealedUnderOursHeader) {
  const SealKey key = newSealKey("pass", 1);
  write("base", sealBytes(key, card("A")));
  write("ours", sealBytes(key, card("A") + card("O")));
  write("theirs", sealBytes(key, card("A") + card("T")));
  const std::string before = read("ours");
  ScriptedPrompt prompt({"pass"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(prompt.prompts(), std::vector<std::string>{"Passphrase: "});
  const std::string after = read("ours");
  EXPECT_EQ(after.substr(0, key.header.size()), key.header);
  // A fresh payload nonce: the bytes after the header differ from the start of ours's payload.
  EXPECT_NE(after.substr(key.header.size(), 16), before.substr(key.header.size(), 16));
  EXPECT_EQ(openBytes(after, "pass").view(), card("A") + card("O") + card("T"));
  // Nothing plain was left beside the versions.
  EXPECT_EQ(names(), (std::vector<std::string>{"base", "ours", "theirs"}));
}

TEST_F(CardFileMerge, AVersionTheFirstPassphraseDoesNotOpenIsAskedForOnce) {
  // The file was sealed again under a new passphrase on both machines since the base.
  const SealKey key = newSealKey("new", 1);
  write("base", sealBytes(newSealKey("old", 1), card("A")));
  write("ours", sealBytes(key, card("A")));
  write("theirs", sealBytes(newSealKey("new", 1), card("A") + card("T")));
  ScriptedPrompt prompt({"new", "old"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(prompt.prompts(),
            (std::vector<std::string>{"Passphrase: ",
                                      "Passphrase for " + path("base") + " (the base version): "}));
  EXPECT_EQ(read("ours").rfind(key.header, 0), 0u);
  EXPECT_EQ(openBytes(read("ours"), "new").view(), card("A") + card("T"));
}

TEST_F(CardFileMerge, PlainOursWithSealedTheirsGivesASealedResult) {
  const SealKey key = newSealKey("pass", 1);
  write("base", card("A"));
  write("ours", card("A") + card("O"));
  write("theirs", sealBytes(key, card("A") + card("T")));
  ScriptedPrompt prompt({"pass"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(openBytes(read("ours"), "pass").view(), card("A") + card("O") + card("T"));
}

TEST_F(CardFileMerge, AWrongPassphraseOrNoTerminalLeavesOursAsItWas) {
  const SealKey key = newSealKey("pass", 1);
  write("base", sealBytes(key, card("A")));
  write("ours", sealBytes(key, card("A") + card("O")));
  write("theirs", sealBytes(key, card("A") + card("T")));
  const std::string before = read("ours");
  for (const std::vector<std::string>& typed :
       {std::vector<std::string>{"wrong"}, std::vector<std::string>{}}) {
    ScriptedPrompt prompt(typed);
    try {
      merge(prompt);
      ADD_FAILURE() << "merged without the passphrase";
    } catch (const SyncFailed& failure) {
      EXPECT_EQ(failure.line.rfind(path("ours") + " (our version)", 0), 0u) << failure.line;
      EXPECT_NE(failure.line.find(typed.empty() ? "no passphrase was typed" : "wrong passphrase"),
                std::string::npos)
          << failure.line;
    }
    EXPECT_EQ(read("ours"), before);
  }
}

TEST_F(CardFileMerge, ADamagedSealedVersionIsRefused) {
  const SealKey key = newSealKey("pass", 1);
  std::string damaged = sealBytes(key, card("A") + card("T"));
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  write("base", sealBytes(key, card("A")));
  write("ours", sealBytes(key, card("A")));
  write("theirs", damaged);
  const std::string before = read("ours");
  ScriptedPrompt prompt({"pass"});
  EXPECT_THROW(merge(prompt), SyncFailed);
  EXPECT_EQ(read("ours"), before);
}

TEST(LooksSealed, TellsSealedFilesFromCardFiles) {
  EXPECT_TRUE(looksSealed("age-encryption.org/v1\n-> scrypt"));
  EXPECT_TRUE(looksSealed("-----BEGIN AGE ENCRYPTED FILE-----\n"));
  EXPECT_FALSE(looksSealed("\"age-encryption.org/v1\",\"1\""));
  EXPECT_FALSE(looksSealed(""));
}

}  // namespace
}  // namespace talveron
