// The text operations shared by the screen and every output channel: writeText with its fit
// rule and wrapping, writeLine, writeNumber, padTo and writeSpaces. A target only knows how to
// put one character at its column and how to end a line; every placement rule lives here.
#pragma once

#include <cstdint>
#include <string_view>

namespace talveron {

class TextTarget {
 public:
  virtual ~TextTarget() = default;
  // The column the next character goes to, from 1; width() + 1 when past the end of a line.
  virtual int column() const = 0;
  // The line width, or 0 for a target without one (a disk file).
  virtual int width() const = 0;
  // Writes one character at the column; the column grows by one.
  virtual void put(uint8_t character) = 0;
  // Ends the line; the column goes back to 1.
  virtual void lineEnd() = 0;
};

void writeText(TextTarget& target, std::string_view text);
void writeLine(TextTarget& target, std::string_view text);
void writeNumber(TextTarget& target, float value);
void padTo(TextTarget& target, int column);
void writeSpaces(TextTarget& target, int count);
// Characters one by one with wrapping but without the fit rule (prompts of typed entries).
void writeUnfitted(TextTarget& target, std::string_view text);

}  // namespace talveron
