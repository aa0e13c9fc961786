#include "terminal/colour_looks.h"

#include <array>

#include "screen/screen_model.h"

namespace talveron {
namespace {

// The PC palette orders its colours blue-green-red, the ANSI one red-green-blue.
constexpr std::array<short, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

bool coloursWanted(const char* noColor) {
  return noColor == nullptr || *noColor == '\0';
}

ColourMode colourModeFor(int colours, int pairs) {
  if (colours >= 16 && pairs > 16 * 8) return ColourMode::kSixteen;
  if (colours < 8 || pairs < 64) return ColourMode::kNone;
  return ColourMode::kEight;
}

ColourLook colourLookOf(ColourMode mode, int foreground, int background) {
  ColourLook look;
  switch (mode) {
    case ColourMode::kSixteen:
      look.pair = static_cast<short>(foreground * 8 + background + 1);
      break;
    case ColourMode::kEight:
      look.bold = foreground >= 8;
      look.pair = static_cast<short>(foreground % 8 * 8 + background);
      if (look.pair == 0) {
        // 64 combinations but only pairs 1-63: black on black borrows light grey on black.
        // Black text on black cannot be seen, so it is a blank; dark grey becomes dim grey.
        look.pair = static_cast<short>(kWhite * 8 + kBlack);
        look.bold = false;
        look.dim = foreground >= 8;
        look.hidden = foreground < 8;
      }
      break;
    case ColourMode::kNone:
      look.bold = foreground >= 8;
      look.reverse = background != kBlack;
      break;
  }
  return look;
}

short ansiColourOf(int pcColour) {
  return static_cast<short>(kAnsiOfPc[static_cast<size_t>(pcColour % 8)] + pcColour / 8 * 8);
}

std::vector<ColourPair> colourPairsFor(ColourMode mode) {
  std::vector<ColourPair> pairs;
  if (mode == ColourMode::kNone) return pairs;
  const int foregrounds = mode == ColourMode::kSixteen ? 16 : 8;
  const int first = mode == ColourMode::kSixteen ? 1 : 0;
  for (int fg = 0; fg < foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const auto pair = static_cast<short>(fg * 8 + bg + first);
      if (pair != 0) pairs.push_back({pair, ansiColourOf(fg), ansiColourOf(bg)});
    }
  }
  return pairs;
}

}  // namespace talveron
