/*
 * Checks that a key's identity is its kind together with its byte. The cases lean on numbers that
 * two kinds share, such as 72 for 'H' and for the Up arrow, because a comparison of the bytes
 * alone would take them for one key.
 */
#include "screen/keys.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(Key, ACharacterAndAScanCodeOfTheSameNumberAreDifferentKeys) {
  EXPECT_NE(Key::character('H'), Key::scan(keys::kUp));  // both 72
  EXPECT_NE(Key::character('\0'), Key::scan(0));
  EXPECT_EQ(Key::character('\r'), keys::kEnter);
  EXPECT_EQ(Key::scan(keys::kLeft), Key::scan(75));
  // Character 0 here means "has no character", so asCharacter() alone cannot tell an arrow from
  // Key::character('\0'); isScan() can.
  EXPECT_EQ(Key::scan(keys::kUp).asCharacter(), '\0');
  EXPECT_EQ(Key::character('H').scanCode(), 0);
}

TEST(Key, ATypedGlyphOfAControlByteIsThatByteButNotItsKey) {
  const Key arrow = Key::literal(27);  // "←"
  EXPECT_NE(arrow, keys::kEscape);
  EXPECT_NE(Key::literal(13), keys::kEnter);
  EXPECT_NE(Key::literal(3), keys::kCtrlC);
  EXPECT_EQ(arrow, Key::literal(27));
  EXPECT_EQ(arrow.asCharacter(), '\x1b');
  EXPECT_EQ(arrow.scanCode(), 0);
  EXPECT_TRUE(arrow.isLiteral());
  EXPECT_FALSE(arrow.isCharacter());
  EXPECT_FALSE(arrow.isScan());
  EXPECT_FALSE(Key::literal(13).isOneOf("\r\x1bYy"));
}

TEST(Key, OneOfComparesCharactersExactly) {
  // The scan rows carry numbers that match an accepted letter: 89 is 'Y' and kEnd, 79, is 'O'. An
  // empty list accepts no key.
  const struct {
    Key key;
    const char* accepted;
    bool oneOf;
  } cases[] = {
      {Key::character('Y'), "Yy", true},      {Key::character('y'), "Yy", true},
      {Key::character('Y'), "y", false},      {Key::character('\r'), "\r\x1b", true},
      {Key::scan('Y'), "Yy", false},          {Key::scan(keys::kEnd), "O", false},
      {Key::character('\xE9'), "\xE9", true}, {Key::character('n'), "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.isOneOf(c.accepted), c.oneOf)
        << int{c.key.asCharacter()} << "/" << int{c.key.scanCode()} << " in \"" << c.accepted
        << "\"";
  }
}

}  // namespace
}  // namespace talveron
