/*
 * Gives each different text the next number by linear probing over a power-of-two slot table.
 * Slots point into the parallel text and hash lists, so growing moves slots but never changes a
 * number.
 */
#include "sync/line_numbers.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace talveron {

LineNumbers::LineNumbers(size_t expected) {
  // At most half full, so a look finds its slot in a step or two.
  slots_.assign(std::bit_ceil(std::max<size_t>(16, 2 * expected)), 0);
  texts_.reserve(expected);
  hashes_.reserve(expected);
}

LineId LineNumbers::number(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  for (size_t slot = slotOf(hash);; slot = (slot + 1) & (slots_.size() - 1)) {
    const LineId held = slots_[slot];
    if (held == 0) {
      const auto number = static_cast<LineId>(texts_.size());
      slots_[slot] = number + 1;
      texts_.push_back(text);
      hashes_.push_back(hash);
      // The ninth text in 16 slots doubles them (18 > 16); the empty slots this keeps are what end
      // the probe loop.
      if (2 * texts_.size() > slots_.size()) grow();
      return number;
    }
    if (hashes_[held - 1] == hash && texts_[held - 1] == text) return held - 1;
  }
}

void LineNumbers::grow() {
  slots_.assign(2 * slots_.size(), 0);
  for (size_t number = 0; number < texts_.size(); ++number) {
    // The texts all differ, so the first empty slot will do.
    size_t slot = slotOf(hashes_[number]);
    while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = static_cast<LineId>(number + 1);
  }
}

}  // namespace talveron
