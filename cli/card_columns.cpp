/*
 * Works in two passes over the stored lines: the first finds the widest text of each column, the
 * second pads the texts to those widths and writes each line out.
 */
#include "cli/card_columns.h"

#include <algorithm>

#include "cli/card_text.h"

namespace talveron {

void CardColumns::print(std::ostream& out) const {
  std::vector<size_t> widths;
  for (const std::vector<std::string>& line : lines_) {
    widths.resize(std::max(widths.size(), line.size()));
    for (size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  for (const std::vector<std::string>& line : lines_) {
    // Empty texts at the end of a line leave no blanks behind.
    size_t last = line.size();
    while (last > 0 && line[last - 1].empty()) --last;
    std::string text;
    for (size_t i = 0; i < last; ++i) {
      if (i > 0) text += "  ";
      text += line[i];
      if (i + 1 < last) text.append(widths[i] - line[i].size(), ' ');
    }
    // Converted only after padding, since one code page 437 byte can become several UTF-8 bytes.
    out << utf8FromCp437(text) << "\n";
  }
}

}  // namespace talveron
