// The frames the screens share: the full-width banner on rows 1 to 3, frames with texts inside,
// one-line boxes (top edge, the text between two sides, bottom edge) and the question boxes that
// draw such a box and wait for its answer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screen/kit.h"

namespace talveron {

// The banner in the frame colours with its title from `column`; leaves the normal colours.
void drawBanner(Kit& kit, int column, std::string_view title);

// The column of a text that follows the one before it on its row, wherever that one ended.
inline constexpr int kRightAfter = 0;

// A text inside a frame, from a column of one of its rows (or right after the text before it).
struct FrameText {
  int row;
  int column;
  std::string_view text;
};

// A frame from row `top` to row `bottom` with its left side in column `left` and `bars` double
// bars across; every row between is the side, the texts of that row, spaces up to the right side
// and the side. Drawn in the current colours, so its inside is painted too.
void drawFrame(Kit& kit, int top, int left, int bars, int bottom,
               std::span<const FrameText> texts = {});

// A frame across the whole screen, rows `top` to `top` + 2, with its texts on the middle row.
void drawWideBox(Kit& kit, int top, std::span<const FrameText> texts);

// A box whose text row is row top + 1, its left side in column `left` and its right side right
// after the text; drawn in the current colours.
void drawTextBox(Kit& kit, int top, int left, std::string_view text);

// A one-line box that asks one question, in the colours of its role.
struct QuestionBox {
  int top;
  int left;
  std::string_view text;
  Role role = Role::kFrame;
};

// Where a one-key prompt written from `row`, `column` waits for its key (the hardware cursor,
// which screen readers follow): right after the question's last character.
void answerAfter(Kit& kit, int row, int column, std::string_view question);

// Draws the box in its role's colours and leaves them set.
void drawQuestion(Kit& kit, const QuestionBox& box);
// Draws the box, goes back to the normal colours and returns the next key.
Key askKey(Kit& kit, const QuestionBox& box);
// Draws the box, goes back to the normal colours and waits for ENTER.
void askEnter(Kit& kit, const QuestionBox& box);
// Draws the box and reads a typed text after the prompt " " right after the question (over its
// trailing blanks), in the box's colours; then goes back to the normal colours.
std::string askTyped(Kit& kit, const QuestionBox& box);

// A notice of two lines in a frame on rows 11 to 14 of a cleared screen, with the bell: the frame
// from column `left` with `bars` bars, the lines from two columns inside it; then the normal
// colours.
void drawNotice(Kit& kit, int left, int bars, std::string_view first, std::string_view second);

}  // namespace talveron
