#include "screen/boxes.h"

#include <gtest/gtest.h>

#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_terminal.h"

namespace talveron {
namespace {

using testing::textAt;

class BoxesTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  FakeClock clock;
  Kit kit{terminal, clock};
};

// Texts that follow one another keep the fit rule each: a text that no longer fits on the row
// goes to the next one, as separate writes always have, instead of running past the side.
TEST_F(BoxesTest, TextsRightAfterOneAnotherFollowWhereTheLastEnded) {
  const FrameText texts[] = {{2, 4, "Dialing: "},
                             {2, kRightAfter, "VISA"},
                             {2, kRightAfter, " "},
                             {2, kRightAfter, "555-1234"}};
  drawWideBox(kit, 1, texts);
  EXPECT_EQ(textAt(kit.screen(), 2, 1, 26), "\xba  Dialing: VISA 555-1234 ");
  EXPECT_EQ(kit.screen().cell(2, 80).character, kSide);
  EXPECT_EQ(kit.screen().cell(3, 80).character, kBottomRight);

  const std::string longName(70, 'N');
  const FrameText overflowing[] = {{2, 4, "Dialing: "}, {2, kRightAfter, longName}};
  kit.clearScreen();
  drawWideBox(kit, 1, overflowing);
  EXPECT_EQ(textAt(kit.screen(), 2, 4, 12), "Dialing:    ");
}

// At a one-key prompt the hardware cursor waits where the answer goes, for screen readers,
// while the screen's own cursor stays below the box; once something is written it follows the
// screen's cursor again.
TEST_F(BoxesTest, AOneKeyQuestionHasTheHardwareCursorAtItsAnswer) {
  terminal.type("Y");
  askKey(kit, {20, 28, " Is this the record Y/N: "});
  EXPECT_EQ(terminal.cursor(), (HardwareCursor{21, 53, false}));
  EXPECT_EQ(kit.screen().row(), 23);
  kit.writeText("x");
  kit.present();
  EXPECT_EQ(terminal.cursor(), (HardwareCursor{23, 2, false}));
}

// The answer is typed right after the question, over its trailing blanks, in the box's colours;
// the normal colours come back once it is read.
TEST_F(BoxesTest, TypedAnswerStandsRightAfterTheQuestion) {
  kit.setColors(kYellow, kBlack, kBlue);
  terminal.type("y\r");
  EXPECT_EQ(askTyped(kit, {20, 27, " Delete this record Y/N:   "}), "y");
  EXPECT_EQ(textAt(kit.screen(), 21, 27, 29), "\xba Delete this record Y/N: y \xba");
  EXPECT_EQ(kit.screen().cell(21, 53), (Cell{'y', kYellow, kRed}));
  EXPECT_EQ(kit.screen().foreground(), kYellow);
  EXPECT_EQ(kit.screen().background(), kBlack);
  EXPECT_EQ(kit.screen().border(), kBlack);
}

}  // namespace
}  // namespace talveron
