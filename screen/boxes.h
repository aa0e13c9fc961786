// The two frames most screens share: the full-width banner on rows 1 to 3, and a one-line box
// (top edge, the text between two sides, bottom edge).
#pragma once

#include <span>
#include <string_view>

#include "screen/kit.h"

namespace talveron {

// The banner in the frame colours with its title from `column`; leaves the normal colours.
void drawBanner(Kit& kit, int column, std::string_view title);

// A text inside a frame, from a column of one of its rows.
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

// A box whose text row is row top + 1, its left side in column `left` and its right side right
// after the text; drawn in the current colours.
void drawTextBox(Kit& kit, int top, int left, std::string_view text);

}  // namespace talveron
