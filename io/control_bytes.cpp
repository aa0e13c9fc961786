#include "io/control_bytes.h"

#include <cstddef>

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

bool isContinuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

// The length of the valid UTF-8 character at `at` and its code point, or 0 when the bytes there
// are not one: a stray continuation byte, a cut sequence, an overlong form, a surrogate or a
// value past U+10FFFF.
std::size_t utf8Length(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
    smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(next)) return 0;
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (codePoint < smallest || codePoint > 0x10ffff) return 0;
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return 0;
  return length;
}

bool needsEscape(std::string_view text) {
  for (const char c : text) {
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
    const std::size_t length = utf8Length(text, at, codePoint);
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
