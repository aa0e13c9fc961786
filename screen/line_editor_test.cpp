#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"

namespace talveron {
namespace {

using keys::extended;

// Feeds keys; a key text longer than one character that does not start with "\0" is typed
// character by character.
LineEditor edit(const std::vector<std::string>& sequence) {
  LineEditor editor;
  for (const std::string& key : sequence) {
    if (keys::isExtended(key) || key.size() <= 1) {
      editor.apply(key);
    } else {
      for (const char c : key) editor.apply(std::string(1, c));
    }
  }
  return editor;
}

TEST(LineEditor, EditingKeys) {
  const std::string left = extended(keys::kLeft), right = extended(keys::kRight);
  const std::string home = extended(keys::kHome), end = extended(keys::kEnd);
  const std::string ins = extended(keys::kInsert), del = extended(keys::kDelete);
  const std::string wordLeft = extended(keys::kCtrlLeft), wordRight = extended(keys::kCtrlRight);
  const std::string eraseToEnd = extended(keys::kCtrlEnd);
  const struct {
    std::vector<std::string> keys;
    const char* text;
    size_t position;
  } cases[] = {
      {{"abc"}, "abc", 3},
      {{"abc", left, left, "X"}, "aXc", 2},              // overwrite by default
      {{"abc", home, ins, "XY"}, "XYabc", 2},            // Ins inserts
      {{"abc", home, ins, "X", right, "Y"}, "XaYc", 3},  // a move ends inserting
      {{"abc", home, ins, ins, "X"}, "Xbc", 1},          // Ins toggles
      {{"abc", ins, left, "X"}, "abX", 3},               // Left switches back too
      {{"abc", "\b"}, "ab", 2},
      {{"abc", home, "\b"}, "abc", 0},
      {{"abc", home, del}, "bc", 0},
      {{"abc", del}, "abc", 3},
      {{"one two", home, eraseToEnd}, "", 0},
      {{"one two", wordLeft, eraseToEnd}, "one ", 4},
      {{"one two  three", home, wordRight}, "one two  three", 4},
      {{"one two  three", home, wordRight, wordRight}, "one two  three", 9},
      {{"one two  three", wordLeft, wordLeft}, "one two  three", 4},
      {{"a-b", wordLeft}, "a-b", 2},
      {{"abc", "\x1b"}, "", 0},
      {{"abc", ins, "\x1b", "xy", home, "Z"}, "Zy", 1},  // ESCAPE ends inserting
      {{"\t"}, "        ", 8},
      {{"abc", "\t"}, "abc     ", 8},
      {{"abc", home, "\t"}, "        abc", 8},  // Tab inserts spaces
      {{"abc", end, left, right, right}, "abc", 3},
  };
  for (const auto& c : cases) {
    const LineEditor editor = edit(c.keys);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.position(), c.position) << editor.text();
  }
}

TEST(LineEditor, OutcomesOfKeys) {
  LineEditor editor;
  EXPECT_EQ(editor.apply("\r"), LineEditor::Outcome::kEnter);
  EXPECT_EQ(editor.apply("\x03"), LineEditor::Outcome::kBreak);
  EXPECT_EQ(editor.apply(extended(keys::kUp)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(extended(keys::kDown)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(extended(keys::kF1)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply("\x01"), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply("\xE9"), LineEditor::Outcome::kEdited);  // a code page 437 letter
  EXPECT_EQ(editor.text(), "\xE9");
}

TEST(LineEditor, RefusedCharactersSoundTheBell) {
  LineEditor editor;
  editor.refuse("\"\x1a");
  EXPECT_EQ(editor.apply("a"), LineEditor::Outcome::kEdited);
  EXPECT_EQ(editor.apply("\""), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply("\x1a"), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply("b"), LineEditor::Outcome::kEdited);
  EXPECT_EQ(editor.text(), "ab");
}

TEST(LineEditor, HoldsAtMost255Characters) {
  LineEditor editor;
  for (int i = 0; i < 255; ++i) ASSERT_EQ(editor.apply("x"), LineEditor::Outcome::kEdited);
  EXPECT_EQ(editor.apply("y"), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.text(), std::string(255, 'x'));
  // Overwriting inside a full line is still allowed; inserting or a Tab is not.
  editor.apply(extended(keys::kHome));
  EXPECT_EQ(editor.apply("y"), LineEditor::Outcome::kEdited);
  editor.apply(extended(keys::kInsert));
  EXPECT_EQ(editor.apply("z"), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply("\t"), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.text(), "y" + std::string(254, 'x'));
}

}  // namespace
}  // namespace talveron
