// The full-screen program on a sealed card file: the passphrase box after the data path, every
// menu choice on the card file in memory, and MDX.AGE sealed back when a choice changed it.
#include "shell/sealed_card_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "cardfile/card_line.h"
#include "cards/add_cards.h"
#include "cards/delete_card.h"
#include "cards/list_cards.h"
#include "io/directory_lock.h"
#include "screen/keys.h"
#include "screen/program_exit.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/sealed_bytes.h"
#include "text/cp437.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::rowText;
using testing::textAt;

constexpr std::string_view kPassphrase = "kiwi banana";
// A small work factor keeps the tests quick; the format is the same.
constexpr int kQuickWork = 10;

std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

const std::string kOld = line("A", "1") + line("B", "2");
const std::string kAddKeys = "C\r3\r100\r5\r1/99\rBox 3\rCity 3\r555-0003\rYEND\r\r";
const std::string kAddedLine = cardLine({"C", "3", "1/99", "Box 3", "City 3", "555-0003", 100, 5});

std::string sealed(std::string_view plain, std::string_view passphrase = kPassphrase) {
  return sealBytes(newSealKey(passphrase, kQuickWork), plain);
}

// What MDX.AGE holds, opened with the passphrase ("(refused)" when it does not open).
std::string opened(const Harness& h, std::string_view passphrase = kPassphrase) {
  try {
    return std::string(openBytes(h.readFile("MDX.AGE"), passphrase).view());
  } catch (const SealError&) {
    return "(refused)";
  }
}

// A harness whose data path holds MDX.AGE, opened with the passphrase as the program does.
struct Sealed {
  explicit Sealed(const std::string& plain) {
    h.writeFile("MDX.AGE", sealed(plain));
    h.terminal.type(std::string(kPassphrase) + "\r");
    EXPECT_TRUE(file.open());
    EXPECT_TRUE(file.sealed());
  }
  // Runs a menu choice as the menu does; true when it returned.
  bool choose(int choice, void (*function)(App&)) {
    return h.run([&](App& app) { file.runChoice(choice, [&] { function(app); }); });
  }

  Harness h;
  SealedCardFile file{h.app};
};

TEST(SealedStartUp, AsksForThePassphraseInABoxRightAfterTheDataPath) {
  Harness h;
  h.writeFile("MDX.AGE", sealed(kOld));
  SealedCardFile file(h.app);
  h.terminal.type(h.dir() + "\rsecret");
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_TRUE(matchesScreen(h.screen(), "sealed-passphrase"));
}

TEST(SealedStartUp, AWrongPassphraseSaysSoAndAsksAgain) {
  Harness h;
  h.writeFile("MDX.AGE", sealed(kOld));
  SealedCardFile file(h.app);
  h.terminal.type(h.dir() + "\rnot it\r");
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_EQ(textAt(h.screen(), 15, 7, 43), "Wrong passphrase: it does not open MDX.AGE.");
  EXPECT_EQ(textAt(h.screen(), 12, 7, 19), "Enter passphrase:  ");
  EXPECT_EQ(h.terminal.beeps(), 1);
  // Then the right one opens it, and the card file is kept in memory from then on.
  h.terminal.type(std::string(kPassphrase) + "\r");
  ASSERT_TRUE(h.run([&](App&) { EXPECT_TRUE(file.open()); }));
  EXPECT_TRUE(file.sealed());
}

// The passphrase is the UTF-8 bytes of what is typed, as `age -p` and `talveron seal` take it:
// characters of code page 437 and others, and more than a line's 255.
TEST(SealedStartUp, APassphraseOfAnyCharactersOpensWhatItSealed) {
  const std::u32string kLong(300, U'\u00e9');
  for (const std::u32string& typed :
       {std::u32string(U"caf\u00e9"), std::u32string(U"\U0001F4B3 card \u20ac"), kLong}) {
    std::string bytes;
    for (const char32_t c : typed) appendUtf8(bytes, c);
    Harness h;
    h.writeFile("MDX.AGE", sealed(kOld, bytes));
    SealedCardFile file(h.app);
    h.terminal.typeCharacters(typed);
    h.terminal.type("\r");
    ASSERT_TRUE(h.run([&](App&) { EXPECT_TRUE(file.open()); })) << bytes.size();
    EXPECT_TRUE(file.sealed()) << bytes.size();
    EXPECT_EQ(h.terminal.beeps(), 0) << bytes.size();
  }
}

TEST(SealedStartUp, EscapeGoesBackToTheDataPath) {
  Harness h;
  h.writeFile("MDX.AGE", sealed(kOld));
  SealedCardFile file(h.app);
  h.terminal.type(h.dir() + "\r");
  h.terminal.addKeys({keys::kEscape});
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_EQ(textAt(h.screen(), 12, 7, 34), "Enter Drive & Path for Data File: ");
  EXPECT_FALSE(file.sealed());
}

TEST(SealedStartUp, AFileThatIsNotSealedIsRefusedAndTheDataPathAskedAgain) {
  Harness h;
  h.writeFile("MDX.AGE", kOld);
  SealedCardFile file(h.app);
  h.terminal.type(h.dir() + "\r");
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_EQ(textAt(h.screen(), 12, 5, 50), "MDX.AGE cannot be opened: not a sealed card file: ");
  h.terminal.type("x");
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_EQ(textAt(h.screen(), 12, 7, 34), "Enter Drive & Path for Data File: ");
}

TEST(SealedStartUp, WithBothFilesMdxDatIsUsedAndTheMenuSaysSoOnce) {
  Harness h;
  h.writeFile("MDX.AGE", sealed(kOld));
  h.writeFile("MDX.DAT", kOld);
  SealedCardFile file(h.app);
  h.terminal.type(h.dir() + "\r");
  ASSERT_TRUE(h.run([&](App& app) { startUp(app, file); }));
  EXPECT_FALSE(file.sealed());
  for (const std::string expected : {" MDX.DAT is used; MDX.AGE is left alone.", ""}) {
    showMainMenu(h.kit);
    file.showNotice();
    EXPECT_EQ(textAt(h.screen(), 25, 1, 41), expected + std::string(41 - expected.size(), ' '));
  }
}

TEST(SealedChoices, AddListAndDeleteWorkInMemoryAndSealMdxAgeBack) {
  Sealed s(kOld);
  const std::string before = s.h.readFile("MDX.AGE");
  s.h.terminal.type(kAddKeys);
  ASSERT_TRUE(s.choose(3, addCards));
  EXPECT_EQ(opened(s.h), kOld + kAddedLine);
  EXPECT_EQ(s.h.namesOnDisk(), std::vector<std::string>{"MDX.AGE"});
  const std::string added = s.h.readFile("MDX.AGE");
  // The same header, so no key was derived; a fresh payload nonce right after it.
  const size_t header =
      added.find("\n--- ") + 1 + added.substr(added.find("\n--- ") + 1).find('\n') + 1;
  EXPECT_EQ(added.substr(0, header), before.substr(0, header));
  EXPECT_NE(added.substr(header, 16), before.substr(header, 16));
  // Reading only leaves MDX.AGE exactly as it was.
  s.h.terminal.type("1\r");
  s.choose(1, listCards);
  EXPECT_EQ(s.h.readFile("MDX.AGE"), added);
  s.h.terminal.type("A\rY\r\r");
  ASSERT_TRUE(s.choose(6, deleteCard));
  EXPECT_EQ(opened(s.h), line("B", "2") + kAddedLine);
  EXPECT_EQ(s.h.namesOnDisk(), std::vector<std::string>{"MDX.AGE"});
  // Nothing plain stays in memory between choices.
  EXPECT_FALSE(s.h.store.holdsCards());
}

// SIGTERM at the prompt after a deletion, which is then done in the file in memory: MDX.AGE is
// sealed without the card before the program ends, as a plain file is left without it, and the
// signal that ends the program does not stop that save at its rename.
TEST(SealedChoices, ATerminationSignalAfterADeletionStillSealsItIn) {
  Sealed s(kOld);
  // As the program does: a signal that ends it is looked for at the file layer's safe points.
  s.h.os.onInterruption([&] {
    if (const int pending = s.h.terminal.pendingSignal()) throw TerminationRequest{pending};
  });
  s.h.terminal.type("A\rY\r");
  s.h.terminal.replyWhen([&](const ScreenModel&) -> std::optional<Key> {
    if (s.h.terminal.keysLeft() > 0) return std::nullopt;
    s.h.terminal.raiseSignal(SIGTERM);
    return keys::kEnter;
  });
  EXPECT_THROW(s.choose(6, deleteCard), TerminationRequest);
  EXPECT_EQ(opened(s.h), line("B", "2"));
  EXPECT_EQ(s.h.namesOnDisk(), std::vector<std::string>{"MDX.AGE"});
}

TEST(SealedChoices, EncodingIsRefusedAndNothingIsWritten) {
  Sealed s(kOld);
  const std::string before = s.h.readFile("MDX.AGE");
  s.h.terminal.type("x");
  bool ran = false;
  ASSERT_TRUE(s.h.run([&](App&) { s.file.runChoice(7, [&] { ran = true; }); }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(textAt(s.h.screen(), 12, 5, 34), "The card file is sealed (MDX.AGE):");
  EXPECT_EQ(s.h.readFile("MDX.AGE"), before);
  EXPECT_EQ(s.h.namesOnDisk(), std::vector<std::string>{"MDX.AGE"});
}

TEST(SealedChoices, AFileSealedAgainElsewhereAsksForItsPassphraseAndKeepsItsHeader) {
  Sealed s(kOld);
  s.h.writeFile("MDX.AGE", sealed(line("Z", "9"), "other words"));
  // The first try is wrong, the second opens the new header; the box is drawn over the choice
  // and put back.
  s.h.terminal.type(kAddKeys + "kiwi banana\rother words\r");
  ASSERT_TRUE(s.choose(3, addCards));
  EXPECT_EQ(opened(s.h, "other words"), line("Z", "9") + kAddedLine);
}

TEST(SealedChoices, ADamagedFileIsRefusedOnTheBottomRowAndTheChoiceGivenUp) {
  Sealed s(kOld);
  std::string bytes = s.h.readFile("MDX.AGE");
  bytes[bytes.size() - 3] ^= 1;
  s.h.writeFile("MDX.AGE", bytes);
  s.h.terminal.type(kAddKeys + "x");
  EXPECT_THROW(s.choose(3, addCards), OperationAbandoned);
  EXPECT_EQ(s.h.readFile("MDX.AGE"), bytes);
}

// Temporary files that killed runs left, one on the plain card file with card lines in it: the
// sealed save clears them away, so no plain bytes stay beside MDX.AGE.
TEST(SealedChoices, ASaveClearsAwayTheTemporaryFilesOfKilledRuns) {
  Sealed s(kOld);
  s.h.writeFile("MDX.DAT.new-4242-1", kOld);
  s.h.writeFile("MDX.ENC.new-4242-2", "ENCODED");
  s.h.writeFile("MDX.AGE.new-4242-3", "HALF");
  s.h.terminal.type(kAddKeys);
  ASSERT_TRUE(s.choose(3, addCards));
  EXPECT_EQ(opened(s.h), kOld + kAddedLine);
  EXPECT_EQ(s.h.namesOnDisk(), std::vector<std::string>{"MDX.AGE"});
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// On a sealed card file messages name the file that is there: MDX.AGE, never MDX.DAT, which
// exists only in memory.
TEST(SealedChoices, AMessageNamesMdxAge) {
  Sealed s(kOld);
  Os other;
  DirectoryLocks held(other);
  held.lockFor(s.h.path("MDX.AGE"));
  s.h.terminal.type(kAddKeys);
  std::string said;
  s.h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
    for (int row = 1; row <= kRows; ++row) {
      const std::string text = rowText(screen, row);
      if (said.empty() && text.find("IS IN USE") != std::string::npos) {
        said = text;
        return keys::kEscape;
      }
      if (text.find("Go back anyway (Y/N)?") != std::string::npos) return Key::character('Y');
    }
    return std::nullopt;
  });
  EXPECT_THROW(s.choose(3, addCards), OperationAbandoned);
  EXPECT_NE(said.find("MDX.AGE IS IN USE"), std::string::npos) << said;
  EXPECT_EQ(opened(s.h), kOld);
}

}  // namespace
}  // namespace talveron
