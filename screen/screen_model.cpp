/*
 * Keeps the grid of cells and applies the rules of cursor, scrolling and laid row to it. Text
 * arrives through put, which wraps by calling lineEnd; on the viewport's bottom row that scrolls
 * the viewport instead of moving down. Rows and columns count from 1 and are not range checked, so
 * callers must keep them on the screen.
 */
#include "screen/screen_model.h"

#include <algorithm>

namespace talveron {

void ScreenModel::setCell(int row, int column, const Cell& cell) {
  Cell& target = cells_[index(row, column)];
  if (target == cell) return;
  target = cell;
  ++version_;
}

ScreenModel::ScreenModel() {
  cells_.fill(Cell{});
}

void ScreenModel::put(uint8_t character) {
  // The wrap waits for the next character: after column 80 the cursor rests at 81, so a line end
  // there moves down one row, not two.
  if (column_ > kColumns) lineEnd();
  cells_[index(row_, column_)] = Cell{character, foreground_, background_};
  ++column_;
  ++version_;
}

void ScreenModel::lineEnd() {
  column_ = 1;
  if (row_ == bottom_) {
    scrollViewport();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void ScreenModel::setColors(int foreground, int background) {
  foreground_ = static_cast<uint8_t>(foreground);
  background_ = static_cast<uint8_t>(background);
}

void ScreenModel::clear() {
  // A row laid over what is cleared goes with it: nothing under it is to come back.
  if ((laidRow_ >= top_ && laidRow_ <= bottom_) || laidRow_ == kRows) laidRow_ = 0;
  for (int r = top_; r <= bottom_; ++r) fillRow(r);
  if (bottom_ < kRows) fillRow(kRows);
  row_ = top_;
  column_ = 1;
}

void ScreenModel::setViewport(int top, int bottom) {
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
}

void ScreenModel::moveCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void ScreenModel::fillRow(int row) {
  std::fill_n(cells_.begin() + static_cast<long>(index(row, 1)), kColumns,
              Cell{' ', foreground_, background_});
  ++version_;
}

void ScreenModel::layOver(int row, const Row& cells) {
  if (laidRow_ != row) {
    liftOver();
    // Saved only when the row is newly covered; otherwise the previous laid row would be saved as
    // screen text.
    std::copy_n(cells_.begin() + static_cast<long>(index(row, 1)), kColumns, covered_.begin());
    laidRow_ = row;
  }
  laid_ = cells;
  for (int column = 1; column <= kColumns; ++column) {
    setCell(row, column, laid_[static_cast<size_t>(column - 1)]);
  }
}

void ScreenModel::liftOver() {
  if (laidRow_ == 0) return;
  const int row = laidRow_;
  laidRow_ = 0;
  for (int column = 1; column <= kColumns; ++column) {
    setCell(row, column, covered_[static_cast<size_t>(column - 1)]);
  }
}

void ScreenModel::scrollViewport() {
  // Kept in a local because liftOver sets laidRow_ to 0, which also makes layOver save the
  // scrolled cells afresh.
  const int laidRow = laidRow_;
  const bool laidInViewport = laidRow >= top_ && laidRow <= bottom_;
  if (laidInViewport) liftOver();
  // The ranges overlap, which a forward copy allows because the destination starts first.
  std::copy(cells_.begin() + static_cast<long>(index(top_ + 1, 1)),
            cells_.begin() + static_cast<long>(index(bottom_, 1)) + kColumns,
            cells_.begin() + static_cast<long>(index(top_, 1)));
  fillRow(bottom_);
  ++scrolls_;
  if (laidInViewport) layOver(laidRow, laid_);
}

}  // namespace talveron
