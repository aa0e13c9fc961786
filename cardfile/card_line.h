// The card line of the data file: six double-quoted texts and two numbers, one comma between
// fields, CR LF at the end.
#pragma once

#include <string>

#include "cardfile/card_record.h"

namespace talveron {

// Appends the card's line, line end included.
void appendCardLine(std::string& out, const CardRecord& card);

inline std::string cardLine(const CardRecord& card) {
  std::string line;
  appendCardLine(line, card);
  return line;
}

// Characters a card field cannot be typed with: a double quote would end the quoted text early,
// and a line end or a Ctrl+Z would end the line or the file.
inline constexpr std::string_view kRefusedInCardFields = "\"\r\n\x1a";

}  // namespace talveron

namespace talveron {

// True when `raw` is exactly the card line of the card it reads as.
bool isCardLine(std::string_view raw);

}  // namespace talveron
