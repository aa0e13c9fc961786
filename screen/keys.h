// A key as the keyboard gives it: an ordinary key is its character (a code page 437 byte), a key
// without a character (arrows, function keys, Home, End, Ins, Del and the like) its PC scan code.
// A character and a scan code of the same number are different keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace talveron {

class Key {
 public:
  static constexpr Key character(char c) { return Key(false, static_cast<uint8_t>(c)); }
  static constexpr Key scan(uint8_t code) { return Key(true, code); }

  constexpr bool isCharacter() const { return !scan_; }
  constexpr bool isScan() const { return scan_; }
  // The character of an ordinary key; for a scan-code key, character 0.
  constexpr char asCharacter() const { return scan_ ? '\0' : static_cast<char>(code_); }
  // The scan code of a key without a character; for an ordinary key, 0.
  constexpr uint8_t scanCode() const { return scan_ ? code_ : 0; }

  // An ordinary key whose character is one of the given ones, compared exactly ("Y" and "y" are
  // two characters).
  constexpr bool isOneOf(std::string_view characters) const {
    return !scan_ && characters.find(static_cast<char>(code_)) != std::string_view::npos;
  }

  friend constexpr bool operator==(Key, Key) = default;

 private:
  constexpr Key(bool scan, uint8_t code) : scan_(scan), code_(code) {}

  bool scan_;     // a key without a character
  uint8_t code_;  // the character's byte or the scan code
};

namespace keys {

inline constexpr Key kEnter = Key::character('\r');
inline constexpr Key kEscape = Key::character('\x1b');
inline constexpr Key kBackspace = Key::character('\b');
inline constexpr Key kTab = Key::character('\t');
inline constexpr Key kCtrlC = Key::character('\x03');
inline constexpr Key kSpace = Key::character(' ');

// Scan codes of keys without a character.
enum Scan : uint8_t {
  kCtrlAt = 3,  // Ctrl+@ (character 0 on a terminal)
  kShiftTab = 15,
  kF1 = 59,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kKeypadCentre = 76,  // the keypad's 5 without Num Lock
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
  kF11 = 133,
  kF12 = 134,
};

}  // namespace keys
}  // namespace talveron
