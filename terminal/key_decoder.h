// Turns the bytes a terminal sends into keys. Key sequences (arrows, function keys, ...) are
// looked up in a table; a byte that starts one waits for the rest, and when nothing comes within
// the escape delay the bytes count one by one, so ESCAPE alone is a key. A sequence the table
// lacks but that has the shape terminals give their keys (ESC [ ... final, ESC O ... final, ESC
// with a character for Alt) is read whole as a key without a use (Shift+Left, Ctrl+PgUp, Alt+x):
// never as ESCAPE and stray characters, never as nothing. CR and LF are ENTER, 8 and 127
// Backspace, character 0 the PC's Ctrl+@; typed characters arrive as UTF-8 (or in the locale's
// single-byte set) and become code page 437 bytes. A character code page 437 lacks is refused
// with the bell, as is a byte sequence that is not UTF-8; the glyph of a control byte (U+2190 for
// 27) is that byte as text, a literal key. Text pasted between the bracketed-paste markers
// (ESC [ 200 ~ and ESC [ 201 ~) comes as pasted characters, its line ends and other control
// bytes dropped: no byte of a paste is ever a key that acts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "screen/keys.h"
#include "text/utf8.h"

namespace talveron {

// What the terminal sends for its keys, each with the key it stands for.
using KeySequences = std::map<std::string, Key>;

// How typed bytes from 128 on are read: as UTF-8, or one byte per character through the locale's
// table (0 where a byte is no character).
struct InputCharset {
  bool utf8 = true;
  std::array<char32_t, 128> highBytes{};
};

// One thing the keyboard gave.
struct DecodedKey {
  std::optional<Key> key;  // none: a typed character that is refused with the bell
};

class KeyDecoder {
 public:
  // Long enough to tell a lone ESCAPE from the start of an escape sequence sent in one burst.
  static constexpr int kEscapeDelayMs = 25;

  KeyDecoder(KeySequences sequences, InputCharset charset)
      : sequences_(std::move(sequences)), charset_(charset) {}

  // A byte that arrived at nowMs.
  void feed(uint8_t byte, int64_t nowMs);
  // Decides a sequence still waiting for its rest once its escape delay is over at nowMs.
  void expire(int64_t nowMs);
  // When a waiting sequence is to be decided, if one is waiting.
  std::optional<int64_t> deadline() const;
  // The next decoded key, oldest first.
  std::optional<DecodedKey> next();

 private:
  void feedFresh(uint8_t byte, int64_t nowMs);
  // A byte that starts no sequence (or whose sequence came to nothing).
  void plainByte(uint8_t byte, int64_t nowMs);
  void typedCharacter(char32_t character);
  // A byte from 128 on that starts a UTF-8 character, or is refused with the bell.
  void utf8Start(uint8_t byte, int64_t nowMs);
  // A byte between the paste markers, and one of the paste's own text.
  void pastedByte(uint8_t byte, int64_t nowMs);
  void pastedText(uint8_t byte, int64_t nowMs);
  // A sequence of the common shape that came whole: a key without a use, or a paste marker.
  void shapedSequence(const std::string& bytes);
  // A whole sequence came.
  void sequenceKey(Key key) { decoded_.push_back({key}); }
  // Bytes that waited for more and are to be decided now: the start of an escape sequence that
  // was cut short is a key without a use; ESCAPE alone, or the start of a table sequence of
  // another shape, counts byte by byte.
  void cutShort(const std::string& waiting, int64_t nowMs);
  // The bytes after the first of a sequence that came to nothing, read again from the start.
  void replay(const std::string& bytes, int64_t nowMs);
  bool startsSequence(const std::string& bytes) const;
  bool extendsSequence(const std::string& bytes) const;

  KeySequences sequences_;
  InputCharset charset_;
  std::string pending_;  // the start of a sequence, waiting for its rest
  int64_t pendingDeadline_ = 0;
  Utf8Decoder utf8_;            // a UTF-8 character being put together
  int64_t utf8Deadline_ = 0;    // a character cut short by then is refused
  bool pasting_ = false;        // between the paste markers
  size_t pasteEndMatched_ = 0;  // how much of the end marker has come
  std::deque<DecodedKey> decoded_;
};

}  // namespace talveron
