// The real program on a sealed card file: the passphrase box, a wrong passphrase, ESCAPE back to
// the data path, a round of add, list and delete that Debian's age then opens, two programs on
// one sealed file, and menu choice 7 refused.
#include <algorithm>
#include <filesystem>

#include "cardfile/card_line.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/sealed_bytes.h"
#include "tests/support/terminal_run.h"

namespace talveron::e2e {
namespace {

using testing::ageDecrypt;
using testing::kAge;

// Seals the file in SetUp, is typed into the box and opens the result with age, so all three uses
// must stay the same.
constexpr std::string_view kPassphrase = "kiwi banana";

// One record as the card file stores it. Only name and account vary; a card typed in a test must
// repeat the other values here, or the byte-for-byte comparison at its end fails.
std::string line(const std::string& name, const std::string& account) {
  return cardLine(CardRecord{name, account, "11/91", "Box 1", "Town, ST", "555-0100", 1500, 20});
}

class SealedFileE2e : public E2eTest {
 protected:
  // GTEST_SKIP returns from SetUp and the test body does not run. kOld is a member with an
  // initializer, so it is already filled when SetUp seals it.
  void SetUp() override {
    if (!std::filesystem::exists(kAge)) GTEST_SKIP() << "Debian's age is not installed";
    writeFile("MDX.AGE", sealBytes(newSealKey(kPassphrase, 10), kOld));
  }
  // The names are sorted because a directory is read in no set order. Names starting with a dot
  // are left out, so the expected lists hold card files alone.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // From the title to the passphrase box.
  static void reachPassphrase(TmuxSession& session) {
    ASSERT_TRUE(session.waitForText("Press SpaceBar to continue", 22)) << session.picture();
    session.press("Space");
    ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
    enter(session, "A:");
    ASSERT_TRUE(session.waitForText("Enter passphrase:", 12)) << session.picture();
  }
  static void reachMenu(TmuxSession& session) {
    reachPassphrase(session);
    enter(session, std::string(kPassphrase));
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  }
  // Yes to the question about the card, then ENTER at the end of the pass.
  static void finishDeletion(TmuxSession& session) {
    enter(session, "Y");
    ASSERT_TRUE(session.waitForText("Press ENTER to continue", 21)) << session.picture();
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  }
  static void quit(TmuxSession& session) {
    session.type("8");
    EXPECT_EQ(session.waitForExit(), 0);
  }

  const std::string kOld = line("Alpha", "1111") + line("Beta", "2222");
};

TEST_F(SealedFileE2e, TheBoxMasksAWrongPassphraseSaysSoAndEscapeGoesBackToTheDataPath) {
  TmuxSession session(dir());
  reachPassphrase(session);
  session.type("wrong");
  // One asterisk for each of the five letters of "wrong". The wait also makes sure that the whole
  // entry has arrived before ENTER is pressed.
  ASSERT_TRUE(session.waitForText("Enter passphrase: *****", 12)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("Wrong passphrase: it does not open MDX.AGE.", 15))
      << session.picture();
  session.press("Escape");
  ASSERT_TRUE(session.waitForText("Enter Drive & Path for Data File:", 12)) << session.picture();
  // The same path typed again has to bring the box back: the failed try must neither open the file
  // nor lock it out.
  enter(session, "A:");
  enter(session, std::string(kPassphrase));
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  quit(session);
  EXPECT_EQ(names(), std::vector<std::string>{"MDX.AGE"});
}

TEST_F(SealedFileE2e, AddListAndDeleteOnASealedFileThatAgeThenOpens) {
  TmuxSession session(dir());
  reachMenu(session);
  // The values go in the order of the entry screen, credit line and annual fee before the expiry
  // date, which is not the order of CardRecord.
  addOneCard(session, {"Gamma", "3333", "1500", "20", "11/91", "Box 1", "Town, ST", "555-0100"});
  // A failed ASSERT in a helper leaves only that helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  // Checked while the program still runs, so a plain or temporary file left beside the sealed one
  // after the append shows up even if quitting would remove it.
  EXPECT_EQ(names(), std::vector<std::string>{"MDX.AGE"});

  startListing(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session.waitForText("Press ENTER to continue.", 22)) << session.picture();
  // The list starts at row 6, so with Alpha at 6 and Beta at 7 the appended Gamma stands at row 8.
  ASSERT_TRUE(session.waitForText("Gamma", 8)) << session.picture();
  session.press("Enter");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();

  session.type("6");
  ASSERT_TRUE(session.waitForText("Credit card name:", 12)) << session.picture();
  enter(session, "Alpha");
  ASSERT_TRUE(session.waitForText("Delete this record Y/N:", 21)) << session.picture();
  finishDeletion(session);
  quit(session);
  EXPECT_EQ(names(), std::vector<std::string>{"MDX.AGE"});
  const std::optional<std::string> plain = ageDecrypt(dir() / "MDX.AGE", kPassphrase);
  ASSERT_TRUE(plain);
  // Alpha is gone and the rest keep their order, with Gamma after the older card.
  EXPECT_EQ(*plain, line("Beta", "2222") + line("Gamma", "3333"));
}

TEST_F(SealedFileE2e, ASecondProgramFindsTheSealedFileInUse) {
  TmuxSession first(dir(), {}, {.name = "first"});
  TmuxSession second(dir(), {}, {.name = "second"});
  // Both programs get to the menu on the same file: being at the menu holds no lock.
  reachMenu(first);
  reachMenu(second);
  first.type("6");
  ASSERT_TRUE(first.waitForText("Credit card name:", 12)) << first.picture();
  enter(first, "Alpha");
  // The first program now waits in the middle of its deletion pass with the file locked, which is
  // what the second one must run into.
  ASSERT_TRUE(first.waitForText("Delete this record Y/N:", 21)) << first.picture();
  second.type("6");
  ASSERT_TRUE(second.waitForText("Credit card name:", 12)) << second.picture();
  enter(second, "Beta");
  ASSERT_TRUE(second.waitForText("IS IN USE BY ANOTHER PROGRAM")) << second.picture();
  // The first pass has to end before ENTER is pressed in the second program, because ENTER tries
  // the file again and would meet the same lock.
  finishDeletion(first);
  second.press("Enter");
  ASSERT_TRUE(second.waitForText("Delete this record Y/N:", 21)) << second.picture();
  finishDeletion(second);
  quit(first);
  quit(second);
  const std::optional<std::string> plain = ageDecrypt(dir() / "MDX.AGE", kPassphrase);
  ASSERT_TRUE(plain);
  // Both deletions must survive. Had the second program written back cards it read before the
  // first deletion, Alpha would be here again. The file itself remains, sealed around no cards.
  EXPECT_EQ(*plain, "");
}

TEST_F(SealedFileE2e, EncodingIsRefused) {
  TmuxSession session(dir());
  reachMenu(session);
  // The sealed bytes are kept, not the cards, so that sealing the same cards anew would also count
  // as a change.
  const std::string before = readFile("MDX.AGE");
  session.type("7");
  ASSERT_TRUE(session.waitForText("The card file is sealed (MDX.AGE): encoding would write", 12))
      << session.picture();
  session.type("x");
  ASSERT_TRUE(session.waitForText("*** MENU ***", 3)) << session.picture();
  quit(session);
  EXPECT_EQ(readFile("MDX.AGE"), before);
  EXPECT_EQ(names(), std::vector<std::string>{"MDX.AGE"});
}

}  // namespace
}  // namespace talveron::e2e
