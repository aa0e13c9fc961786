// Text from outside the program (file names, system texts, print commands, arguments, TERM) on
// its way to standard error, where a raw control byte would drive the terminal the user reads it
// in: ESC ] 52 sets the clipboard, ESC [ 2 J clears the screen.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace talveron {

// The text with every control byte written as an escape: ESC as \e, TAB, LF and CR as \t, \n
// and \r, the other bytes below 0x20 and DEL as \xHH. Bytes from 0x80 up stay when they form a
// valid UTF-8 character other than a C1 control (U+0080 to U+009F); every byte of a C1 control
// and every byte that is not part of valid UTF-8 is written as \xHH. A backslash stays as it is.
// Escaping an escaped text again changes nothing.
std::string escapeControlBytes(std::string_view text);

// The one way the program writes to standard error: every line of `text` with its control bytes
// escaped, its line ends kept, whatever built it. Text without a byte to escape needs no memory
// (it may be the line that says memory ran out).
void writeErrorText(std::ostream& err, std::string_view text);

// One line: "talveron: " and the pieces, escaped, then the line end.
void writeErrorLine(std::ostream& err, std::initializer_list<std::string_view> pieces);

}  // namespace talveron
