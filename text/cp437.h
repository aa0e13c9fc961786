// Code page 437: the glyph of every byte (the graphic forms of 1-31 and 127 included) and the
// byte of a typed Unicode character.
#pragma once

#include <cstdint>
#include <string>

namespace talveron {

// The Unicode character shown for a byte; byte 0 shows as a space.
char32_t glyphOf(uint8_t byte);

// The byte for a Unicode character, or -1 when code page 437 has no such character.
int byteOf(char32_t character);

// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t character);

}  // namespace talveron
