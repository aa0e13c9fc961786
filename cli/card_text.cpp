#include "cli/card_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "text/cp437.h"
#include "text/utf8.h"

namespace talveron {
namespace {

// One UTF-8 character read from `text` at `at`; -1 for a sequence that is not valid.
char32_t nextCharacter(std::string_view text, size_t& at) {
  char32_t character = 0;
  const size_t length = decodeUtf8(text, at, character);
  if (length == 0) {
    ++at;
    return static_cast<char32_t>(-1);
  }
  at += length;
  return character;
}

// The lower-case form of a capital letter that has one, or the character itself.
char32_t lowerCase(char32_t c) {
  const bool latin = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  const bool greek = c >= 0x391 && c <= 0x3A9;
  return latin || greek ? c + 0x20 : c;
}

std::array<unsigned char, 256> foldTable() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int lower = byteOf(lowerCase(glyphOf(static_cast<uint8_t>(byte))));
    table[static_cast<size_t>(byte)] = static_cast<unsigned char>(lower < 0 ? byte : lower);
  }
  return table;
}

}  // namespace

std::string utf8FromCp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    if (b < 0x80 && b >= 0x20 && b != 0x7F) {
      out += byte;
    } else {
      appendUtf8(out, glyphOf(b));
    }
  }
  return out;
}

namespace {

// The text in NFC; nothing when it is not valid UTF-8. Text of ASCII alone is in NFC already.
std::optional<std::string> composed(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(text);
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &result,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
  if (length < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(result), static_cast<size_t>(length));
}

}  // namespace

Cp437Text cp437FromUtf8(std::string_view utf8) {
  const std::optional<std::string> normal = composed(utf8);
  if (!normal) return {std::nullopt, "is not valid UTF-8"};
  const std::string_view text = *normal;
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char32_t c = nextCharacter(text, at);
    if (c == static_cast<char32_t>(-1)) return {std::nullopt, "is not valid UTF-8"};
    const int byte = byteOf(c);
    if (byte < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      // A control character is named by its code alone, never written out.
      std::string shown = code;
      if (c >= 0xA0) {
        shown.clear();
        appendUtf8(shown, c);
        shown += " (" + std::string(code) + ")";
      }
      return {std::nullopt, "holds " + shown + ", which code page 437 lacks"};
    }
    bytes += static_cast<char>(byte);
  }
  return {std::move(bytes), ""};
}

unsigned char foldCase(unsigned char byte) {
  static const std::array<unsigned char, 256> kTable = foldTable();
  return kTable[byte];
}

}  // namespace talveron
