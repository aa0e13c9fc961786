/*
 * Places text on a TextTarget by its column and width alone. writeText first moves a text that
 * would not fit to a fresh line, then leaves it to writeUnfitted, which wraps character by
 * character; a width of 0 turns both off.
 */
#include "screen/text_writer.h"

#include "text/number_format.h"

namespace talveron {

void writeUnfitted(TextTarget& target, std::string_view text) {
  const int width = target.width();
  for (const char c : text) {
    if (width > 0 && target.column() > width) target.lineEnd();
    target.put(static_cast<uint8_t>(c));
  }
}

void writeText(TextTarget& target, std::string_view text) {
  if (text.empty()) return;
  const int width = target.width();
  const int column = target.column();
  const int length = static_cast<int>(text.size());
  // In 80 columns, 20 characters at column 61 end at 80 and stay; at 70 they would end at 89.
  if (width > 0 && column > 1 && column + length - 1 > width) target.lineEnd();
  writeUnfitted(target, text);
}

void writeLine(TextTarget& target, std::string_view text) {
  writeText(target, text);
  target.lineEnd();
}

void writeNumber(TextTarget& target, float value) {
  writeText(target, displayForm(value));
}

void padTo(TextTarget& target, int column) {
  // Column 160 becomes 159 % 80 + 1 = 80, and 81 becomes 1.
  const int stop = column > 80 ? (column - 1) % 80 + 1 : column;
  if (target.column() > stop) target.lineEnd();
  while (target.column() < stop) target.put(' ');
}

void writeSpaces(TextTarget& target, int count) {
  for (int i = 0; i < count; ++i) writeUnfitted(target, " ");
}

}  // namespace talveron
