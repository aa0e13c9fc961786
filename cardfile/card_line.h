// The card line of the data file: six double-quoted texts and two numbers, one comma between
// fields, CR LF at the end.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"

namespace talveron {

// Appends the card's line, line end included.
void appendCardLine(std::string& out, const CardRecord& card);

inline std::string cardLine(const CardRecord& card) {
  std::string line;
  appendCardLine(line, card);
  return line;
}

// The length of the card line at the start of `bytes` (its line end included), or 0 when they do
// not start with one. Those bytes are, byte for byte, the card line of the card the card reader
// reads from them (so no text is longer than the reader keeps), so a card kept as it stood may be
// copied instead of written again. One scan, 16 bytes at a time; the usual numbers (integers of up
// to 7 digits, decimals of up to 6 digits) are judged by their shape, any other number by
// formatting the value the reader would take from it.
size_t cardLineLength(std::string_view bytes);

// The six texts of a card line (one that cardLineLength measured): the bytes between its quotes,
// which no text of a card line holds. The name alone is found with one look for a quote.
std::array<std::string_view, 6> cardLineTexts(std::string_view line);
inline std::string_view cardLineName(std::string_view line) {
  return line.substr(1, line.find('"', 1) - 1);
}

// Characters a card field cannot be typed with: a double quote would end the quoted text early,
// and a line end or a Ctrl+Z would end the line or the file.
inline constexpr std::string_view kRefusedInCardFields = "\"\r\n\x1a";

}  // namespace talveron
