/*
 * Feeds sequences of keys to a LineEditor and checks the text, the cursor and the outcomes. The
 * table of editing cases goes through edit, which plays the steps on a fresh editor and ignores
 * what apply returns; the tests about refusal and the length limit call apply themselves, because
 * there the outcome matters. The last test compares buffer addresses to show that editing never
 * reallocates.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"

namespace talveron {
namespace {

// One step of a case: a key, or a text typed character by character.
struct Step {
  // Both constructors are implicit, so a case can mix keys and strings in one braced list.
  Step(Key key) : keys{key} {}
  // Control bytes in the string, such as "\b" or "\x1b", become keys too and act as editing keys.
  Step(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) keys.push_back(Key::character(*c));
  }
  std::vector<Key> keys;
};

// A refused key shows here only as a text and position that did not change.
LineEditor edit(const std::vector<Step>& steps) {
  LineEditor editor;
  for (const Step& step : steps) {
    for (const Key key : step.keys) editor.apply(key);
  }
  return editor;
}

Key scan(keys::Scan code) {
  return Key::scan(code);
}

TEST(LineEditor, EditingKeys) {
  const Key left = scan(keys::kLeft), right = scan(keys::kRight);
  const Key home = scan(keys::kHome), end = scan(keys::kEnd);
  const Key ins = scan(keys::kInsert), del = scan(keys::kDelete);
  const Key wordLeft = scan(keys::kCtrlLeft), wordRight = scan(keys::kCtrlRight);
  const Key eraseToEnd = scan(keys::kCtrlEnd);
  // Positions count from 0. "one two  three" has its words at 0, 4 and 9 and its end at 14, so two
  // word moves right from Home stop at 4 and then 9, and two moves left from the end stop at 9 and
  // then 4.
  const struct {
    std::vector<Step> keys;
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
    // The text is printed along with a wrong position, since the number alone would not tell which
    // case failed.
    EXPECT_EQ(editor.position(), c.position) << editor.text();
  }
}

TEST(LineEditor, OutcomesOfKeys) {
  LineEditor editor;
  EXPECT_EQ(editor.apply(keys::kEnter), LineEditor::Outcome::kEnter);
  // Up, Down and F1 have no case in applyScan and end in its default branch.
  EXPECT_EQ(editor.apply(scan(keys::kUp)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(scan(keys::kDown)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(scan(keys::kF1)), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(Key::character('\x01')), LineEditor::Outcome::kBell);
  // Where char is signed this byte is negative; apply compares it as unsigned, 233, so it is not
  // taken for a control byte below 32.
  EXPECT_EQ(editor.apply(Key::character('\xE9')),
            LineEditor::Outcome::kEdited);  // a code page 437 letter
  EXPECT_EQ(editor.text(), "\xE9");
}

TEST(LineEditor, RefusedCharactersSoundTheBell) {
  LineEditor editor;
  // The editor keeps only a view of these characters, so they must outlive its use; a string
  // literal does.
  editor.refuse("\"\x1a");
  EXPECT_EQ(editor.apply(Key::character('a')), LineEditor::Outcome::kEdited);
  EXPECT_EQ(editor.apply(Key::character('"')), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(Key::character('\x1a')), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.apply(Key::character('b')), LineEditor::Outcome::kEdited);
  // The refused keys did not move the cursor either: b directly follows a.
  EXPECT_EQ(editor.text(), "ab");
}

TEST(LineEditor, HoldsAtMost255Characters) {
  LineEditor editor;
  for (int i = 0; i < 255; ++i)
    ASSERT_EQ(editor.apply(Key::character('x')), LineEditor::Outcome::kEdited);
  EXPECT_EQ(editor.apply(Key::character('y')), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.text(), std::string(255, 'x'));
  // Overwriting inside a full line is still allowed; inserting or a Tab is not.
  editor.apply(scan(keys::kHome));
  EXPECT_EQ(editor.apply(Key::character('y')), LineEditor::Outcome::kEdited);
  editor.apply(scan(keys::kInsert));
  // Home left the editor overwriting and y moved the cursor to 1, so Ins now makes z lengthen a
  // line that is already full.
  EXPECT_EQ(editor.apply(Key::character('z')), LineEditor::Outcome::kBell);
  // From position 1 a Tab needs 7 spaces, and 255 + 7 is over the limit; it is refused whole, not
  // cut to fit.
  EXPECT_EQ(editor.apply(Key::character('\t')), LineEditor::Outcome::kBell);
  EXPECT_EQ(editor.text(), "y" + std::string(254, 'x'));
}

// The line may be a password: typing it never moves it to a new buffer, which would leave the
// old one behind unwiped.
TEST(LineEditor, TheLineStaysInOneBufferUpToTheLimit) {
  LineEditor editor;
  // Taken before the first key, so a reallocation at any later step would show as a different
  // address.
  const char* const buffer = editor.text().data();
  editor.apply(Key::character('\t'));
  editor.apply(scan(keys::kInsert));
  // The Tab has already put in 8 spaces, so 247 of these reach the limit and the other 53 are
  // refused.
  for (int i = 0; i < 300; ++i) editor.apply(Key::character('x'));
  editor.apply(scan(keys::kHome));
  editor.apply(Key::character('\t'));
  EXPECT_EQ(editor.text().size(), LineEditor::kMaxLength);
  EXPECT_EQ(editor.text().data(), buffer);
  editor.wipe();
  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(editor.position(), 0u);
  // Wiping keeps the allocation, so the editor can be used again without reserving anew.
  EXPECT_EQ(editor.text().data(), buffer);
}

}  // namespace
}  // namespace talveron
