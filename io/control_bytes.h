// Text from outside the program (file names, system texts, print commands, arguments, TERM) on
// its way to standard error, where a raw control byte would drive the terminal the user reads it
// in: ESC ] 52 sets the clipboard, ESC [ 2 J clears the screen.
#pragma once

#include <string>
#include <string_view>

namespace talveron {

// The text with every control byte written as an escape: ESC as \e, TAB, LF and CR as \t, \n
// and \r, the other bytes below 0x20 and DEL as \xHH. Bytes from 0x80 up stay when they form a
// valid UTF-8 character other than a C1 control (U+0080 to U+009F); every byte of a C1 control
// and every byte that is not part of valid UTF-8 is written as \xHH. A backslash stays as it is.
// Escaping an escaped text again changes nothing.
std::string escapeControlBytes(std::string_view text);

}  // namespace talveron
