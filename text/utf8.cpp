#include "text/utf8.h"

namespace talveron {

Utf8Decoder::Step Utf8Decoder::feed(uint8_t byte, bool& retake) {
  retake = false;
  if (missing_ > 0) {
    if (byte < low_ || byte > high_) {
      // The character is broken; the byte may begin the next one.
      missing_ = 0;
      retake = true;
      return Step::kInvalid;
    }
    character_ = character_ << 6 | (byte & 0x3F);
    low_ = 0x80;
    high_ = 0xBF;
    return --missing_ == 0 ? Step::kCharacter : Step::kMore;
  }
  if (byte < 0x80) {
    character_ = byte;
    return Step::kCharacter;
  }
  // The lead byte tells the length; for some leads the second byte's range is narrower, which
  // keeps out the overlong forms (E0, F0), the surrogates (ED) and what lies past U+10FFFF (F4).
  low_ = 0x80;
  high_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    character_ = byte & 0x1F;
    missing_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    character_ = byte & 0x0F;
    missing_ = 2;
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    character_ = byte & 0x07;
    missing_ = 3;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    return Step::kInvalid;  // a continuation byte alone, C0, C1, F5 and above
  }
  return Step::kMore;
}

size_t decodeUtf8(std::string_view text, size_t at, char32_t& character) {
  Utf8Decoder decoder;
  bool retake = false;
  for (size_t i = at; i < text.size(); ++i) {
    switch (decoder.feed(static_cast<uint8_t>(text[i]), retake)) {
      case Utf8Decoder::Step::kCharacter:
        character = decoder.character();
        return i - at + 1;
      case Utf8Decoder::Step::kInvalid:
        return 0;
      case Utf8Decoder::Step::kMore:
        break;
    }
  }
  return 0;  // cut short
}

}  // namespace talveron
