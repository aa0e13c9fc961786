/*
 * Checks the centring arithmetic by itself, then whole card screens against stored ones, with
 * ordinary values and with values too wide for their places.
 */
#include "cards/card_screen.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;

TEST(CentringColumn, HalvesGoToTheEvenColumn) {
  const struct {
    size_t length;
    int column;
  } cases[] = {{9, 36}, {10, 35}, {11, 34}, {13, 34}, {21, 30}, {23, 28},
               {78, 1}, {79, 1},  {80, 1},  {200, 1}, {0, 40},  {1, 40}};
  for (const auto& c : cases) EXPECT_EQ(centringColumn(c.length), c.column) << c.length;
}

TEST(CardScreen, ShowsTheCardUnderItsTitle) {
  Harness h;
  h.app.cards[3] = {"First Bank",           "1234",         "11/91", "P.O. Box 15",
                    "Springfield ST 00000", "800-555-0100", 1500,    20};
  h.kit.setColors(kYellow, kBlack, kBlack);
  drawCardScreen(h.kit, "Display Specific Record", 28, h.app.cards[3]);
  EXPECT_TRUE(matchesScreen(h.screen(), "card-screen"));
}

TEST(CardScreen, WideAmountsAndLongTextsFollowTheTextRules) {
  Harness h;
  // 78 letters fit on row 11 from column 1, but not on row 5 after the six characters of "Name: ".
  // The 90 of the address exceed a row of 80 anywhere.
  h.app.cards[1] = {std::string(78, 'N'), "1", "12/99", std::string(90, 'A'), "", "", 123456, 1500};
  drawCardScreen(h.kit, "Record Deletion", 33, h.app.cards[1]);
  EXPECT_TRUE(matchesScreen(h.screen(), "card-screen-wide"));
}

}  // namespace
}  // namespace talveron
