// Reading numbers from text: the number rule shared by numericValue, readValue and the card
// reader, and the two readValue parsers (text and number) with their accept and refuse rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talveron {

struct ScannedNumber {
  bool found = false;     // at least one mantissa digit was read
  bool overflow = false;  // the value is beyond single precision
  float value = 0.0f;     // rounded to single precision; the largest float on overflow
  size_t end = 0;         // index of the first character not taken
};

// Reads a number starting at `start` (after any spaces, tabs and line feeds): optional sign,
// digits, optional point and digits, optional E or e with optional sign and digits.
ScannedNumber scanNumber(std::string_view text, size_t start = 0);

// The number at the start of a text, 0 when there is none. Nothing is refused.
float numericValue(std::string_view text);

enum class ValueVerdict { kAccepted, kRefused, kOverflow };

struct NumberEntry {
  ValueVerdict verdict = ValueVerdict::kRefused;
  float value = 0.0f;
};

// One number typed at a readValue prompt: an empty line gives 0; anything but spaces after the
// number refuses the entry.
NumberEntry parseNumberEntry(std::string_view line);

// One text typed at a readValue prompt, as a part of the line itself (so a password is not
// copied): blanks skipped, a quoted text up to its closing quote, otherwise up to a comma with
// trailing spaces removed; nothing but spaces may follow.
std::optional<std::string_view> textEntryValue(std::string_view line);

}  // namespace talveron
