/*
 * Reads JSON by recursive descent in one pass, and escapes strings for writing. document() reads
 * one value and then accepts only blanks; read() chooses the kind by the first character and calls
 * itself for members and items. The methods share one position and one line counter, which only
 * move forward. Lines are counted in skipBlanks alone, which is enough because string() refuses
 * raw line ends. The first fault throws, so a caller never gets half a value.
 */
#include "cli/json.h"

#include <cstdio>

#include "text/cp437.h"

namespace talveron {
namespace {

// Nested arrays and objects deeper than this are refused rather than read by deep recursion.
constexpr int kMaxDepth = 64;

// Good for one text: the position is not set back. It holds a view, so the text must outlive it,
// while the values it returns own their strings.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue value = read(0);
    skipBlanks();
    if (at_ < text_.size()) fail("text after the end of the JSON value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw JsonError{line_, what}; }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
  }

  // Blanks are passed even when the character is not found, so a failure in expect names the line
  // of what stands there instead.
  bool take(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!take(c)) fail(std::string("'") + c + "' expected");
  }

  JsonValue read(int depth) {
    // The outermost value has depth 0, so a value inside 65 brackets is refused.
    if (depth > kMaxDepth) fail("nested too deeply");
    skipBlanks();
    if (at_ >= text_.size()) fail("a value expected");
    JsonValue value;
    // Taken after the blanks and before the contents, so a value over several lines keeps its
    // first one.
    value.line = line_;
    const char c = text_[at_];
    if (c == '{') {
      value.kind = JsonValue::Kind::kObject;
      ++at_;
      // The empty object is settled here. After a comma the loop insists on another member, so a
      // trailing comma is refused.
      if (take('}')) return value;
      do {
        skipBlanks();
        // The name and its value are added in pairs; member() relies on both lists having the same
        // order and length.
        value.names.push_back(string());
        expect(':');
        value.items.push_back(read(depth + 1));
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      value.kind = JsonValue::Kind::kArray;
      ++at_;
      if (take(']')) return value;
      do {
        value.items.push_back(read(depth + 1));
      } while (take(','));
      expect(']');
    } else if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      value.text = string();
    } else if (word("true") || word("false")) {
      value.kind = JsonValue::Kind::kBoolean;
      // word() has already moved past the whole word, so the first character kept in c tells true
      // from false.
      value.boolean = c == 't';
    } else if (word("null")) {
      value.kind = JsonValue::Kind::kNull;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = JsonValue::Kind::kNumber;
      // A number is not converted: 1.50 keeps its text and loses no digits.
      const size_t start = at_;
      while (at_ < text_.size() &&
             std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos) {
        ++at_;
      }
      value.text = text_.substr(start, at_ - start);
    } else {
      fail("a value expected");
    }
    return value;
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) fail("a \\u escape is cut short");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<unsigned>(h - '0');
      } else if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f') {
        // Setting bit 0x20 makes A to F lower case: C becomes c and gives 12.
        value |= static_cast<unsigned>((h | 0x20) - 'a' + 10);
      } else {
        fail("a \\u escape holds a character that is not a hex digit");
      }
    }
    return value;
  }

  std::string string() {
    if (at_ >= text_.size() || text_[at_] != '"') fail("a string expected");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("a string is not closed");
      const char c = text_[at_++];
      if (c == '"') return out;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
      // taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("a string holds a control character");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("a string is not closed");
      const char e = text_[at_++];
      // Pairs of an escape letter and its result, the letters at even places: n is found at 10 and
      // the line feed stands at 11. An odd place means a result was matched, not a letter.
      constexpr std::string_view kEscapes = "\"\"\\\\//b\bf\fn\nr\rt\t";
      const size_t found = kEscapes.find(e);
      if (e != 'u' && (found == std::string_view::npos || found % 2 != 0)) {
        fail(std::string("unknown escape \\") + e);
      }
      if (e != 'u') {
        out += kEscapes[found + 1];
        continue;
      }
      char32_t code = hex4();
      if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
        at_ += 2;
        const unsigned low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail("a \\u escape pairs a surrogate wrongly");
        // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        fail("a \\u escape pairs a surrogate wrongly");
      }
      appendUtf8(out, code);
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view name) const {
  if (kind != Kind::kObject) return nullptr;
  // With a name given twice, the first one is found. The pointer leads into items, so it lasts
  // only as long as this value is kept unchanged.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &items[i];
  }
  return nullptr;
}

JsonValue readJson(std::string_view text) {
  return JsonReader(text).document();
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
      out += code;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace talveron
