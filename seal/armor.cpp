/*
 * Turns armored text back into the bytes it encodes, one character at a time, so the input may be
 * split anywhere between calls of feed. The state moves from leading whitespace through the begin
 * line and the body to the end line, and text that does not fit is thrown as a SealError. The
 * caller must end with finish, which alone notices a missing end line.
 */
#include "seal/armor.h"

#include "seal/age_format.h"

namespace talveron {
namespace {

constexpr std::string_view kBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr std::string_view kEnd = "-----END AGE ENCRYPTED FILE-----";
constexpr size_t kColumns = 64;

[[noreturn]] void refuse(std::string_view why) {
  throw SealError{SealFailure::kNotSealed, "not a sealed card file: the armor " + std::string(why)};
}

bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool startsArmored(std::string_view start) {
  const size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  // Cut to the begin line's length, so a longer start is compared by its first part, and a short
  // one such as "-----BEG" already counts.
  const std::string_view rest = start.substr(first, kBegin.size());
  return !rest.empty() && kBegin.starts_with(rest);
}

void ArmorReader::feed(std::string_view text, std::string& out) {
  for (const char c : text) {
    if (part_ == Part::kBefore || part_ == Part::kAfter) {
      if (isWhitespace(c)) continue;
      if (part_ == Part::kAfter) refuse("is followed by more text");
      part_ = Part::kBeginLine;
    }
    if (c != '\n') {
      // No line of the form is longer than a full line and its CR; a longer one is refused at
      // once.
      if (line_.size() > kColumns) refuse("has a line that is too long");
      line_ += c;
      continue;
    }
    if (line_.ends_with('\r')) line_.pop_back();
    line(line_, out);
    line_.clear();
  }
}

void ArmorReader::line(std::string_view text, std::string& out) {
  if (part_ == Part::kBeginLine) {
    if (text != kBegin) refuse("does not begin with its begin line");
    part_ = Part::kBody;
    return;
  }
  if (text == kEnd) {
    if (!sawData_) refuse("holds nothing");
    part_ = Part::kAfter;
    return;
  }
  if (lastLineSeen_) refuse("has a line after its last one");
  if (text.empty() || text.size() > kColumns || text.size() % 4 != 0) {
    refuse("has a line of the wrong length");
  }
  // A full line of 64 characters without padding carries 48 bytes and may be followed by another;
  // a shorter or padded one may not.
  lastLineSeen_ = text.size() < kColumns || text.ends_with('=');
  const std::optional<std::string> bytes = decodePaddedBase64(text);
  if (!bytes) refuse("is not canonical base64");
  out += *bytes;
  sawData_ = true;
}

void ArmorReader::finish() {
  // The end line may come without its line end.
  if (part_ == Part::kBody && !line_.empty()) {
    std::string ignored;
    // If the leftover is data and not the end line, the state stays in the body and the check
    // below refuses it, so the decoded bytes are not needed.
    line(line_, ignored);
    line_.clear();
  }
  if (part_ != Part::kAfter) refuse("has no end line");
}

}  // namespace talveron
