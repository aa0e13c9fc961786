// What the terminal shows for each code page 437 byte. In a UTF-8 locale every byte is its
// Unicode glyph; elsewhere the box-drawing bytes become the terminal's line-drawing characters,
// bytes 0 and 32-126 stay themselves and every other byte is "?". No byte reaches the terminal
// raw, so a control byte in the data never acts on it.
#pragma once

#include <cstdint>

namespace talveron {

struct ShownGlyph {
  char32_t character = U'?';  // what is shown, unless lineDrawing says otherwise
  // The VT100 line-drawing letter to draw instead ('q' a horizontal line, 'l' an upper-left
  // corner, ...), or 0.
  char lineDrawing = 0;
};

ShownGlyph shownGlyph(uint8_t byte, bool unicodeLocale);

}  // namespace talveron
