/*
 * Runs choice 4 from the name prompt to the end on queued keys, against a data file written first.
 * Most checks compare the whole file, because the old card, its neighbour and the appended copy
 * must each stand unaltered and in order. The screen tests stop feeding keys at the moment they
 * want to see.
 */
#include "cards/change_card.h"

#include <gtest/gtest.h>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

const CardRecord kOld{"First Bank",           "1234",         "11/91", "P.O. Box 15",
                      "Springfield ST 00000", "800-555-0100", 1500,    20};
const std::string kOther = cardLine({"Other", "9", "1/99", "Box 9", "Elsewhere", "555", 5, 1});

// The keys that find the old card and accept it.
std::string findOld() {
  // The name needs ENTER; the question about the found card takes the Y alone.
  return "First Bank\rY";
}

// One entry per field in screen order: name, account, credit line, fee, expires, address, city,
// phone.
std::string fields(const std::vector<std::string>& entries) {
  // The list may be shorter than eight: the run then waits at the next field, or further keys can
  // be joined on.
  std::string keys;
  for (const std::string& entry : entries) keys += entry + "\r";
  return keys;
}

const std::vector<std::string> kUnchanged(8, "");

TEST(ChangeCard, EnterEverywhereAppendsAnExactCopy) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld) + kOther);
  h.terminal.type(findOld() + fields(kUnchanged) + "Y\r" /* confirmation */ + "\r" /* disk */ +
                  "N" /* keep the old record */);
  ASSERT_TRUE(h.run(changeCard));
  // The copy goes to the end, behind the other card, and the old one keeps its place.
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kOld) + kOther + cardLine(kOld));
}

TEST(ChangeCard, OnlyExactlyNAtTheConfirmationEditsAgain) {
  for (const char* answer : {"", "Y", " n", "no"}) {
    Harness h;
    h.writeFile("MDX.DAT", cardLine(kOld));
    // Of the closing keys, the first ENTER ends the answer, the second is for the disk prompt, and
    // N keeps the old record.
    h.terminal.type(findOld() + fields({"", "5555"}) + fields({"", "", "", "", "", ""}) + answer +
                    "\r\rN");
    ASSERT_TRUE(h.run(changeCard)) << answer;
    CardRecord edited = kOld;
    edited.account = "5555";
    EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kOld) + cardLine(edited)) << answer;
  }
  // After "N" an empty entry gives the found card's value again, not the one typed before.
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  // The second round is accepted with ENTER alone, so two exact copies show that "5555" was
  // forgotten.
  h.terminal.type(findOld() + fields({"", "5555", "", "", "", "", "", ""}) + "n\r" +
                  fields(kUnchanged) + "\r\rN");
  ASSERT_TRUE(h.run(changeCard));
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kOld) + cardLine(kOld));
}

TEST(ChangeCard, TypedValuesReplaceAndZeroKeepsTheAmount) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  h.terminal.type(findOld() +
                  fields({"New Bank", "99", "0", "35.5", "12/99", "Box 1, Suite 200",
                          "Far Away City, ST 99999", "1-800-555-0199"}) +
                  "Y\r\rN");
  ASSERT_TRUE(h.run(changeCard));
  EXPECT_EQ(h.readFile("MDX.DAT"),
            cardLine(kOld) + cardLine({"New Bank", "99", "12/99", "Box 1, Suite 200",
                                       "Far Away City, ST 99999", "1-800-555-0199", 1500, 35.5f}));
}

TEST(ChangeCard, YesAtTheOldRecordQuestionRunsTheDeletionPass) {
  // The name is unchanged, so the pass asks about the old card and the new copy.
  const struct {
    // One answer with ENTER for each matching card in file order, so the first is for the old card
    // and the second for the edited one at the end.
    const char* answers;
    bool oldKept;
    bool newKept;
  } cases[] = {{"Y\rN\r", false, true}, {"Y\rY\r", false, false}, {"N\rN\r", true, true}};
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", cardLine(kOld) + kOther);
    h.terminal.type(findOld() + fields({"", "777", "", "", "", "", "", ""}) + "Y\r\rY" + c.answers +
                    "\r");
    ASSERT_TRUE(h.run(changeCard)) << c.answers;
    CardRecord edited = kOld;
    edited.account = "777";
    // The other card has a different name and must stay in every case, between the two if both are
    // kept.
    EXPECT_EQ(h.readFile("MDX.DAT"),
              (c.oldKept ? cardLine(kOld) : "") + kOther + (c.newKept ? cardLine(edited) : ""))
        << c.answers;
  }
}

TEST(ChangeCard, NoMatchLeavesTheFileUntouched) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  // No keys follow the name: without a match there is no question, no edit and no disk prompt.
  h.terminal.type("Nobody\r");
  ASSERT_TRUE(h.run(changeCard));
  EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.");
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kOld));
}

TEST(ChangeCard, PlaceholdersAndPromptsOnTheCardScreen) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  h.terminal.type(findOld());
  h.run(changeCard);
  EXPECT_TRUE(matchesScreen(h.screen(), "change-name-placeholder"));
  Harness address;
  address.writeFile("MDX.DAT", cardLine(kOld));
  // Five entries bring the run to the address, the first centred field. The new name must already
  // show on rows 5 and 11.
  address.terminal.type(findOld() + fields({"Newer Name", "", "", "0", "12/99"}));
  address.run(changeCard);
  EXPECT_TRUE(matchesScreen(address.screen(), "change-address-placeholder"));
  Harness confirm;
  confirm.writeFile("MDX.DAT", cardLine(kOld));
  // The new city line has 33 characters against 20, so its start moves from column 30 to 24. No
  // answer follows, which leaves the confirmation showing.
  confirm.terminal.type(findOld() + fields({"Newer Name", "", "", "0", "12/99", "",
                                            "A much longer city name, ST 00001", ""}));
  confirm.run(changeCard);
  EXPECT_TRUE(matchesScreen(confirm.screen(), "change-confirm"));
}

TEST(ChangeCard, OldRecordBox) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  // The box accepts only Y and N in either case, so the x is passed over and the question stays
  // up.
  h.terminal.type(findOld() + fields(kUnchanged) + "Y\r\rx");
  h.run(changeCard);
  EXPECT_TRUE(matchesScreen(h.screen(), "change-old-record"));
}

TEST(ChangeCard, DoubleQuotesCannotBeTyped) {
  Harness h;
  h.writeFile("MDX.DAT", cardLine(kOld));
  h.terminal.type(findOld() + fields({"A \"B\"", "", "", "", "", "Box \"9\"", "", ""}) + "Y\r\rN");
  ASSERT_TRUE(h.run(changeCard));
  CardRecord edited = kOld;
  edited.name = "A B";
  edited.address = "Box 9";
  EXPECT_EQ(h.readFile("MDX.DAT"), cardLine(kOld) + cardLine(edited));
  // Two quotes refused in the name and two in the address.
  EXPECT_EQ(h.terminal.beeps(), 4);
}

}  // namespace
}  // namespace talveron
