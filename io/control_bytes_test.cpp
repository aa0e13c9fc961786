#include "io/control_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace talveron {
namespace {

TEST(EscapeControlBytes, ShowsEveryControlByteAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"MDX.DAT", "MDX.DAT"},
      {"", ""},
      // The title-setting and screen-clearing sequences of a planted name.
      {"\x1b]0;x\x07\x1b[2J", "\\e]0;x\\x07\\e[2J"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
      {" ~", " ~"},
      // A backslash stays, so an escaped text escaped again is unchanged.
      {"C:\\CARDS\\", "C:\\CARDS\\"},
      // Valid UTF-8 stays: two, three and four bytes, the last character there is.
      {"caf\xc3\xa9 \xe2\x95\x94 \xf0\x9f\x92\xb3 \xf4\x8f\xbf\xbf",
       "caf\xc3\xa9 \xe2\x95\x94 \xf0\x9f\x92\xb3 \xf4\x8f\xbf\xbf"},
      // C1 controls: a raw byte, and U+0080 to U+009F in UTF-8; U+00A0 is not one.
      {"\x9b"
       "2J",
       "\\x9b2J"},
      {"\xc2\x9b\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x9b\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
      // Bytes that are not valid UTF-8: a stray continuation, a cut sequence, an overlong ESC,
      // a surrogate, a value past U+10FFFF, lead bytes that never start a character.
      {"\x80", "\\x80"},
      {"\xe2\x95", "\\xe2\\x95"},
      {"\xe2\x95x", "\\xe2\\x95x"},
      {"\xc0\x9b", "\\xc0\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xff\xfe", "\\xff\\xfe"},
      // A character after a bad byte is still read as one.
      {"\xa0\xc3\xa9", "\\xa0\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
    EXPECT_EQ(escapeControlBytes(c.shown), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace talveron
