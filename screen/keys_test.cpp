#include "screen/keys.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(Key, ACharacterAndAScanCodeOfTheSameNumberAreDifferentKeys) {
  EXPECT_NE(Key::character('H'), Key::scan(keys::kUp));  // both 72
  EXPECT_NE(Key::character('\0'), Key::scan(0));
  EXPECT_EQ(Key::character('\r'), keys::kEnter);
  EXPECT_EQ(Key::scan(keys::kLeft), Key::scan(75));
  EXPECT_EQ(Key::scan(keys::kUp).asCharacter(), '\0');
  EXPECT_EQ(Key::character('H').scanCode(), 0);
}

TEST(Key, OneOfComparesCharactersExactly) {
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
