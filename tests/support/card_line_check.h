// Whether some bytes are one card line whole, for the tests, the fuzzers and the benchmarks.
#pragma once

#include <string_view>

#include "cardfile/card_line.h"

namespace talveron {

// True exactly when `raw` is, byte for byte, the card line of the card the card reader reads
// from it, and nothing after it.
inline bool isCardLine(std::string_view raw) {
  return !raw.empty() && cardLineLength(raw) == raw.size();
}

}  // namespace talveron
