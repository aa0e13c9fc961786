#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace talveron {
namespace {

TEST(Utf8, OnlyTheShortestFormOfACharacterReads) {
  const struct {
    std::string bytes;
    char32_t character;  // 0: not a character
  } cases[] = {
      {"A", U'A'},
      {"\xc3\xa9", U'\u00e9'},
      {"\xe2\x95\x94", U'\u2554'},
      {"\xf0\x9f\x92\xb3", U'\U0001F4B3'},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF'},
      {"\xee\x80\x80", U'\uE000'},
      // Overlong forms: A, ESC and U+07FF, U+FFFF written longer than they are.
      {"\xc1\x81", 0},
      {"\xe0\x81\x81", 0},
      {"\xc0\x9b", 0},
      {"\xe0\x9f\xbf", 0},
      {"\xf0\x8f\xbf\xbf", 0},
      // Surrogates, and past U+10FFFF.
      {"\xed\xa0\x80", 0},
      {"\xed\xbf\xbf", 0},
      {"\xf4\x90\x80\x80", 0},
      {"\xf5\x80\x80\x80", 0},
      // A continuation byte alone, a sequence cut short, one broken by a new lead.
      {"\x80", 0},
      {"\xe2\x95", 0},
      {"\xe2\x95x", 0},
      {"\xc3\xc3\xa9", 0},
  };
  for (const auto& c : cases) {
    char32_t character = 0;
    const size_t length = decodeUtf8(c.bytes, 0, character);
    if (c.character == 0) {
      EXPECT_EQ(length, 0u) << c.bytes;
    } else {
      EXPECT_EQ(length, c.bytes.size()) << c.bytes;
      EXPECT_EQ(character, c.character) << c.bytes;
    }
  }
}

// Fed a byte at a time, a byte that breaks a character may start the next one.
TEST(Utf8, ABrokenCharacterLeavesTheByteThatBrokeItToBeReadAgain) {
  Utf8Decoder decoder;
  bool retake = false;
  EXPECT_EQ(decoder.feed(0xc3, retake), Utf8Decoder::Step::kMore);
  EXPECT_EQ(decoder.feed('x', retake), Utf8Decoder::Step::kInvalid);
  EXPECT_TRUE(retake);
  EXPECT_EQ(decoder.feed('x', retake), Utf8Decoder::Step::kCharacter);
  EXPECT_EQ(decoder.character(), U'x');
  EXPECT_EQ(decoder.feed(0xe0, retake), Utf8Decoder::Step::kMore);
  EXPECT_EQ(decoder.feed(0x81, retake), Utf8Decoder::Step::kInvalid);
  EXPECT_EQ(decoder.feed(0x81, retake), Utf8Decoder::Step::kInvalid);
  EXPECT_FALSE(retake);
}

}  // namespace
}  // namespace talveron
