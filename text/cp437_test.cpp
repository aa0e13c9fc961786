/*
 * Checks the code page 437 table in both directions, and the UTF-8 encoder at three lengths.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(Cp437, GlyphsOfFramesControlsAndTheTop) {
  EXPECT_EQ(glyphOf(201), U'\u2554');
  EXPECT_EQ(glyphOf(205), U'\u2550');
  EXPECT_EQ(glyphOf(186), U'\u2551');
  EXPECT_EQ(glyphOf(187), U'\u2557');
  EXPECT_EQ(glyphOf(188), U'\u255D');
  EXPECT_EQ(glyphOf(200), U'\u255A');
  EXPECT_EQ(glyphOf(1), U'\u263A');
  EXPECT_EQ(glyphOf(27), U'\u2190');  // ESC shows as an arrow, never as a control
  EXPECT_EQ(glyphOf(127), U'\u2302');
  EXPECT_EQ(glyphOf('A'), U'A');
  EXPECT_EQ(glyphOf(126), U'~');
  EXPECT_EQ(glyphOf(128), U'\u00C7');
  EXPECT_EQ(glyphOf(255), U'\u00A0');
  EXPECT_EQ(glyphOf(0), U' ');
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // Starts at 1 because byte 0 shares the space glyph with byte 32 and so cannot map back to
  // itself.
  for (int b = 1; b < 256; ++b) EXPECT_EQ(byteOf(glyphOf(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(byteOf(U'\u20AC'), -1);  // the euro sign is not in the set
  EXPECT_EQ(byteOf(U'\u03B2'), 225);
}

TEST(Cp437, Utf8) {
  std::string out;
  appendUtf8(out, U'\u2554');
  appendUtf8(out, U'a');
  appendUtf8(out, U'\u00E9');
  // The literal is split because a hex escape takes every hex digit after it: "\x94a" would read
  // as one escape.
  EXPECT_EQ(out,
            "\xE2\x95\x94"
            "a"
            "\xC3\xA9");
}

}  // namespace
}  // namespace talveron
