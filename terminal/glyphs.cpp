#include "terminal/glyphs.h"

#include "text/cp437.h"

namespace talveron {
namespace {

// The code page 437 box-drawing bytes 179-218 as their nearest VT100 line-drawing letter, double
// and single lines alike; 0 for other bytes.
char lineDrawingOf(uint8_t byte) {
  switch (byte) {
    case 179:
    case 186:
      return 'x';  // vertical line
    case 196:
    case 205:
      return 'q';  // horizontal line
    case 218:
    case 201:
    case 213:
    case 214:
      return 'l';  // upper-left corner
    case 191:
    case 187:
    case 183:
    case 184:
      return 'k';  // upper-right corner
    case 192:
    case 200:
    case 211:
    case 212:
      return 'm';  // lower-left corner
    case 217:
    case 188:
    case 189:
    case 190:
      return 'j';  // lower-right corner
    case 195:
    case 204:
    case 198:
    case 199:
      return 't';  // tee pointing right
    case 180:
    case 185:
    case 181:
    case 182:
      return 'u';  // tee pointing left
    case 194:
    case 203:
    case 209:
    case 210:
      return 'w';  // tee pointing down
    case 193:
    case 202:
    case 207:
    case 208:
      return 'v';  // tee pointing up
    case 197:
    case 206:
    case 215:
    case 216:
      return 'n';  // crossing
    default:
      return 0;
  }
}

}  // namespace

ShownGlyph shownGlyph(uint8_t byte, bool unicodeLocale) {
  ShownGlyph shown;
  // The first and the last branch do the same on purpose: with Unicode every byte shows its own
  // glyph; without it only line-drawing bytes (as the terminal's line characters) and ASCII can.
  if (unicodeLocale) {  // NOLINT(bugprone-branch-clone)
    shown.character = glyphOf(byte);
  } else if (const char line = lineDrawingOf(byte); line != 0) {
    shown.lineDrawing = line;
  } else if (byte == 0 || (byte >= 32 && byte < 127)) {
    shown.character = glyphOf(byte);  // byte 0 shows as a space
  }
  return shown;
}

}  // namespace talveron
