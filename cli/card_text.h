// Card texts between the data file's code page 437 and the UTF-8 of the command line: every
// byte goes out as its glyph (so no byte of a card ever reaches a terminal raw), and UTF-8 comes
// in as the bytes whose glyphs it spells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talveron {

// The UTF-8 form of code page 437 bytes.
std::string utf8FromCp437(std::string_view bytes);

struct Cp437Text {
  std::optional<std::string> bytes;  // nothing when the text cannot be taken
  std::string problem;               // why not: "is not valid UTF-8", or the missing character
};

// The code page 437 bytes of a UTF-8 text, brought to Unicode's composed form (NFC) first, so
// that a letter and its accent written as two characters (as macOS writes file names and much
// of the text it exports) is the one accented letter code page 437 has.
Cp437Text cp437FromUtf8(std::string_view text);

// The byte with the case of its letter folded (A-Z, and the accented and Greek letters that
// code page 437 has in both cases), for finding names whatever their case.
unsigned char foldCase(unsigned char byte);

}  // namespace talveron
