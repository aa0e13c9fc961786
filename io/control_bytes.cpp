/*
 * Escapes text for standard error in one pass: ASCII a byte at a time, anything above it a whole
 * UTF-8 character at a time. Both writers send their text through one helper, which looks at the
 * bytes first and builds an escaped copy only if one might change. Nothing is kept between calls.
 */
#include "io/control_bytes.h"

#include <cstddef>

#include "text/utf8.h"

namespace talveron {
namespace {

void appendHex(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xf];
}

void appendControl(std::string& out, unsigned char byte) {
  switch (byte) {
    case 0x1b:
      out += "\\e";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      appendHex(out, byte);
  }
}

// Errs towards true: any byte from 0x80 up counts, so valid UTF-8 takes the copying path too and
// comes out of it unchanged.
bool needsEscape(std::string_view text) {
  for (const char c : text) {
    // Where plain char is signed, 0x9b would be negative and pass for a byte below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) return true;
  }
  return false;
}

void writeEscaped(std::ostream& err, std::string_view text) {
  if (needsEscape(text)) {
    err << escapeControlBytes(text);
  } else {
    err << text;
  }
}

}  // namespace

void writeErrorText(std::ostream& err, std::string_view text) {
  if (text.empty()) return;
  while (!text.empty()) {
    // Without a line end the rest is written as it is and none is added; "a\n" leaves an empty
    // rest, which ends the loop.
    const size_t end = text.find('\n');
    writeEscaped(err, text.substr(0, end));
    if (end == std::string_view::npos) break;
    err << '\n';
    text.remove_prefix(end + 1);
  }
  err.flush();
}

void writeErrorLine(std::ostream& err, std::initializer_list<std::string_view> pieces) {
  err << "talveron: ";
  for (const std::string_view piece : pieces) writeEscaped(err, piece);
  err << '\n';
  err.flush();
}

std::string escapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) {
      appendControl(out, byte);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = decodeUtf8(text, at, codePoint);
    // Only one byte is given up, so decoding starts afresh at the next: in E2 95 "x", both bytes
    // are escaped singly and the "x" stays.
    if (length == 0) {
      appendHex(out, byte);
      ++at;
      continue;
    }
    if (codePoint <= 0x9f) {
      // A C1 control (U+009B is CSI on many terminals): both of its bytes are shown.
      for (std::size_t i = 0; i < length; ++i)
        appendHex(out, static_cast<unsigned char>(text[at + i]));
    } else {
      out += text.substr(at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace talveron
