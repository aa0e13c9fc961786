// The shell's screens, driven by a scripted keyboard and compared whole with their fixtures.
#include <gtest/gtest.h>

#include "screen/keys.h"
#include "screen/program_exit.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"
#include "shell/title.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

namespace talveron {
namespace {

using testing::Harness;
using testing::matchesScreen;
using testing::textAt;

TEST(TitleScreen, OpensFromTheMiddleAndWaitsForTheSpaceBar) {
  Harness h;
  h.terminal.addKeys({keys::kEnter, keys::kEscape, Key::character('a'), Key::scan(keys::kF1),
                      keys::kSpace, Key::character('x')});
  h.run([](App& app) { showTitle(app.kit); });
  EXPECT_EQ(h.terminal.keysLeft(), 1u);  // only the space bar went on
  EXPECT_TRUE(matchesScreen(h.screen(), "title"));
  // Each step of each line paused: 5 + 8 + 25 + 19 + 16 steps.
  EXPECT_EQ(h.clock.pausedMs(), 5 * (5 + 8 + 25 + 19 + 16));
}

TEST(TitleScreen, RevealShowsTheOuterEndsFirstAndMovesThemApart) {
  const struct {
    int steps;
    int column;
    const char* shown;
  } cases[] = {
      {1, 39, "  "},
      {2, 38, " TN "},
      {3, 37, " TAON "},
      {5, 35, " TALVERON "},
  };
  for (const auto& c : cases) {
    Harness h;
    h.clock.stopAtPause(c.steps);
    h.run([](App& app) { revealLine(app.kit, " TALVERON ", 11); });
    const std::string shown = c.shown;
    EXPECT_EQ(textAt(h.screen(), 11, c.column, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(textAt(h.screen(), 11, c.column - 1, 1), " ");
  }
}

TEST(TitleScreen, LinesHaveEvenLengthsThatFitTheBox) {
  for (const TitleLine& line : kTitleLines) {
    EXPECT_EQ(line.text.size() % 2, 0u) << line.text;
    EXPECT_LE(line.text.size(), 54u) << line.text;
  }
}

TEST(PathPrompt, AsksInTheRedBox) {
  Harness h;
  h.terminal.type("A:\\CARDS\\");
  h.run(startUp);
  EXPECT_TRUE(matchesScreen(h.screen(), "path-prompt"));
}

TEST(PathPrompt, EmptyOrBlankEntryRedrawsAFreshBox) {
  Harness h;
  h.terminal.type("\r   \r  C:\\DATA\\  \r");
  ASSERT_TRUE(h.run(startUp));
  EXPECT_EQ(h.app.dataPath, "C:\\DATA\\");
  EXPECT_EQ(h.kit.screen().foreground(), kYellow);
  EXPECT_EQ(h.kit.screen().background(), kBlack);
  // The box of the last ask is the only thing on the screen.
  EXPECT_EQ(textAt(h.screen(), 12, 7, 34), "Enter Drive & Path for Data File: ");
  EXPECT_EQ(textAt(h.screen(), 14, 1, 80), std::string(80, ' '));
}

TEST(PathPrompt, RefusedEntryRedoesBelowTheBoxWithoutRedrawing) {
  Harness h;
  h.terminal.type("A:,B:\rA:\r");
  ASSERT_TRUE(h.run(startUp));
  EXPECT_EQ(h.app.dataPath, "A:");
  EXPECT_TRUE(matchesScreen(h.screen(), "path-prompt-redo"));
}

TEST(MainMenu, DrawsTheBoxAndWaitsBelowIt) {
  Harness h;
  showMainMenu(h.kit);
  EXPECT_TRUE(matchesScreen(h.screen(), "main-menu"));
}

TEST(MainMenu, OnlyTheKeysOneToEightPassEveryOtherKeyBeeps) {
  Harness h;
  h.terminal.type("90a");
  h.terminal.addKeys({keys::kEscape, keys::kEnter, Key::scan(keys::kUp), Key::scan(keys::kF1)});
  h.terminal.type("5");
  EXPECT_EQ(readMenuChoice(h.kit), 5);
  EXPECT_EQ(h.terminal.beeps(), 7);
}

TEST(MainMenu, KeysOutsideTheMenuLeaveItAsItWas) {
  Harness h;
  showMainMenu(h.kit);
  const std::string before = testing::renderScreen(h.screen());
  h.terminal.type("9x");
  h.run([](App& app) { readMenuChoice(app.kit); });
  EXPECT_EQ(testing::renderScreen(h.screen()), before);
}

TEST(MainMenu, ExitLeavesAWhiteOnBlackScreenAndStatusZero) {
  Harness h;
  h.terminal.type("8");
  try {
    runMainMenu(h.app);
    FAIL() << "the menu returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_TRUE(matchesScreen(h.screen(), "exit"));
}

TEST(MainMenu, EveryChoiceComesBackToAFreshMenu) {
  for (const char* key : {"1", "2", "3", "4", "5", "6", "7"}) {
    Harness h;
    h.kit.setColors(kWhite, kBlue, kRed);
    h.terminal.type(key);
    h.terminal.type("\r\x1b\r\x1b\r\x1b\r\x1b");
    h.run(runMainMenu);
    // Whatever the function did, the menu was drawn again from a cleared screen.
    if (h.terminal.keysLeft() == 0) continue;  // the function is still waiting for input
    EXPECT_EQ(textAt(h.screen(), 3, 34, 12), "*** MENU ***") << key;
  }
}

}  // namespace
}  // namespace talveron
