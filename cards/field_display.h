// A field of an entry screen shown again after its entry: its placeholder columns blanked, then
// the value written from the field's first column, ending the line.
#pragma once

#include <string_view>

#include "screen/kit.h"

namespace talveron {

inline void rewriteField(Kit& kit, int row, int column, int width, std::string_view text) {
  kit.moveCursor(row, column);
  kit.writeSpaces(width);
  kit.moveCursor(row, column);
  kit.writeLine(text);
}

}  // namespace talveron
