// The merge driver on files: cards compared as card lines, a long card kept whole, sealed
// versions opened with one passphrase where one opens them all, the result sealed under ours's
// header, and failures that leave ours as it was.
#include "sync/card_file_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "cardfile/card_line.h"
#include "cli/command_run.h"
#include "sync/card_version.h"
#include "sync/sync_failed.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

using testing::ScriptedPrompt;

std::string card(const std::string& name, const std::string& account = "1") {
  return cardLine({name, account, "1/30", "Box 1", "Town", "555", 100, 5});
}

class CardFileMerge : public ::testing::Test, public testing::ScratchDirectory {
 protected:
  CardFileMerge() : ScratchDirectory("talveron-merge") {}
  // Merges base, ours and theirs of the directory; the conflicts.
  std::vector<CardConflict> merge(PassphrasePrompt& prompt) {
    CommandRun run(os_, out_, err_);
    VersionKeys keys(prompt);
    return mergeCardFiles(run.choice(), {path("base"), path("ours"), path("theirs")}, keys);
  }
  // Base A, ours A and O, theirs A and T, each sealed under `key`; the bytes of ours.
  std::string writeSealedVersions(const SealKey& key) const {
    writeFile("base", sealBytes(key, card("A")));
    writeFile("ours", sealBytes(key, card("A") + card("O")));
    writeFile("theirs", sealBytes(key, card("A") + card("T")));
    return readFile("ours");
  }

  Os os_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CardFileMerge, LineEndsAndUnquotedFieldsAreNoChange) {
  writeFile("base", card("A") + card("B") + card("C"));
  // Ours holds the same cards as a hand or another program wrote them.
  writeFile(
      "ours",
      "A,1,1/30,Box 1,Town,555,100,5\n\"B\",\"1\",\"1/30\",\"Box 1\",\"Town\",\"555\",100,5\n" +
          card("C"));
  writeFile("theirs", card("A") + card("B", "2") + card("C"));
  ScriptedPrompt prompt;
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(readFile("ours"), card("A") + card("B", "2") + card("C"));
  EXPECT_EQ(prompt.asked(), 0);
}

TEST_F(CardFileMerge, ACardLongerThanACardLineIsKeptWhole) {
  const std::string longCard = "\"Long\",\"" + std::string(300, '7') + "\",\"\",\"\",\"\",\"\",0,0";
  writeFile("base", card("A"));
  writeFile("ours", card("A") + longCard);  // the last card, without a line end
  writeFile("theirs", card("A") + card("T"));
  ScriptedPrompt prompt;
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(readFile("ours"), card("A") + longCard + "\r\n" + card("T"));
}

TEST_F(CardFileMerge, ConflictsKeepAValidCardFile) {
  writeFile("base", card("A") + card("B"));
  writeFile("ours", card("A", "2") + card("B"));
  writeFile("theirs", card("A", "3"));
  ScriptedPrompt prompt;
  const std::vector<CardConflict> conflicts = merge(prompt);
  EXPECT_EQ(conflicts, (std::vector<CardConflict>{{"A", ConflictKind::kChangedOnBoth}}));
  EXPECT_EQ(readFile("ours"), card("A", "2") + card("A", "3"));
}

TEST_F(CardFileMerge, SealedVersionsAskOnceAndTheResultIsSealedUnderOursHeader) {
  const SealKey key = newSealKey("pass", 1);
  const std::string before = writeSealedVersions(key);
  ScriptedPrompt prompt({"pass"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(prompt.prompts(), std::vector<std::string>{"Passphrase: "});
  const std::string after = readFile("ours");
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
  writeFile("base", sealBytes(newSealKey("old", 1), card("A")));
  writeFile("ours", sealBytes(key, card("A")));
  writeFile("theirs", sealBytes(newSealKey("new", 1), card("A") + card("T")));
  ScriptedPrompt prompt({"new", "old"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(prompt.prompts(),
            (std::vector<std::string>{"Passphrase: ",
                                      "Passphrase for " + path("base") + " (the base version): "}));
  EXPECT_EQ(readFile("ours").rfind(key.header, 0), 0u);
  EXPECT_EQ(openBytes(readFile("ours"), "new").view(), card("A") + card("T"));
}

TEST_F(CardFileMerge, PlainOursWithSealedTheirsGivesASealedResult) {
  const SealKey key = newSealKey("pass", 1);
  writeFile("base", card("A"));
  writeFile("ours", card("A") + card("O"));
  writeFile("theirs", sealBytes(key, card("A") + card("T")));
  ScriptedPrompt prompt({"pass"});
  EXPECT_TRUE(merge(prompt).empty());
  EXPECT_EQ(openBytes(readFile("ours"), "pass").view(), card("A") + card("O") + card("T"));
}

TEST_F(CardFileMerge, AWrongPassphraseOrNoTerminalLeavesOursAsItWas) {
  const SealKey key = newSealKey("pass", 1);
  const std::string before = writeSealedVersions(key);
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
    EXPECT_EQ(readFile("ours"), before);
  }
}

TEST_F(CardFileMerge, ADamagedSealedVersionIsRefused) {
  const SealKey key = newSealKey("pass", 1);
  std::string damaged = sealBytes(key, card("A") + card("T"));
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  writeFile("base", sealBytes(key, card("A")));
  writeFile("ours", sealBytes(key, card("A")));
  writeFile("theirs", damaged);
  const std::string before = readFile("ours");
  ScriptedPrompt prompt({"pass"});
  EXPECT_THROW(merge(prompt), SyncFailed);
  EXPECT_EQ(readFile("ours"), before);
}

TEST(LooksSealed, TellsSealedFilesFromCardFiles) {
  EXPECT_TRUE(looksSealed("age-encryption.org/v1\n-> scrypt"));
  EXPECT_TRUE(looksSealed("-----BEGIN AGE ENCRYPTED FILE-----\n"));
  EXPECT_FALSE(looksSealed("\"age-encryption.org/v1\",\"1\""));
  EXPECT_FALSE(looksSealed(""));
}

}  // namespace
}  // namespace talveron
