// The one UTF-8 decoder of the program, strict as RFC 3629 has it: no overlong form, no surrogate,
// nothing past U+10FFFF, no stray continuation byte, no sequence cut short. It takes bytes one at
// a time (a keyboard sends them so) and whole texts alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talveron {

class Utf8Decoder {
 public:
  enum class Step {
    kMore,       // the byte starts or continues a character: more bytes are needed
    kCharacter,  // the byte completes character()
    kInvalid,    // the bytes since the last character are no UTF-8; when `retake` is set, the
                 // byte itself may start something new and is to be fed again
  };

  Step feed(uint8_t byte, bool& retake);
  char32_t character() const { return character_; }
  // Whether a character has begun and waits for its continuation bytes.
  bool pending() const { return missing_ > 0; }
  // Gives up a character begun: the bytes fed since the last one are no UTF-8.
  void reset() { missing_ = 0; }

 private:
  char32_t character_ = 0;
  int missing_ = 0;     // continuation bytes still to come
  uint8_t low_ = 0x80;  // the range the next continuation byte must lie in
  uint8_t high_ = 0xBF;
};

// The character at `at` in `text` and how many bytes it takes; 0 when the bytes there are not a
// whole valid character.
size_t decodeUtf8(std::string_view text, size_t at, char32_t& character);

}  // namespace talveron
