// Lines as numbers, so that comparing two lines is comparing two numbers: the same text always
// gets the same number, the first text seen 0, the next new one 1 and so on. An open-addressing
// table of the texts seen, which stay where they are (only views of them are kept).
#pragma once

#include <string_view>
#include <vector>

#include "sync/line_diff.h"

namespace talveron {

class LineNumbers {
 public:
  // Room for `expected` different texts before the table grows.
  explicit LineNumbers(size_t expected);

  LineId number(std::string_view text);
  // How many different texts have been numbered.
  LineId distinct() const { return static_cast<LineId>(texts_.size()); }

 private:
  void grow();
  size_t slotOf(size_t hash) const { return hash & (slots_.size() - 1); }

  std::vector<LineId> slots_;  // a text's number + 1, or 0 for an empty slot
  std::vector<std::string_view> texts_;
  std::vector<size_t> hashes_;
};

}  // namespace talveron
