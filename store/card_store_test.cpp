// The card store picks the card file at each menu choice from what is on the disk then, whatever
// another program did since the last one: sealed, unsealed, removed, or both files there. Each case
// starts a session (plain or sealed), changes the disk as another program would, runs a choice
// that adds a card, and looks at every file of the data directory afterwards: exactly one card
// file, holding the old cards and the new one.
#include "store/card_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_line.h"
#include "cards/add_cards.h"
#include "cli/card_source.h"
#include "cli/companions.h"
#include "encoding/encode_decode.h"
#include "shell/sealed_card_file.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/sealed_bytes.h"

namespace talveron {
namespace {

using testing::Harness;

constexpr std::string_view kPassphrase = "kiwi banana";

std::string line(const std::string& name) {
  return cardLine(CardRecord{name, "1", "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

const std::string kOld = line("A") + line("B");
const std::string kAddKeys = "C\r3\r100\r5\r1/99\rBox 3\rCity 3\r555-0003\rYEND\r\r";
const std::string kAdded = cardLine({"C", "3", "1/99", "Box 3", "City 3", "555-0003", 100, 5});

std::string sealed(std::string_view plain) {
  return sealBytes(newSealKey(kPassphrase, 10), plain);
}

// Every file of the data directory, sealed ones opened: "MDX.AGE=<plain bytes>".
std::vector<std::string> filesOf(const Harness& h) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir())) {
    const std::string name = entry.path().filename().string();
    std::string bytes = h.readFile(name);
    if (name == "MDX.AGE") bytes = std::string(openBytes(bytes, kPassphrase).view());
    files.push_back(name + "=" + bytes);
  }
  std::sort(files.begin(), files.end());
  return files;
}

enum class Start { kPlain, kSealed };
enum class Meanwhile { kNothing, kSealed, kUnsealed, kRemoved, kBoth };

// Another program's change to the data directory between two menu choices.
void change(Harness& h, Meanwhile meanwhile) {
  std::error_code ignored;
  switch (meanwhile) {
    case Meanwhile::kNothing:
      break;
    case Meanwhile::kSealed:
      h.writeFile("MDX.AGE", sealed(kOld));
      std::filesystem::remove(h.path("MDX.DAT"), ignored);
      break;
    case Meanwhile::kUnsealed:
      h.writeFile("MDX.DAT", kOld);
      std::filesystem::remove(h.path("MDX.AGE"), ignored);
      break;
    case Meanwhile::kRemoved:
      std::filesystem::remove(h.path("MDX.DAT"), ignored);
      std::filesystem::remove(h.path("MDX.AGE"), ignored);
      break;
    case Meanwhile::kBoth:
      h.writeFile("MDX.DAT", kOld);
      h.writeFile("MDX.AGE", sealed(line("Z")));
      break;
  }
}

TEST(CardStore, EachChoicePicksTheCardFileFromWhatIsOnTheDiskThen) {
  const struct {
    const char* name;
    Start start;
    Meanwhile meanwhile;
    bool asks;  // the passphrase is asked in the middle of the choice
    std::vector<std::string> after;
  } cases[] = {
      {"plain, nothing meanwhile",
       Start::kPlain,
       Meanwhile::kNothing,
       false,
       {"MDX.DAT=" + kOld + kAdded}},
      {"plain, sealed meanwhile",
       Start::kPlain,
       Meanwhile::kSealed,
       true,
       {"MDX.AGE=" + kOld + kAdded}},
      {"sealed, unsealed meanwhile",
       Start::kSealed,
       Meanwhile::kUnsealed,
       false,
       {"MDX.DAT=" + kOld + kAdded}},
      {"sealed, both removed", Start::kSealed, Meanwhile::kRemoved, false, {"MDX.AGE=" + kAdded}},
      {"plain, both removed", Start::kPlain, Meanwhile::kRemoved, false, {"MDX.DAT=" + kAdded}},
      {"sealed, both there",
       Start::kSealed,
       Meanwhile::kBoth,
       false,
       {"MDX.AGE=" + line("Z"), "MDX.DAT=" + kOld + kAdded}},
  };
  for (const auto& c : cases) {
    Harness h;
    if (c.start == Start::kPlain) {
      h.writeFile("MDX.DAT", kOld);
    } else {
      h.writeFile("MDX.AGE", sealed(kOld));
      h.terminal.type(std::string(kPassphrase) + "\r");
    }
    SealedCardFile file(h.app);
    ASSERT_TRUE(h.run([&](App&) { ASSERT_TRUE(file.open()); })) << c.name;
    change(h, c.meanwhile);
    h.terminal.type(kAddKeys);
    if (c.asks) h.terminal.type(std::string(kPassphrase) + "\r");
    ASSERT_TRUE(h.run([&](App& app) { file.runChoice(3, [&] { addCards(app); }); })) << c.name;
    EXPECT_EQ(h.terminal.keysLeft(), 0u) << c.name;
    EXPECT_EQ(filesOf(h), c.after) << c.name;
    EXPECT_FALSE(h.store.holdsCards()) << c.name;
  }
}

// A command that started on a plain data path finds it sealed once it holds the lock: it asks for
// the passphrase and seals its cards in, instead of writing a plain MDX.DAT beside MDX.AGE.
TEST(CardStore, AnImportPicksTheFileUnderItsLock) {
  Harness h;
  h.writeFile("MDX.AGE", sealed(kOld));
  h.writeFile("in.csv",
              "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee\r\n"
              "C,3,1/99,,,,0,0\r\n");
  testing::ScriptedPrompt prompt({std::string(kPassphrase)});
  std::ostringstream out, err;
  const std::string path = h.path("in.csv");
  const std::string data = h.dir();
  const std::vector<std::string_view> args = {"import", "--format", "csv", path, "--data", data};
  EXPECT_EQ(runCompanion(args, h.os, prompt, {2027, 1, 2}, out, err), 0) << err.str();
  const std::vector<std::string> files = filesOf(h);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "MDX.AGE=" + kOld + cardLine({"C", "3", "1/99", "", "", "", 0, 0}));
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// ESCAPE at the passphrase box that an add asks when the file was sealed meanwhile would lose the
// cards typed: it asks first, and N goes back to the box.
TEST(CardStore, GoingBackAtTheBoxWithCardsTypedAsksFirst) {
  Harness h;
  h.writeFile("MDX.DAT", kOld);
  SealedCardFile file(h.app);
  ASSERT_TRUE(h.run([&](App&) { ASSERT_TRUE(file.open()); }));
  change(h, Meanwhile::kSealed);
  h.terminal.type(kAddKeys);
  h.terminal.addKeys({keys::kEscape});
  bool asked = false;
  h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
    if (!asked && testing::rowText(screen, 25).find("Going back loses the cards typed") !=
                      std::string::npos) {
      asked = true;
      h.terminal.type(std::string(kPassphrase) + "\r");
      return Key::character('N');
    }
    return std::nullopt;
  });
  ASSERT_TRUE(h.run([&](App& app) { file.runChoice(3, [&] { addCards(app); }); }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(filesOf(h), std::vector<std::string>{"MDX.AGE=" + kOld + kAdded});
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// A file sealed after the menu let encoding start, and before encoding held the lock, is found
// sealed under the lock: encoding is refused then, and nothing readable is written beside it.
TEST(CardStore, EncodingRefusesAFileSealedBeforeItsLock) {
  Harness h;
  h.writeFile("MDX.DAT", kOld);
  SealedCardFile file(h.app);
  ASSERT_TRUE(h.run([&](App&) { ASSERT_TRUE(file.open()); }));
  h.terminal.type("k\r\r" + std::string(kPassphrase) + "\rx");
  ASSERT_TRUE(h.run([&](App& app) {
    file.runChoice(7, [&] {
      change(h, Meanwhile::kSealed);
      encodeDataFile(app);
    });
  }));
  EXPECT_EQ(testing::textAt(h.screen(), 12, 5, 34), "The card file is sealed (MDX.AGE):");
  EXPECT_EQ(filesOf(h), std::vector<std::string>{"MDX.AGE=" + kOld});
}

}  // namespace
}  // namespace talveron
