/*
 * Checks how the program's built-in key sequences are merged into those of a terminal's
 * description. One test puts isFreeSequence against a small hand-made map; the others run
 * withCommonSequences on an empty, a conflicting and an xterm-like map and look up the result.
 * Together they fix the precedence: keypad characters override the description, which in turn
 * overrides the other common sequences. No terminal is needed, since the maps are built in place.
 */
#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

namespace talveron {
namespace {

TEST(KeySequences, ASequenceIsFreeWhenNoneStartsItAndItStartsNone) {
  // One entry has three bytes and one has two, so both directions of the check are met. ESC O M
  // fails because its two-byte start ESC O is bound; ESC [ fails because the lookup from it on
  // lands on ESC [ A.
  const KeySequences known = {{"\x1b[A", Key::scan(keys::kUp)},
                              {"\x1bO", Key::scan(keys::kOtherKey)}};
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
  // ASSERT_NE leaves the test on a missing sequence, before the end iterator could be
  // dereferenced.
  for (const auto& c : cases) {
    const auto found = added.find(c.bytes);
    ASSERT_NE(found, added.end()) << c.bytes;
    EXPECT_EQ(found->second, c.key) << c.bytes;
  }
}

// ESC [ H and ESC [ D keep their keys because a bound sequence isn't free, even when its key is
// kOtherKey.
TEST(KeySequences, TheTerminalsOwnSequencesWin) {
  const KeySequences terminal = {
      {"\x1b[H", Key::scan(keys::kF1)},        // a description that binds ESC [ H otherwise
      {"\x1b[D", Key::scan(keys::kOtherKey)},  // a key it names but the program has no use for
      {"\x1b[1", Key::scan(keys::kF1)},        // a key that starts the common "\x1b[1~"
  };
  const KeySequences merged = withCommonSequences(terminal);
  EXPECT_EQ(merged.at("\x1b[H"), Key::scan(keys::kF1));
  EXPECT_EQ(merged.at("\x1b[D"), Key::scan(keys::kOtherKey));
  // With ESC [ 1 bound, a longer sequence starting with it would be ambiguous, so both ESC [ 1 ~
  // and ESC [ 1 ; 5 D stay out.
  EXPECT_EQ(merged.count("\x1b[1~"), 0u);
  EXPECT_EQ(merged.count("\x1b[1;5D"), 0u);
  // Conflicts block only the sequences they touch: ESC [ A is still added.
  EXPECT_EQ(merged.at("\x1b[A"), Key::scan(keys::kUp));
}

TEST(KeySequences, TheKeypadsCharactersWinOverTheDescription) {
  // What xterm's description says of the keypad in application mode.
  const KeySequences xterm = {
      {"\x1bOw", Key::scan(keys::kHome)},         {"\x1bOy", Key::scan(keys::kPageUp)},
      {"\x1bOu", Key::scan(keys::kKeypadCentre)}, {"\x1bOq", Key::scan(keys::kEnd)},
      {"\x1bOs", Key::scan(keys::kPageDown)},     {"\x1bOM", keys::kEnter},
      {"\x1bOk", Key::scan(keys::kOtherKey)},     {"\x1bOp", Key::scan(keys::kOtherKey)},
  };
  const struct {
    const char* bytes;
    Key key;
  } cases[] = {
      {"\x1bOp", Key::character('0')}, {"\x1bOq", Key::character('1')},
      {"\x1bOr", Key::character('2')}, {"\x1bOs", Key::character('3')},
      {"\x1bOt", Key::character('4')}, {"\x1bOu", Key::character('5')},
      {"\x1bOv", Key::character('6')}, {"\x1bOw", Key::character('7')},
      {"\x1bOx", Key::character('8')}, {"\x1bOy", Key::character('9')},
      {"\x1bOn", Key::character('.')}, {"\x1bOk", Key::character('+')},
      {"\x1bOm", Key::character('-')}, {"\x1bOj", Key::character('*')},
      {"\x1bOo", Key::character('/')}, {"\x1bOM", keys::kEnter},
  };
  // The empty map takes the path that adds free sequences. The xterm map also takes the one that
  // replaces a bound key: ESC O q changes from End to '1', while ESC O r, which it lacks, is added
  // as '2'.
  for (const KeySequences& terminal : {KeySequences{}, xterm}) {
    const KeySequences merged = withCommonSequences(terminal);
    for (const auto& c : cases) {
      const auto found = merged.find(c.bytes);
      ASSERT_NE(found, merged.end()) << c.bytes;
      EXPECT_EQ(found->second, c.key) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace talveron
