#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(KeySequences, ASequenceIsFreeWhenNoneStartsItAndItStartsNone) {
  const KeySequences known = {{"\x1b[A", Key::scan(keys::kUp)}, {"\x1bO", std::nullopt}};
  const struct {
    const char* bytes;
    bool free;
  } cases[] = {
      {"\x1b[B", true},   {"\x1b[A", false},  // bound already
      {"\x1b[", false},                       // starts "\x1b[A"
      {"\x1b[AB", false}, {"\x1bOM", false},  // started by a bound one
      {"\x1b", false},    {"\x1bP", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isFreeSequence(known, c.bytes), c.free) << c.bytes;
}

TEST(KeySequences, CommonSequencesFillInWhatTheTerminalsDescriptionLacks) {
  const KeySequences added = withCommonSequences({});
  const struct {
    const char* bytes;
    Key key;
  } cases[] = {
      {"\x1bOM", keys::kEnter},  // keypad Enter in application mode
      {"\x1b[D", Key::scan(keys::kLeft)},
      {"\x1bOD", Key::scan(keys::kLeft)},
      {"\x1b[1~", Key::scan(keys::kHome)},
      {"\x1b[4~", Key::scan(keys::kEnd)},
      {"\x1b[2~", Key::scan(keys::kInsert)},
      {"\x1b[3~", Key::scan(keys::kDelete)},
      {"\x1b[6~", Key::scan(keys::kPageDown)},
      {"\x1bOP", Key::scan(keys::kF1)},
      {"\x1b[21~", Key::scan(keys::kF10)},
      {"\x1b[1;5D", Key::scan(keys::kCtrlLeft)},
      {"\x1bOd", Key::scan(keys::kCtrlLeft)},
      {"\x1b[5C", Key::scan(keys::kCtrlRight)},
      {"\x1b[1;5F", Key::scan(keys::kCtrlEnd)},
      {"\x1b[8^", Key::scan(keys::kCtrlEnd)},
  };
  for (const auto& c : cases) {
    const auto found = added.find(c.bytes);
    ASSERT_NE(found, added.end()) << c.bytes;
    EXPECT_EQ(found->second, c.key) << c.bytes;
  }
}

TEST(KeySequences, TheTerminalsOwnSequencesWin) {
  const KeySequences terminal = {
      {"\x1bOM", Key::character('+')},   // a description that binds ESC O M otherwise
      {"\x1b[D", std::nullopt},          // a key it names but the program has no use for
      {"\x1b[1", Key::scan(keys::kF1)},  // a key that starts the common "\x1b[1~"
  };
  const KeySequences merged = withCommonSequences(terminal);
  EXPECT_EQ(merged.at("\x1bOM"), Key::character('+'));
  EXPECT_EQ(merged.at("\x1b[D"), std::nullopt);
  EXPECT_EQ(merged.count("\x1b[1~"), 0u);
  EXPECT_EQ(merged.count("\x1b[1;5D"), 0u);
  EXPECT_EQ(merged.at("\x1b[A"), Key::scan(keys::kUp));
}

}  // namespace
}  // namespace talveron
