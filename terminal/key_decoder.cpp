#include "terminal/key_decoder.h"

#include "screen/cp437.h"

namespace talveron {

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
  if (utf8Missing_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8Character_ = utf8Character_ << 6 | (byte & 0x3F);
      if (--utf8Missing_ == 0) typedCharacter(utf8Character_);
      return;
    }
    utf8Missing_ = 0;  // a broken character is dropped; the byte counts on its own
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
  // The byte continues no sequence: what waited is a key of its own, or its bytes count one by
  // one.
  const std::string waiting = std::move(pending_);
  pending_.clear();
  if (const auto found = sequences_.find(waiting); found != sequences_.end()) {
    sequenceKey(found->second);
    feed(byte, nowMs);
    return;
  }
  plainByte(static_cast<uint8_t>(waiting[0]));
  replay(waiting.substr(1) + static_cast<char>(byte), nowMs);
}

void KeyDecoder::feedFresh(uint8_t byte, int64_t nowMs) {
  const std::string first(1, static_cast<char>(byte));
  if (!startsSequence(first)) {
    plainByte(byte);
  } else if (extendsSequence(first)) {
    pending_ = first;
    pendingDeadline_ = nowMs + kEscapeDelayMs;
  } else {
    sequenceKey(sequences_.at(first));
  }
}

void KeyDecoder::expire(int64_t nowMs) {
  while (!pending_.empty() && nowMs >= pendingDeadline_) {
    const std::string waiting = std::move(pending_);
    pending_.clear();
    if (const auto found = sequences_.find(waiting); found != sequences_.end()) {
      sequenceKey(found->second);
    } else {
      plainByte(static_cast<uint8_t>(waiting[0]));
      replay(waiting.substr(1), nowMs);
    }
  }
}

void KeyDecoder::sequenceKey(const std::optional<Key>& key) {
  if (key) decoded_.push_back({key});
}

void KeyDecoder::replay(const std::string& bytes, int64_t nowMs) {
  for (const char c : bytes) feed(static_cast<uint8_t>(c), nowMs);
}

std::optional<int64_t> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingDeadline_;
}

std::optional<DecodedKey> KeyDecoder::next() {
  if (decoded_.empty()) return std::nullopt;
  const DecodedKey key = decoded_.front();
  decoded_.pop_front();
  return key;
}

void KeyDecoder::plainByte(uint8_t byte) {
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
  } else if (!charset_.utf8) {
    if (const char32_t character = charset_.highBytes[byte - 128]; character != 0) {
      typedCharacter(character);
    }
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Character_ = byte & 0x1F;
    utf8Missing_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Character_ = byte & 0x0F;
    utf8Missing_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Character_ = byte & 0x07;
    utf8Missing_ = 3;
  }
  // Any other byte from 128 on starts no UTF-8 character and is dropped.
}

void KeyDecoder::typedCharacter(char32_t character) {
  const int byte = byteOf(character);
  if (byte < 32 || byte == 127) {
    decoded_.push_back({std::nullopt});
  } else {
    decoded_.push_back({Key::character(static_cast<char>(byte))});
  }
}

}  // namespace talveron
