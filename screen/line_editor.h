// The editing rules of a typed entry, apart from any screen: overwrite by default, Ins to insert,
// Backspace, Del, cursor and word moves, Ctrl+End, ESCAPE, Tab, and the 255-character limit. A
// control byte typed as its glyph goes into the line as that byte.
#pragma once

#include <string>
#include <string_view>

#include "screen/keys.h"

namespace talveron {

class LineEditor {
 public:
  static constexpr size_t kMaxLength = 255;

  // The buffer holds the longest line from the start, so typing never moves the text and leaves
  // no copy of it behind; it is wiped when the editor ends, since the line may be a password.
  LineEditor() { text_.reserve(kMaxLength); }
  LineEditor(const LineEditor&) = default;
  LineEditor& operator=(const LineEditor&) = default;
  ~LineEditor() { wipe(); }

  enum class Outcome {
    kEdited,  // the key was taken (the line or the position may have changed)
    kBell,    // the key was refused; sound the bell
    kEnter,   // ENTER: the entry is complete
  };

  // Characters that may not be typed into this entry; such a key, or the glyph of such a byte,
  // sounds the bell.
  void refuse(std::string_view characters) { refused_ = characters; }

  Outcome apply(Key key);

  const std::string& text() const { return text_; }
  size_t position() const { return position_; }
  bool inserting() const { return inserting_; }

  // Overwrites the whole buffer with zeros, past the end of the line too (characters erased from
  // the line stay there), and empties the line.
  void wipe();

 private:
  Outcome applyScan(uint8_t scan);
  Outcome type(char character);
  Outcome insertTab();
  static bool isWordCharacter(char c);

  std::string text_;
  std::string_view refused_;
  size_t position_ = 0;
  bool inserting_ = false;
};

}  // namespace talveron
