#include "terminal/key_decoder.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "text/cp437.h"

namespace talveron {
namespace {

constexpr uint8_t kEsc = 0x1b;
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// No key sequence is longer; longer runs of sequence bytes are not a key.
constexpr size_t kLongestSequence = 32;

enum class Shape { kIncomplete, kComplete, kBroken };

bool isParameter(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool isIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool isFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// How far `bytes`, ESC and what came after it, has the shape of a key sequence: ESC [ with
// parameter, intermediate and final bytes (xterm's modified keys, ESC [ 1 ; 2 D), ESC O in the
// same way (ESC O 2 P), the Linux console's ESC [ [ A, or ESC and a character or DEL (Alt+key).
Shape escapeShape(const std::string& bytes) {
  if (bytes.empty() || static_cast<uint8_t>(bytes[0]) != kEsc) return Shape::kBroken;
  if (bytes.size() == 1) return Shape::kIncomplete;
  const auto second = static_cast<uint8_t>(bytes[1]);
  if (second != '[' && second != 'O') {
    return bytes.size() == 2 && second >= 0x20 && second <= 0x7F ? Shape::kComplete
                                                                 : Shape::kBroken;
  }
  if (bytes.size() > kLongestSequence) return Shape::kBroken;
  size_t i = 2;
  if (second == '[' && bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() == 3) return Shape::kIncomplete;
    return bytes.size() == 4 && isFinal(static_cast<uint8_t>(bytes[3])) ? Shape::kComplete
                                                                        : Shape::kBroken;
  }
  while (i < bytes.size() && isParameter(static_cast<uint8_t>(bytes[i]))) ++i;
  while (i < bytes.size() && isIntermediate(static_cast<uint8_t>(bytes[i]))) ++i;
  if (i == bytes.size()) return Shape::kIncomplete;
  return i + 1 == bytes.size() && isFinal(static_cast<uint8_t>(bytes[i])) ? Shape::kComplete
                                                                          : Shape::kBroken;
}

}  // namespace

bool KeyDecoder::startsSequence(const std::string& bytes) const {
  // The sequences that begin with `bytes` sort right from `bytes` on.
  const auto found = sequences_.lower_bound(bytes);
  return found != sequences_.end() && found->first.compare(0, bytes.size(), bytes) == 0;
}

bool KeyDecoder::extendsSequence(const std::string& bytes) const {
  const auto found = sequences_.upper_bound(bytes);
  return found != sequences_.end() && found->first.size() > bytes.size() &&
         found->first.compare(0, bytes.size(), bytes) == 0;
}

void KeyDecoder::feed(uint8_t byte, int64_t nowMs) {
  if (utf8_.pending()) {
    bool retake = false;
    switch (utf8_.feed(byte, retake)) {
      case Utf8Decoder::Step::kCharacter:
        typedCharacter(utf8_.character());
        return;
      case Utf8Decoder::Step::kMore:
        return;
      case Utf8Decoder::Step::kInvalid:
        // A broken character is refused; the byte that broke it counts on its own.
        decoded_.push_back({std::nullopt});
        if (!retake) return;
        break;
    }
  }
  if (pasting_) {
    pastedByte(byte, nowMs);
    return;
  }
  if (pending_.empty()) {
    feedFresh(byte, nowMs);
    return;
  }
  std::string longer = pending_ + static_cast<char>(byte);
  if (startsSequence(longer)) {
    pending_ = std::move(longer);
    if (extendsSequence(pending_)) {
      pendingDeadline_ = nowMs + kEscapeDelayMs;
    } else {
      sequenceKey(sequences_.at(pending_));
      pending_.clear();
    }
    return;
  }
  // The byte continues no table sequence: what waited is a key of its own, or the byte goes on
  // (or ends) a sequence of the common shape, or what waited is cut short.
  const std::string waiting = std::move(pending_);
  pending_.clear();
  if (const auto found = sequences_.find(waiting); found != sequences_.end()) {
    sequenceKey(found->second);
    feed(byte, nowMs);
    return;
  }
  switch (escapeShape(longer)) {
    case Shape::kIncomplete:
      pending_ = std::move(longer);
      pendingDeadline_ = nowMs + kEscapeDelayMs;
      return;
    case Shape::kComplete:
      shapedSequence(longer);
      return;
    case Shape::kBroken:
      break;
  }
  cutShort(waiting, nowMs);
  feed(byte, nowMs);
}

void KeyDecoder::shapedSequence(const std::string& bytes) {
  if (bytes == kPasteStart) {
    pasting_ = true;
  } else if (bytes != kPasteEnd) {  // an end marker without its start is nothing
    sequenceKey(Key::scan(keys::kOtherKey));
  }
}

void KeyDecoder::pastedByte(uint8_t byte, int64_t nowMs) {
  if (byte == static_cast<uint8_t>(kPasteEnd[pasteEndMatched_])) {
    if (++pasteEndMatched_ == kPasteEnd.size()) {
      pasting_ = false;
      pasteEndMatched_ = 0;
    }
    return;
  }
  if (pasteEndMatched_ > 0) {
    // Not the end marker after all: its ESC is a control byte, dropped; the rest is text.
    const std::string_view held = kPasteEnd.substr(1, pasteEndMatched_ - 1);
    pasteEndMatched_ = 0;
    for (const char c : held) pastedText(static_cast<uint8_t>(c), nowMs);
    pastedByte(byte, nowMs);
    return;
  }
  pastedText(byte, nowMs);
}

void KeyDecoder::pastedText(uint8_t byte, int64_t nowMs) {
  if (byte < 32 || byte == 127) return;  // line ends, tabs and other control bytes
  if (byte < 128) {
    typedCharacter(byte);
  } else {
    utf8Start(byte, nowMs);
  }
}

void KeyDecoder::cutShort(const std::string& waiting, int64_t nowMs) {
  if (waiting.size() > 1 && escapeShape(waiting) == Shape::kIncomplete) {
    sequenceKey(Key::scan(keys::kOtherKey));
    return;
  }
  plainByte(static_cast<uint8_t>(waiting[0]), nowMs);
  replay(waiting.substr(1), nowMs);
}

void KeyDecoder::feedFresh(uint8_t byte, int64_t nowMs) {
  const std::string first(1, static_cast<char>(byte));
  // ESC always waits: whatever follows may be a sequence of the common shape.
  if (!startsSequence(first) && byte != kEsc) {
    plainByte(byte, nowMs);
  } else if (byte == kEsc || extendsSequence(first)) {
    pending_ = first;
    pendingDeadline_ = nowMs + kEscapeDelayMs;
  } else {
    sequenceKey(sequences_.at(first));
  }
}

void KeyDecoder::expire(int64_t nowMs) {
  if (utf8_.pending() && nowMs >= utf8Deadline_) {
    // The rest of the character never came: terminals send a character in one piece.
    utf8_.reset();
    decoded_.push_back({std::nullopt});
  }
  while (!pending_.empty() && nowMs >= pendingDeadline_) {
    const std::string waiting = std::move(pending_);
    pending_.clear();
    if (const auto found = sequences_.find(waiting); found != sequences_.end()) {
      sequenceKey(found->second);
    } else {
      cutShort(waiting, nowMs);
    }
  }
}

void KeyDecoder::replay(const std::string& bytes, int64_t nowMs) {
  for (const char c : bytes) feed(static_cast<uint8_t>(c), nowMs);
}

std::optional<int64_t> KeyDecoder::deadline() const {
  std::optional<int64_t> earliest;
  if (!pending_.empty()) earliest = pendingDeadline_;
  if (utf8_.pending() && (!earliest || utf8Deadline_ < *earliest)) earliest = utf8Deadline_;
  return earliest;
}

std::optional<DecodedKey> KeyDecoder::next() {
  if (decoded_.empty()) return std::nullopt;
  const DecodedKey key = decoded_.front();
  // A taken key leaves nothing behind: the queue's block would otherwise keep every key typed
  // since it was allocated (a passphrase, a card number) until the block is given back.
  static_assert(std::is_trivially_copyable_v<DecodedKey>);
  explicit_bzero(&decoded_.front(), sizeof(DecodedKey));
  decoded_.pop_front();
  return key;
}

void KeyDecoder::plainByte(uint8_t byte, int64_t nowMs) {
  switch (byte) {
    case '\r':
    case '\n':
      decoded_.push_back({keys::kEnter});
      return;
    case 8:
    case 127:
      decoded_.push_back({keys::kBackspace});
      return;
    case 0:
      decoded_.push_back({Key::scan(keys::kCtrlAt)});  // as the PC keyboard gives it
      return;
    default:
      break;
  }
  if (byte < 32) {
    decoded_.push_back({Key::character(static_cast<char>(byte))});
  } else if (byte < 128) {
    typedCharacter(byte);
  } else {
    utf8Start(byte, nowMs);
  }
}

void KeyDecoder::utf8Start(uint8_t byte, int64_t nowMs) {
  if (!charset_.utf8) {
    // A byte that is no character of the locale's set is dropped.
    if (const char32_t character = charset_.highBytes[byte - 128]; character != 0) {
      typedCharacter(character);
    }
    return;
  }
  bool retake = false;
  if (utf8_.feed(byte, retake) == Utf8Decoder::Step::kInvalid) {
    // A byte that starts no UTF-8 character (a continuation byte alone, 0xC0, 0xF5 on).
    decoded_.push_back({std::nullopt});
    return;
  }
  utf8Deadline_ = nowMs + kEscapeDelayMs;
}

void KeyDecoder::typedCharacter(char32_t character) {
  const int byte = byteOf(character);
  if (byte < 0) {
    decoded_.push_back({Key::foreign(character, pasting_)});
  } else if (pasting_) {
    decoded_.push_back({Key::pasted(static_cast<uint8_t>(byte)).typedAs(character)});
  } else if (byte < 32 || byte == 127) {
    // The glyph of a control byte: the byte as text, never the control key.
    decoded_.push_back({Key::literal(static_cast<uint8_t>(byte)).typedAs(character)});
  } else {
    decoded_.push_back({Key::character(static_cast<char>(byte)).typedAs(character)});
  }
}

}  // namespace talveron
