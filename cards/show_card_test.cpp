/*
 * Runs showCard on a small card file with typed keys and checks the screen it leaves, by the text
 * in given cells or as a whole. Cards that share a name differ in their account, so the account
 * shown tells which match the search has reached. Two tests write 60 cards to find where the
 * search stops.
 */
#include "cards/show_card.h"

#include <gtest/gtest.h>

#include "cardfile/card_line.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

CardRecord card(const std::string& name, const std::string& account) {
  return {name, account, "11/91", "P.O. Box 15", "Springfield ST 00000", "800-555-0100", 1500, 20};
}

// The cards named Bank have accounts 1, 3 and 4. The Other card between them shows that a refusal
// leads to the next match, not to the next card of the file.
std::string threeOfAKind() {
  return cardLine(card("Bank", "1")) + cardLine(card("Other", "2")) + cardLine(card("Bank", "3")) +
         cardLine(card("Bank", "4"));
}

TEST(ShowCard, AsksForTheNameAtRowTwelve) {
  Harness h;
  h.writeFile("MDX.DAT", threeOfAKind());
  h.run(showCard);
  EXPECT_EQ(textAt(h.screen(), 12, 23, 18), "Credit card name: ");
  EXPECT_EQ(h.screen().row(), 12);
  EXPECT_EQ(h.screen().column(), 41);
}

TEST(ShowCard, QuestionBoxOverTheCard) {
  Harness h;
  h.writeFile("MDX.DAT", threeOfAKind());
  h.terminal.type("Bank\r");
  h.run(showCard);
  EXPECT_TRUE(matchesScreen(h.screen(), "show-question"));
}

// Y stays on the card shown and another key leads to the next match: NY refuses account 1 and
// stops on 3. With x, Enter, n the first two keys pass accounts 1 and 3, and n on account 4 brings
// the end message.
TEST(ShowCard, EachAnswerLeadsOn) {
  const struct {
    const char* keys;
    const char* lastAccount;  // the card on the screen at the end
    bool endOfFile;
    uint8_t endBackground;  // the colour "End of File." is written in
  } cases[] = {
      {"Y", "1", false, 0},        {"NY", "3", false, 0}, {"NNN", "4", true, kBlack},
      {"nnx", "4", true, kRed},  // another key on the last card keeps the question's colours
      {"x\rn", "4", true, kBlack},
  };
  for (const auto& c : cases) {
    Harness h;
    h.writeFile("MDX.DAT", threeOfAKind());
    h.terminal.type(std::string("Bank\r") + c.keys);
    ASSERT_TRUE(h.run(showCard)) << c.keys;
    EXPECT_EQ(textAt(h.screen(), 7, 12, 1), c.lastAccount) << c.keys;
    // Compares both ways: the message must be there once the last match is refused, and missing
    // after Y.
    EXPECT_EQ(textAt(h.screen(), 17, 34, 12) == "End of File.", c.endOfFile) << c.keys;
    if (c.endOfFile) {
      EXPECT_EQ(h.screen().cell(17, 34).background, c.endBackground) << c.keys;
      EXPECT_EQ(h.clock.pausedMs(), 1000);
    }
  }
}

// Another case, a blank before or after, a shortened name and an empty answer are no match, and
// the search then runs on to the end message.
TEST(ShowCard, OnlyTheExactNameMatches) {
  for (const char* typed : {"bank", "Bank ", "Ban", "", " Bank"}) {
    Harness h;
    h.writeFile("MDX.DAT", threeOfAKind());
    h.terminal.type(std::string(typed) + "\r");
    ASSERT_TRUE(h.run(showCard)) << typed;
    EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.") << typed;
    EXPECT_EQ(textAt(h.screen(), 2, 28, 7), std::string(7, ' ')) << typed;  // no card shown
  }
  Harness h;
  h.writeFile("MDX.DAT", threeOfAKind());
  h.terminal.type("Ban\r");
  ASSERT_TRUE(h.run(showCard));
  EXPECT_TRUE(matchesScreen(h.screen(), "show-no-match"));
}

TEST(ShowCard, EmptyFileEndsAtOnce) {
  Harness h;
  h.writeFile("MDX.DAT", "");
  h.terminal.type("Bank\r");
  ASSERT_TRUE(h.run(showCard));
  EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.");
}

TEST(ShowCard, OnlyTheFirstFiftyCardsAreSearched) {
  Harness h;
  std::string file;
  for (int i = 1; i <= 60; ++i) file += cardLine(card(i == 55 ? "Late" : "Early", "x"));
  h.writeFile("MDX.DAT", file);
  h.terminal.type("Late\r");
  ASSERT_TRUE(h.run(showCard));
  EXPECT_EQ(textAt(h.screen(), 17, 34, 12), "End of File.");
  EXPECT_EQ(textAt(h.screen(), 2, 28, 7), std::string(7, ' '));  // no card screen was shown
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// The search reads the first 50 cards, the 50th included: a card there is found, one at the
// 51st place is not.
TEST(ShowCard, TheSearchReachesTheFiftiethCardAndNoFurther) {
  for (const int place : {50, 51}) {
    testing::Harness h;
    std::string file;
    for (int n = 1; n <= 60; ++n) {
      file +=
          cardLine(card(n == place ? "Wanted" : "Card " + std::to_string(n), std::to_string(n)));
    }
    h.writeFile("MDX.DAT", file);
    h.terminal.type("Wanted\r");
    bool asked = false;
    // Gives no key until the question stands on row 21, so with the card at place 51 no Y is sent
    // and asked stays false.
    h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
      if (testing::rowText(screen, 21).find("Is this the record Y/N:") == std::string::npos) {
        return std::nullopt;
      }
      asked = true;
      return Key::character('Y');
    });
    h.run(showCard);
    EXPECT_EQ(asked, place == 50) << place;
  }
}

}  // namespace
}  // namespace talveron
