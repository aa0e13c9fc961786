// Lines of card texts in columns that line up: each column as wide as its widest text (one
// place per code page 437 byte, as each byte shows as one glyph), two blanks between columns,
// no blanks after the last text of a line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace talveron {

class CardColumns {
 public:
  // One line of code page 437 texts.
  void add(std::vector<std::string> texts) { lines_.push_back(std::move(texts)); }
  bool empty() const { return lines_.empty(); }
  // Writes the lines in UTF-8.
  void print(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> lines_;
};

}  // namespace talveron
