// The shell's screens, driven by a scripted keyboard and compared whole with their fixtures.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/data_disk.h"
#include "cardfile/card_line.h"
#include "encoding/encode_decode.h"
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

// The start-up and the menu as the program runs them, with the screens' side of the card store.
void startUpAsTheProgram(App& app) {
  SealedCardFile sealed(app);
  startUp(app, sealed);
}
void runMenuAsTheProgram(App& app) {
  SealedCardFile sealed(app);
  runMainMenu(app, sealed);
}

TEST(PathPrompt, AsksInTheRedBox) {
  Harness h;
  h.terminal.type("A:\\CARDS\\");
  h.run(startUpAsTheProgram);
  EXPECT_TRUE(matchesScreen(h.screen(), "path-prompt"));
}

TEST(PathPrompt, EmptyOrBlankEntryRedrawsAFreshBox) {
  Harness h;
  h.terminal.type("\r   \r  C:\\DATA\\  \r");
  ASSERT_TRUE(h.run(startUpAsTheProgram));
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
  ASSERT_TRUE(h.run(startUpAsTheProgram));
  EXPECT_EQ(h.app.dataPath, "A:");
  EXPECT_TRUE(matchesScreen(h.screen(), "path-prompt-redo"));
}

// A data path from the command line (--data) is the answer: the question is not asked, no key
// is read, and nothing of the path box is drawn.
TEST(PathPrompt, AGivenDataPathIsTheAnswer) {
  Harness h;
  h.terminal.type("A:\r");
  SealedCardFile sealed(h.app);
  ASSERT_TRUE(h.run([&](App& app) { startUp(app, sealed, std::string("C:\\MISSING\\")); }));
  EXPECT_EQ(h.app.dataPath, "C:\\MISSING\\");
  EXPECT_EQ(h.terminal.keysLeft(), 3u);
  EXPECT_EQ(textAt(h.screen(), 12, 1, 80), std::string(80, ' '));
}

// Going back from the passphrase of a sealed file given so asks the question as ever.
TEST(PathPrompt, GoingBackFromAGivenPathAsksTheQuestion) {
  Harness h;
  h.writeFile("MDX.AGE", "age-encryption.org/v1\n");  // cut short: refused, back to the question
  SealedCardFile sealed(h.app);
  h.terminal.type("x");  // past the refusal
  EXPECT_FALSE(h.run([&](App& app) { startUp(app, sealed, h.dir()); }));
  EXPECT_EQ(textAt(h.screen(), 12, 7, 34), "Enter Drive & Path for Data File: ");
}

TEST(MainMenu, DrawsTheBoxAndWaitsBelowIt) {
  Harness h;
  h.kit.setColors(kYellow, kBlack, kBlack);  // as the start-up and every choice leave them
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
    runMenuAsTheProgram(h.app);
    FAIL() << "the menu returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_TRUE(matchesScreen(h.screen(), "exit"));
}

// Each choice, given the keys that take it to its end or give it up, comes back to the menu drawn
// afresh on a cleared screen, whatever colours were set before it.
TEST(MainMenu, EveryChoiceComesBackToAFreshMenu) {
  const std::string owner = "Pat Holder\r12 Elm Street\rSpringfield\rST 00000\rMay 1, 1991\r";
  const struct {
    const char* choice;
    std::string keys;      // for the choice, after its menu key
    bool lockedElsewhere;  // another program holds the data file
  } cases[] = {
      {"1", "S\r\r", false},                // on the screen, the data disk, the closing prompt
      {"2", "Bank\rN", false},              // the card, not the one: end of file
      {"3", "END\r\r", false},              // no card, the data disk
      {"3", "END\r\r\x1b", true},           // ESCAPE at the message that the file is in use
      {"4", "Nobody\r", false},             // no such card
      {"5", owner + "N\r1\r\r\rN", false},  // no call; printer 1, ready, the disk; card passed over
      {"6", "Bank\rN\r\r", false},          // the card kept, the closing box
      {"7", "3\r", false},                  // back out of the encode menu
  };
  for (const auto& c : cases) {
    Harness h;
    for (size_t i = 0; i < h.app.devices.printers.size(); ++i) {
      h.app.devices.printers[i] = h.path("lpt" + std::to_string(i + 1));
    }
    h.writeFile("MDX.DAT",
                cardLine({"Bank", "1", "11/91", "Box 1", "Town, ST", "800-555-0100", 1500, 20}));
    Harness other;
    if (c.lockedElsewhere) other.app.choice().lockFor(h.path("MDX.DAT"));
    h.kit.setColors(kWhite, kBlue, kRed);
    h.terminal.type(c.choice);
    h.terminal.type(c.keys);
    // The menu is on the screen for the choice's key and for the wait after the choice, never
    // for a key meant for the choice.
    int keysAtTheMenu = 0;
    h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
      if (textAt(screen, 3, 34, 12) == "*** MENU ***") ++keysAtTheMenu;
      return std::nullopt;
    });
    EXPECT_FALSE(h.run(runMenuAsTheProgram)) << c.choice;
    EXPECT_EQ(h.terminal.keysLeft(), 0u) << c.choice;
    EXPECT_EQ(keysAtTheMenu, 2) << c.choice;
    EXPECT_EQ(h.terminal.beeps(), 0) << c.choice;
    EXPECT_TRUE(matchesScreen(h.screen(), "main-menu")) << c.choice;
  }
}

}  // namespace
}  // namespace talveron
namespace talveron {
namespace {

// At these one-key prompts the hardware cursor, which screen readers follow, waits right after
// the question, not at the start of the next row.
TEST(OneKeyPrompts, TheHardwareCursorWaitsAtTheAnswer) {
  const struct {
    const char* name;
    std::function<void(App&)> run;
    std::string keys;
    std::string prompt;  // on the screen while the key is waited for
    HardwareCursor cursor;
  } cases[] = {
      {"the title",
       [](App& app) { showTitle(app.kit); },
       " ",
       "Press SpaceBar to continue",
       {22, 53, false}},
      {"the data disk",
       [](App& app) { askDataDisk(app, DiskPromptColours::kGreyOnBlue); },
       "\r",
       "Insert data disk - press enter",
       {16, 55, false}},
      {"the encode closing message",
       encodeDataFile,
       "k\r\rN",
       "File has been ENCODED. Delete original file Y/N:",
       {12, 64, false}},
  };
  for (const auto& c : cases) {
    testing::Harness h;
    h.writeFile("MDX.DAT", "\"A\",\"1\",\"\",\"\",\"\",\"\",0,0\r\n");
    h.terminal.type(c.keys);
    std::optional<HardwareCursor> seen;
    h.terminal.replyWhen([&](const ScreenModel& screen) -> std::optional<Key> {
      for (int row = 1; row <= kRows && !seen; ++row) {
        if (testing::rowText(screen, row).find(c.prompt) != std::string::npos)
          seen = h.terminal.cursor();
      }
      return std::nullopt;
    });
    h.run(c.run);
    ASSERT_TRUE(seen) << c.name;
    EXPECT_EQ(*seen, c.cursor) << c.name << ": " << seen->row << "," << seen->column;
  }
}

}  // namespace
}  // namespace talveron
