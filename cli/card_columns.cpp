#include "cli/card_columns.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cli/card_text.h"

namespace talveron {
namespace {

constexpr size_t kMostTexts = 255;  // a count of texts takes one byte

}  // namespace

void CardColumns::add(std::span<const std::string_view> texts) {
  ++lines_;
  widths_.resize(std::max(widths_.size(), texts.size()));
  size_t size = 1;
  for (size_t i = 0; i < texts.size(); ++i) {
    widths_[i] = std::max(widths_[i], texts[i].size());
    size += 2 + texts[i].size();
  }
  if (overflowed_) return;
  if (texts.size() > kMostTexts || size > held_.size() - used_) {
    // From here on only the widths are kept: the lines are given again to be printed.
    overflowed_ = true;
    return;
  }
  char* at = held_.data() + used_;
  *at++ = static_cast<char>(texts.size());
  for (const std::string_view text : texts) {
    *at++ = static_cast<char>(text.size() & 0xff);
    *at++ = static_cast<char>(text.size() >> 8);
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  used_ += size;
}

void CardColumns::print(std::ostream& out) const {
  std::vector<std::string_view> texts;
  for (size_t at = 0; at < used_;) {
    const auto count = static_cast<unsigned char>(held_[at++]);
    texts.clear();
    for (size_t i = 0; i < count; ++i) {
      const size_t size = static_cast<unsigned char>(held_[at]) +
                          (static_cast<size_t>(static_cast<unsigned char>(held_[at + 1])) << 8);
      texts.emplace_back(held_.data() + at + 2, size);
      at += 2 + size;
    }
    printLine(out, texts);
  }
}

void CardColumns::printLine(std::ostream& out, std::span<const std::string_view> texts) const {
  // Empty texts at the end of a line leave no blanks behind.
  size_t last = texts.size();
  while (last > 0 && texts[last - 1].empty()) --last;
  std::string line;
  for (size_t i = 0; i < last; ++i) {
    if (i > 0) line += "  ";
    line += texts[i];
    if (i + 1 < last) line.append(widths_[i] - texts[i].size(), ' ');
  }
  out << utf8FromCp437(line) << "\n";
}

}  // namespace talveron
