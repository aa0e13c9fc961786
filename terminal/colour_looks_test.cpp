/*
 * Checks the pure functions that choose a colour mode, turn a PC colour combination into a pair
 * number and attributes, and list the pairs to set up. Most tests walk a table of inputs with
 * expected results, so a failure names its row. The last test ties the functions together: a pair
 * number handed out for drawing must also be in the set-up list, with matching ANSI colours.
 */
#include "terminal/colour_looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace talveron {
namespace {

// The rows sit on both sides of each limit. Sixteen-colour mode numbers its pairs 1 to 128, so a
// terminal offering 128 pairs, 0 to 127, falls back to eight colours. Eight-colour mode goes up to
// pair 63 and so needs 64.
TEST(ColourLooks, ModeFollowsTheTerminalsColoursAndPairs) {
  const struct {
    int colours;
    int pairs;
    ColourMode mode;
  } cases[] = {
      {256, 65536, ColourMode::kSixteen}, {16, 129, ColourMode::kSixteen},
      {16, 128, ColourMode::kEight},      {8, 64, ColourMode::kEight},
      {8, 63, ColourMode::kNone},         {7, 64, ColourMode::kNone},
      {0, 0, ColourMode::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colourModeFor(c.colours, c.pairs), c.mode) << c.colours << " " << c.pairs;
  }
}

TEST(ColourLooks, EachModeDrawsTheProgramsColours) {
  const ColourMode kNone = ColourMode::kNone;
  const ColourMode kEight = ColourMode::kEight;
  const ColourMode kSixteen = ColourMode::kSixteen;
  const struct {
    ColourMode mode;
    int foreground;
    int background;
    ColourLook look;
  } cases[] = {
      // yellow on red, the frames
      {kSixteen, 14, 4, {.pair = 14 * 8 + 4 + 1}},
      {kEight, 14, 4, {.pair = 6 * 8 + 4, .bold = true}},
      {kNone, 14, 4, {.bold = true, .reverse = true}},
      // white on blue, grey on black
      {kSixteen, 7, 1, {.pair = 58}},
      {kEight, 7, 1, {.pair = 57}},
      {kNone, 7, 1, {.reverse = true}},
      {kNone, 7, 0, {}},
      // black on black has no pair of its own in 8 colours: a blank; dark grey is dim grey
      {kSixteen, 0, 0, {.pair = 1}},
      {kEight, 0, 0, {.pair = 56, .hidden = true}},
      {kEight, 8, 0, {.pair = 56, .dim = true}},
      {kEight, 0, 4, {.pair = 4}},
      {kSixteen, 15, 7, {.pair = 128}},
  };
  for (const auto& c : cases) {
    const ColourLook look = colourLookOf(c.mode, c.foreground, c.background);
    EXPECT_EQ(look, c.look) << static_cast<int>(c.mode) << ": " << c.foreground << " on "
                            << c.background << " gave pair " << look.pair;
  }
}

// Only emptiness counts, not meaning: "0" and "no" turn colours off just as "1" does.
TEST(ColourLooks, NoColorSetAndNotEmptyTurnsColoursOff) {
  const struct {
    const char* value;
    bool colours;
  } cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"0", false}, {"no", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(coloursWanted(c.value), c.colours) << (c.value ? c.value : "unset");
  }
}

TEST(ColourLooks, PcColoursBecomeAnsiColours) {
  // Blue and red, cyan and brown swap places; the bright ones follow 8 places on.
  const short ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // For example PC 12 is 12 % 8 = 4, which maps to 1, plus 8 for the bright half: 9.
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColourOf(pc), ansi[pc]) << pc;
}

TEST(ColourLooks, PairsCoverEveryLookOfTheirMode) {
  EXPECT_TRUE(colourPairsFor(ColourMode::kNone).empty());
  for (const ColourMode mode : {ColourMode::kEight, ColourMode::kSixteen}) {
    const std::vector<ColourPair> pairs = colourPairsFor(mode);
    // 16 * 8 combinations give 128 pairs; 8 * 8 give 64, less pair 0, which cannot be redefined.
    EXPECT_EQ(pairs.size(), mode == ColourMode::kSixteen ? 128u : 63u);
    std::set<short> numbers;
    for (const ColourPair& pair : pairs) numbers.insert(pair.pair);
    EXPECT_EQ(numbers.size(), pairs.size()) << "a pair set up twice";
    EXPECT_EQ(numbers.count(0), 0u) << "pair 0 is the terminal's own";
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const ColourLook look = colourLookOf(mode, fg, bg);
        const auto found = std::find_if(pairs.begin(), pairs.end(),
                                        [&](const ColourPair& p) { return p.pair == look.pair; });
        // An assertion that ends the test here, because the checks below dereference the iterator.
        ASSERT_NE(found, pairs.end()) << fg << " on " << bg;
        EXPECT_EQ(found->background, ansiColourOf(bg)) << fg << " on " << bg;
        // Black on black borrows grey, hidden or dim; every other look keeps its colour.
        if (!look.hidden && !look.dim) {
          // Compared modulo 8 because eight-colour mode draws a bright colour with its dark pair
          // and bold: foreground 14 is ANSI 11, its pair holds 3, and 11 % 8 = 3.
          EXPECT_EQ(found->foreground % 8, ansiColourOf(fg) % 8) << fg;
        }
      }
    }
  }
  // 16 colours: bright yellow on red is ANSI 11 on 1.
  const std::vector<ColourPair> sixteen = colourPairsFor(ColourMode::kSixteen);
  EXPECT_NE(std::find(sixteen.begin(), sixteen.end(), ColourPair{14 * 8 + 4 + 1, 11, 1}),
            sixteen.end());
}

}  // namespace
}  // namespace talveron
