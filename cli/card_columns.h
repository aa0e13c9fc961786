// Lines of card texts in columns that line up: each column as wide as its widest text (one
// place per code page 437 byte, as each byte shows as one glyph), two blanks between columns,
// no blanks after the last text of a line.
//
// Memory stays the same however many lines there are. The lines are held, as their bytes, in one
// block of a fixed size, which covers any listing a person reads; while they all fit they are
// written from there. A listing too long for it keeps only the widths of its columns, and its
// lines are given again, in the same order, to be written one by one (a second pass over the
// card file): a long listing costs a second read of the file instead of memory that grows with
// it, and its columns line up all the same.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "io/locked_block.h"

namespace talveron {

class CardColumns {
 public:
  static constexpr size_t kHeldBytes = 512 * 1024;
  // Lines of up to `heldBytes` bytes in all are held. The block is locked memory where the limit
  // allows, and wiped when it goes (the texts are card numbers).
  explicit CardColumns(size_t heldBytes = kHeldBytes) : held_(heldBytes) {}

  // One line of code page 437 texts, each of at most 65,535 bytes: measured, and held while it
  // fits.
  void add(std::span<const std::string_view> texts);
  size_t lines() const { return lines_; }
  // Whether every line added is held, so print() writes them all.
  bool holdsAll() const { return !overflowed_; }
  // Writes the lines held in UTF-8.
  void print(std::ostream& out) const;
  // Writes one line in UTF-8 by the widths of every line added.
  void printLine(std::ostream& out, std::span<const std::string_view> texts) const;

 private:
  LockedBlock held_;  // each line: its count of texts, then each text's length (2 bytes) and bytes
  size_t used_ = 0;
  size_t lines_ = 0;
  bool overflowed_ = false;
  std::vector<size_t> widths_;
};

}  // namespace talveron
