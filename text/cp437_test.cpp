#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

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
namespace talveron {
namespace {

// The whole table, both ways, against sources of its own: the system's IBM437 converter for the
// bytes from 128 on, ASCII between, and the graphic forms of the control bytes as they are
// printed on a PC's screen.
TEST(Cp437, TheWholeTableBothWays) {
  std::u32string expected(256, U'\0');
  expected[0] = U' ';
  const std::u32string controls =
      U"\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
      U"\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F"
      U"\u2194\u25B2\u25BC";
  for (size_t b = 1; b < 32; ++b) expected[b] = controls[b - 1];
  for (size_t b = 32; b < 127; ++b) expected[b] = static_cast<char32_t>(b);
  expected[127] = U'\u2302';
  iconv_t convert = iconv_open("UTF-32LE", "IBM437");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1)) << "no IBM437 converter";
  for (size_t b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* from = &in;
    char* to = reinterpret_cast<char*>(&out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(convert, &from, &inLeft, &to, &outLeft), static_cast<size_t>(-1)) << b;
    expected[b] = out;
  }
  iconv_close(convert);
  for (size_t b = 0; b < 256; ++b) {
    EXPECT_EQ(glyphOf(static_cast<uint8_t>(b)), expected[b]) << b;
    if (b > 0) {
      EXPECT_EQ(byteOf(expected[b]), static_cast<int>(b)) << b;
    }
  }
  // The control characters themselves are no glyph: typed or pasted, they never become a byte
  // of the data (U+007F is not the house of byte 127).
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_EQ(byteOf(c), -1) << static_cast<unsigned>(c);
  EXPECT_EQ(byteOf(U'\u007F'), -1);
}

}  // namespace
}  // namespace talveron
