#include "cli/card_text.h"

#include <gtest/gtest.h>

#include "text/cp437.h"

namespace talveron {
namespace {

TEST(CardText, EveryByteGoesOutAsItsGlyphAndComesBack) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string glyph;
    appendUtf8(glyph, glyphOf(static_cast<uint8_t>(b)));
    EXPECT_EQ(utf8FromCp437(byte), glyph) << b;
    EXPECT_EQ(cp437FromUtf8(glyph).bytes, byte) << b;
  }
  // Control bytes never reach a terminal raw: ESC is its arrow, NUL a space.
  EXPECT_EQ(utf8FromCp437(std::string_view("\x1b[2J\0", 5)), "\u2190[2J ");
  EXPECT_EQ(utf8FromCp437("Caf\x82, Inc."), "Café, Inc.");
}

TEST(CardText, TextThatCannotBeTakenSaysWhy) {
  const struct {
    std::string_view text;
    std::string_view problem;
  } cases[] = {
      {"\xff", "is not valid UTF-8"},
      {"caf\xc3", "is not valid UTF-8"},           // cut short
      {"\xc0\xaf", "is not valid UTF-8"},          // over-long "/"
      {"\xed\xa0\x80", "is not valid UTF-8"},      // a surrogate
      {"\xf4\x90\x80\x80", "is not valid UTF-8"},  // beyond U+10FFFF
      {"5 \u20ac", "holds \u20ac (U+20AC), which code page 437 lacks"},
      {"tab\there", "holds U+0009, which code page 437 lacks"},
      {"\u0085", "holds U+0085, which code page 437 lacks"},
  };
  for (const auto& c : cases) {
    const Cp437Text converted = cp437FromUtf8(c.text);
    EXPECT_FALSE(converted.bytes) << c.text;
    EXPECT_EQ(converted.problem, c.problem) << c.text;
  }
}

TEST(CardText, CaseFoldsLettersThatHaveBothCases) {
  const struct {
    std::string_view upper;
    std::string_view lower;
  } cases[] = {
      {"A", "a"},       {"Z", "z"},       {"\x90", "\x82"},  // É é
      {"\x8e", "\x84"}, {"\x99", "\x94"}, {"\xa5", "\xa4"},  // Ä ä, Ö ö, Ñ ñ
      {"\xe4", "\xe5"},                                      // Σ σ
      {"1", "1"},       {"\x85", "\x85"},                    // à has no capital here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldCase(static_cast<unsigned char>(c.upper[0])),
              static_cast<unsigned char>(c.lower[0]))
        << c.upper;
  }
}

}  // namespace
}  // namespace talveron
