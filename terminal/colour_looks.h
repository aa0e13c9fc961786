// How the 16 PC colours reach a terminal: with 16 foreground colours where it has them, with 8
// and bold for the bright ones where it has 8, and with bold and reverse video where it has none.
// A colour combination becomes a colour pair and attributes; the pairs hold ANSI colour numbers.
#pragma once

#include <vector>

namespace talveron {

enum class ColourMode {
  kNone,     // monochrome: reverse video for coloured backgrounds, bold for bright text
  kEight,    // 8 colours, pair fg*8+bg, bright foregrounds bold
  kSixteen,  // 16 foreground colours, pair fg*8+bg+1
};

// Colours unless NO_COLOR is set and not empty (its value, or null when unset): then the
// monochrome look, whatever the terminal offers.
bool coloursWanted(const char* noColor);

// The mode for a terminal with colours (start_color worked) that offers `colours` colours and
// `pairs` colour pairs.
ColourMode colourModeFor(int colours, int pairs);

// How one foreground and background (PC numbers) are drawn.
struct ColourLook {
  short pair = 0;  // 0: the terminal's own colours
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool hidden = false;  // the character cannot be seen: draw a space
  friend bool operator==(const ColourLook&, const ColourLook&) = default;
};

ColourLook colourLookOf(ColourMode mode, int foreground, int background);

// The ANSI colour number of a PC colour 0-15 (bright ones 8-15).
short ansiColourOf(int pcColour);

// The colour pairs a mode uses, to be set up once.
struct ColourPair {
  short pair;
  short foreground;  // ANSI numbers
  short background;
  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};
std::vector<ColourPair> colourPairsFor(ColourMode mode);

}  // namespace talveron
