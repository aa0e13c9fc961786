// The title screen: a yellow-on-red box whose lines open from the middle outwards.
#pragma once

#include <string_view>

#include "screen/kit.h"

namespace talveron {

// The title lines, each of even length, and their rows.
struct TitleLine {
  int row;
  std::string_view text;
};
extern const TitleLine kTitleLines[5];

// Shows a text of even length centred on a row, opening from the middle one step at a time.
void revealLine(Kit& kit, std::string_view text, int row);

// Draws the title, reveals its lines and waits for the space bar.
void showTitle(Kit& kit);

}  // namespace talveron
