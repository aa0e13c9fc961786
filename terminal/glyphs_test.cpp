/*
 * Checks how a code page 437 byte is shown in the two kinds of locale. With Unicode the result is
 * a character and no line letter, even for frame bytes; without it, frame bytes give a line letter
 * and the rest a character or "?".
 */
#include "terminal/glyphs.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(ShownGlyph, UnicodeLocaleShowsEveryByteAsItsGlyph) {
  const struct {
    uint8_t byte;
    char32_t shown;
  } cases[] = {
      {201, U'\u2554'}, {205, U'\u2550'}, {186, U'\u2551'}, {196, U'\u2500'}, {1, U'\u263A'},
      {27, U'\u2190'},  {127, U'\u2302'}, {130, U'\u00E9'}, {0, U' '},        {'A', U'A'},
  };
  for (const auto& c : cases) {
    const ShownGlyph glyph = shownGlyph(c.byte, true);
    EXPECT_EQ(glyph.character, c.shown) << int{c.byte};
    EXPECT_EQ(glyph.lineDrawing, 0) << int{c.byte};
  }
}

// Single and double frames share letters: 218 and 201 both give 'l'. Bytes 31 and 127 lie just
// outside printable ASCII and so become "?".
TEST(ShownGlyph, OtherLocalesDrawFramesAsLinesAndShowOtherBytesAsQuestionMarks) {
  const struct {
    uint8_t byte;
    char lineDrawing;  // 0: the character below
    char32_t shown;
  } cases[] = {
      {201, 'l', 0},  {187, 'k', 0},  {200, 'm', 0},  {188, 'j', 0},  {205, 'q', 0}, {186, 'x', 0},
      {218, 'l', 0},  {217, 'j', 0},  {179, 'x', 0},  {196, 'q', 0},  {204, 't', 0}, {185, 'u', 0},
      {203, 'w', 0},  {202, 'v', 0},  {206, 'n', 0},  {216, 'n', 0},  {0, 0, U' '},  {' ', 0, U' '},
      {'~', 0, U'~'}, {'A', 0, U'A'}, {27, 0, U'?'},  {1, 0, U'?'},   {31, 0, U'?'}, {127, 0, U'?'},
      {130, 0, U'?'}, {176, 0, U'?'}, {219, 0, U'?'}, {255, 0, U'?'},
  };
  for (const auto& c : cases) {
    const ShownGlyph glyph = shownGlyph(c.byte, false);
    EXPECT_EQ(glyph.lineDrawing, c.lineDrawing) << int{c.byte};
    // A line letter takes precedence over the character, so the 0 in those rows is only a filler
    // and is not compared.
    if (c.lineDrawing == 0) {
      EXPECT_EQ(glyph.character, c.shown) << int{c.byte};
    }
  }
}

}  // namespace
}  // namespace talveron
