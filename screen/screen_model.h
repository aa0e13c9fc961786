// The 25x80 screen as the program sees it: cells of code page 437 bytes with their colours, the
// current colours and border, the cursor (column 81 is "past the end") and the text viewport.
// The terminal backend only paints this model; every text rule is applied here or in the writer.
#pragma once

#include <array>
#include <cstdint>

#include "screen/text_writer.h"

namespace talveron {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// The colours of the PC text palette that the screens use.
enum Color : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kRed = 4,
  kWhite = 7,
  kYellow = 14,
  kBrightWhite = 15,
};

struct Cell {
  uint8_t character = ' ';  // code page 437
  uint8_t foreground = kWhite;
  uint8_t background = kBlack;
  bool operator==(const Cell&) const = default;
};

class ScreenModel : public TextTarget {
 public:
  ScreenModel();

  // TextTarget: the screen is 80 columns wide and ends lines inside the viewport.
  int column() const override { return column_; }
  int width() const override { return kColumns; }
  void put(uint8_t character) override;
  void lineEnd() override;

  void setColors(int foreground, int background);
  void setBorder(int border) { border_ = static_cast<uint8_t>(border); }
  // Fills the viewport and row 25 with spaces in the current colours; cursor to (top, 1).
  void clear();
  void setViewport(int top, int bottom);
  void moveCursor(int row, int column);

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  // Sets a cell as it is, without moving the cursor or applying any text rule (a status row
  // drawn over the screen and put back afterwards).
  void setCell(int row, int column, const Cell& cell);
  // A row laid over the screen without moving the cursor (the hint while a reply is typed),
  // one at a time: laying another over the same row keeps what the first one covered. A scroll
  // of the viewport puts the covered cells back first, scrolls, and lays the row again over what
  // then stands there, so the laid row never scrolls away and lifting it leaves the screen
  // exactly as the text written under it made it.
  using Row = std::array<Cell, kColumns>;
  void layOver(int row, const Row& cells);
  void liftOver();
  int row() const { return row_; }
  int viewportTop() const { return top_; }
  int viewportBottom() const { return bottom_; }
  uint8_t foreground() const { return foreground_; }
  uint8_t background() const { return background_; }
  uint8_t border() const { return border_; }
  // Bumped by every change of a cell, so a repaint that would change nothing can be skipped.
  uint64_t version() const { return version_; }
  // Counts the scrolls of the viewport, so an entry being edited can follow its text upwards.
  uint64_t scrolls() const { return scrolls_; }

 private:
  static size_t index(int row, int column) {
    return static_cast<size_t>((row - 1) * kColumns + (column - 1));
  }
  void fillRow(int row);
  void scrollViewport();

  std::array<Cell, kRows * kColumns> cells_{};
  uint8_t foreground_ = kWhite;
  uint8_t background_ = kBlack;
  uint8_t border_ = kBlack;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int bottom_ = 24;
  uint64_t version_ = 0;
  uint64_t scrolls_ = 0;
  int laidRow_ = 0;  // 0: no row is laid over the screen
  Row laid_{};
  Row covered_{};
};

}  // namespace talveron
