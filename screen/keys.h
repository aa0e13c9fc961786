// A key as the keyboard gives it: an ordinary key is its character (a code page 437 byte), a key
// without a character (arrows, function keys, Home, End, Ins, Del and the like) its PC scan code.
// A typed glyph of a control byte (U+2190 for byte 27, ...) is a third kind: the byte as text,
// which never acts as the control key of that byte. A character that came in a paste is a fourth:
// it is typed into an entry as text and never answers a one-key prompt or presses ENTER. A
// character code page 437 lacks is a fifth, taken only where any character is (a passphrase) and
// refused with the bell everywhere else. A key from the keyboard also carries the Unicode
// character that was typed, as it was typed; keys compare by their kind and byte alone. Keys of
// different kinds never compare equal.
#pragma once

#include <cstdint>
#include <string_view>

namespace talveron {

class Key {
 public:
  static constexpr Key character(char c) { return Key(Kind::kCharacter, static_cast<uint8_t>(c)); }
  static constexpr Key scan(uint8_t code) { return Key(Kind::kScan, code); }
  // A control byte (1-31 or 127) typed as its glyph.
  static constexpr Key literal(uint8_t byte) { return Key(Kind::kLiteral, byte); }
  // A character (or the glyph of a control byte) that came in a paste.
  static constexpr Key pasted(uint8_t byte) { return Key(Kind::kPasted, byte); }
  // A typed (or pasted) character that code page 437 lacks.
  static constexpr Key foreign(char32_t character, bool pasted = false) {
    return Key(Kind::kForeign, 0, character, pasted);
  }
  // The same key, carrying the Unicode character it was typed as.
  constexpr Key typedAs(char32_t character) const {
    return Key(kind_, code_, character, pastedForeign_);
  }

  constexpr bool isCharacter() const { return kind_ == Kind::kCharacter; }
  constexpr bool isScan() const { return kind_ == Kind::kScan; }
  constexpr bool isLiteral() const { return kind_ == Kind::kLiteral; }
  constexpr bool isPasted() const {
    return kind_ == Kind::kPasted || (kind_ == Kind::kForeign && pastedForeign_);
  }
  constexpr bool isForeign() const { return kind_ == Kind::kForeign; }
  // The Unicode character the key was typed as; 0 for a key made in code, or without one.
  constexpr char32_t typed() const { return typed_; }
  // The character of an ordinary or pasted key or the byte of a typed glyph; for a scan-code
  // key, character 0.
  constexpr char asCharacter() const { return isScan() ? '\0' : static_cast<char>(code_); }
  // The scan code of a key without a character; for other keys, 0.
  constexpr uint8_t scanCode() const { return isScan() ? code_ : 0; }

  // An ordinary key whose character is one of the given ones, compared exactly ("Y" and "y" are
  // two characters). A typed glyph is none of them: it never stands in for ENTER or ESCAPE.
  constexpr bool isOneOf(std::string_view characters) const {
    return isCharacter() && characters.find(static_cast<char>(code_)) != std::string_view::npos;
  }

  friend constexpr bool operator==(Key a, Key b) {
    return a.kind_ == b.kind_ && a.code_ == b.code_;
  }

 private:
  enum class Kind : uint8_t { kCharacter, kScan, kLiteral, kPasted, kForeign };

  constexpr Key(Kind kind, uint8_t code, char32_t typed = 0, bool pastedForeign = false)
      : kind_(kind), code_(code), pastedForeign_(pastedForeign), typed_(typed) {}

  Kind kind_;
  uint8_t code_;        // the character's byte or the scan code
  bool pastedForeign_;  // a character code page 437 lacks came in a paste
  char32_t typed_;      // the Unicode character typed, where the keyboard gave one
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
  // Any other key the terminal sends: Shift, Ctrl or Alt with a key that has no meaning here
  // (Shift+Left, Ctrl+Up, Alt+x, ...), F13 and the like. It is still a key, refused wherever a
  // key without a use is refused.
  kOtherKey = 255,
};

}  // namespace keys
}  // namespace talveron
