/*
 * Turns keys, one at a time, into changes of a line of text, a cursor position and an insert mode,
 * and tells the caller how each key was taken. apply sends scan codes to applyScan, and typed
 * glyphs and pasted characters straight to type, so only the remaining keys can act as control
 * keys. The position stays between 0 and the text's length, which the indexing and erasing here
 * rely on. Typing and Tab check kMaxLength before they lengthen the text, so it stays within the
 * capacity reserved at construction.
 */
#include "screen/line_editor.h"

#include <string.h>  // explicit_bzero

#include "screen/keys.h"

namespace talveron {

bool LineEditor::isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void LineEditor::wipe() {
  // Growing to the capacity needs no new buffer and brings the bytes past the end of the line
  // within size().
  text_.resize(text_.capacity());
  explicit_bzero(text_.data(), text_.size());
  text_.clear();
  position_ = 0;
  inserting_ = false;
}

LineEditor::Outcome LineEditor::apply(Key key) {
  if (key.isScan()) return applyScan(key.scanCode());
  // A typed glyph of a control byte, and a pasted character, are text like any other.
  if (key.isLiteral() || key.isPasted()) return type(key.asCharacter());
  const char c = key.asCharacter();
  switch (c) {
    case '\r':
      return Outcome::kEnter;
    case '\b':
      if (position_ > 0) text_.erase(--position_, 1);
      return Outcome::kEdited;
    case '\x1b':
      text_.clear();
      position_ = 0;
      inserting_ = false;
      return Outcome::kEdited;
    case '\t':
      return insertTab();
    default:
      if (static_cast<unsigned char>(c) < 32) return Outcome::kBell;
      return type(c);
  }
}

LineEditor::Outcome LineEditor::applyScan(uint8_t scan) {
  switch (scan) {
    case keys::kInsert:
      inserting_ = !inserting_;
      return Outcome::kEdited;
    case keys::kDelete:
      if (position_ < text_.size()) text_.erase(position_, 1);
      return Outcome::kEdited;
    case keys::kLeft:
      if (position_ > 0) --position_;
      break;
    case keys::kRight:
      if (position_ < text_.size()) ++position_;
      break;
    case keys::kHome:
      position_ = 0;
      break;
    case keys::kEnd:
      position_ = text_.size();
      break;
    // Separators are skipped first, then the word: in "one two  three" this goes from 14 to 9, and
    // from there to 4.
    case keys::kCtrlLeft:
      while (position_ > 0 && !isWordCharacter(text_[position_ - 1])) --position_;
      while (position_ > 0 && isWordCharacter(text_[position_ - 1])) --position_;
      break;
    case keys::kCtrlRight:
      while (position_ < text_.size() && isWordCharacter(text_[position_])) ++position_;
      while (position_ < text_.size() && !isWordCharacter(text_[position_])) ++position_;
      break;
    case keys::kCtrlEnd:
      text_.erase(position_);
      break;
    default:
      return Outcome::kBell;
  }
  // Every move and Ctrl+End go back to overwriting.
  inserting_ = false;
  return Outcome::kEdited;
}

LineEditor::Outcome LineEditor::type(char c) {
  if (refused_.find(c) != std::string_view::npos) return Outcome::kBell;
  if (!inserting_ && position_ < text_.size()) {
    text_[position_++] = c;
    return Outcome::kEdited;
  }
  // Overwriting has returned by now, so a full line refuses only growth.
  if (text_.size() >= kMaxLength) return Outcome::kBell;
  text_.insert(position_++, 1, c);
  return Outcome::kEdited;
}

LineEditor::Outcome LineEditor::insertTab() {
  // Between 1 and 8 spaces: position 3 gives 5, and position 8 gives 8, not 0.
  const size_t spaces = 8 - position_ % 8;
  if (text_.size() + spaces > kMaxLength) return Outcome::kBell;
  text_.insert(position_, spaces, ' ');
  position_ += spaces;
  return Outcome::kEdited;
}

}  // namespace talveron
