/*
 * Checks the placement rules of text on a ScreenModel and on a recording channel, then the
 * viewport and the laid row of the model itself. The screen tests place the cursor with
 * moveCursor, write, and compare the cursor and the cells, often through row, which gives one
 * screen row as a string of 80 bytes. The channel tests compare the whole stream of bytes, so a
 * misplaced space or line end shows.
 */
#include "screen/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/screen_model.h"

namespace talveron {
namespace {

// Colours are left out; tests that need them compare a cell.
std::string row(const ScreenModel& s, int r) {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += static_cast<char>(s.cell(r, c).character);
  return out;
}

// A channel without a line width, as a disk file is: it records bytes and CR LF line ends.
class RecordingChannel : public TextTarget {
 public:
  // A width of 0 turns the fit rule and wrapping off; 80 turns them on.
  explicit RecordingChannel(int width) : width_(width) {}
  int column() const override { return column_; }
  int width() const override { return width_; }
  void put(uint8_t c) override {
    bytes += static_cast<char>(c);
    // Nothing here wraps: with a width of 0 the column grows until a line end.
    ++column_;
  }
  void lineEnd() override {
    bytes += "\r\n";
    column_ = 1;
  }
  std::string bytes;

 private:
  int width_;
  int column_ = 1;
};

TEST(PadTo, WritesSpacesUpToTheColumnOrEndsTheLineFirst) {
  const struct {
    int from;
    int to;
    int endRow;
    int endColumn;
  } cases[] = {
      {67, 67, 5, 67},                 // on the target: nothing
      {60, 67, 5, 67},                 // left of it: spaces up to it
      {70, 67, 6, 67},                 // right of it: a line end, then 66 spaces
      {1, 80, 5, 80},  {1, 81, 5, 1},  // reduced modulo 80
      {1, 160, 5, 80},                 // 80 stays 80
  };
  for (const auto& c : cases) {
    ScreenModel screen;
    // Row 5 is inside the default viewport of rows 1 to 24, so a line end moves to row 6 without
    // scrolling.
    screen.moveCursor(5, c.from);
    padTo(screen, c.to);
    EXPECT_EQ(screen.row(), c.endRow) << c.from << "->" << c.to;
    EXPECT_EQ(screen.column(), c.endColumn) << c.from << "->" << c.to;
  }
}

TEST(PadTo, PastTheEndEndsTheLineAndPaintsTheCurrentColours) {
  ScreenModel screen;
  screen.setColors(14, 4);
  screen.moveCursor(3, 81);
  // Column 81 is right of 5, so the line ends first and four spaces fill columns 1 to 4 of row 4.
  padTo(screen, 5);
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 5);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(screen.cell(4, 4), (Cell{' ', 14, 4}));
}

TEST(WriteText, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
  ScreenModel screen;
  const std::string twenty(20, 'x');
  // The last character lands on column 61 + 20 - 1 = 80, so the text just fits.
  screen.moveCursor(2, 61);
  writeText(screen, twenty);
  EXPECT_EQ(row(screen, 2).substr(60), twenty);
  EXPECT_EQ(screen.column(), 81);

  // Here the text would end at column 89, so it moves as a whole and row 5 stays blank.
  screen.moveCursor(5, 70);
  writeText(screen, twenty);
  EXPECT_EQ(row(screen, 5), std::string(80, ' '));
  EXPECT_EQ(row(screen, 6).substr(0, 20), twenty);
  EXPECT_EQ(screen.column(), 21);
}

TEST(WriteText, ColumnEightyThenLineEndMovesDownOneRow) {
  ScreenModel screen;
  screen.moveCursor(7, 80);
  writeText(screen, "\xBA");
  EXPECT_EQ(screen.column(), 81);
  // The cursor is still on row 7 at column 81, so this is the only move down; wrapping as soon as
  // column 80 was filled would have ended on row 9.
  screen.lineEnd();
  EXPECT_EQ(screen.row(), 8);
  writeText(screen, "a");
  EXPECT_EQ(screen.cell(8, 1).character, 'a');
}

TEST(WriteText, LongTextStartsOnAFreshLineAndWraps) {
  ScreenModel screen;
  // 5 + 100 - 1 is over 80, so the text starts on row 3, fills it and leaves 20 characters for row
  // 4; the 21st byte compared shows that it stops there.
  screen.moveCursor(2, 5);
  writeText(screen, std::string(100, 'y'));
  EXPECT_EQ(row(screen, 3), std::string(80, 'y'));
  EXPECT_EQ(row(screen, 4).substr(0, 21), std::string(20, 'y') + " ");
  // At column 1 the long text is not moved first.
  screen.moveCursor(10, 1);
  writeText(screen, std::string(81, 'z'));
  EXPECT_EQ(row(screen, 10), std::string(80, 'z'));
  EXPECT_EQ(screen.cell(11, 1).character, 'z');
}

TEST(WriteText, EmptyTextLeavesTheCursorPastTheEnd) {
  ScreenModel screen;
  screen.moveCursor(4, 81);
  // The pending wrap is left for the next character that is written.
  writeText(screen, "");
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 81);
}

TEST(WriteNumber, TheFitRuleCountsTheTrailingSpace) {
  ScreenModel screen;
  screen.moveCursor(1, 78);
  writeNumber(screen, 1);  // " 1 " needs columns 78 to 80
  EXPECT_EQ(screen.row(), 1);
  // Three characters from column 79 would end at 81, one too far; from 78 they end at 80.
  screen.moveCursor(2, 79);
  writeNumber(screen, 1);
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(row(screen, 3).substr(0, 3), " 1 ");
}

TEST(Viewport, ClearingAndScrollingStayInsideIt) {
  ScreenModel screen;
  screen.setViewport(1, 25);
  for (int r = 1; r <= 25; ++r) {
    screen.moveCursor(r, 1);
    // Row 3 gets C and row 25 gets Y, so a row that moved or was cleared can be told by its
    // letter.
    writeText(screen, std::string(1, static_cast<char>('A' + r - 1)));
  }
  // Setting the viewport moves the cursor to its top row but leaves the cells alone.
  screen.setViewport(4, 24);
  EXPECT_EQ(screen.row(), 4);
  screen.clear();
  EXPECT_EQ(screen.cell(3, 1).character, 'C');
  EXPECT_EQ(screen.cell(4, 1).character, ' ');
  EXPECT_EQ(screen.cell(25, 1).character, ' ');  // row 25 is cleared too
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);

  screen.moveCursor(5, 1);
  writeText(screen, "five");
  screen.moveCursor(24, 1);
  writeText(screen, "bottom");
  // Row 24 is the viewport's bottom, so rows 5 to 24 move up by one and the cursor stays on row
  // 24.
  screen.lineEnd();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(row(screen, 4).substr(0, 4), "five");
  EXPECT_EQ(row(screen, 23).substr(0, 6), "bottom");
  EXPECT_EQ(row(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.cell(3, 1).character, 'C');  // the banner rows never move
}

TEST(Viewport, ScrolledRowIsBlankInTheCurrentColours) {
  ScreenModel screen;
  screen.setColors(14, 0);
  screen.moveCursor(24, 1);
  // The blank row takes the colours in force when the scroll happens, not those set earlier.
  screen.setColors(7, 1);
  screen.lineEnd();
  EXPECT_EQ(screen.cell(24, 40), (Cell{' ', 7, 1}));
  EXPECT_EQ(screen.cell(25, 1), (Cell{' ', 7, 0}));  // row 25 lies outside the viewport
}

TEST(LaidRow, StaysInPlaceWhileTheViewportScrollsAndLiftsToWhatScrolledUnderIt) {
  ScreenModel screen;
  // With row 25 as the bottom, the laid row 24 lies inside the part that scrolls.
  screen.setViewport(1, 25);
  for (int r = 1; r <= 25; ++r) {
    screen.moveCursor(r, 1);
    writeText(screen, "row " + std::to_string(r));
  }
  ScreenModel::Row hint;
  hint.fill(Cell{'h', kWhite, kBlue});
  screen.layOver(24, hint);
  EXPECT_EQ(row(screen, 24), std::string(80, 'h'));
  screen.moveCursor(25, 1);
  // The scroll first puts "row 24" back, moves it to row 23 and "row 25" to row 24, then lays the
  // hint over "row 25".
  screen.lineEnd();  // the screen scrolls under the laid row
  EXPECT_EQ(row(screen, 23).substr(0, 7), "row 24 ");
  EXPECT_EQ(row(screen, 24), std::string(80, 'h'));
  EXPECT_EQ(screen.cell(24, 1).background, kBlue);

  // A question laid over the same row keeps what the hint covered.
  ScreenModel::Row question;
  question.fill(Cell{'q', kWhite, kBlue});
  // The row is already covered, so the saved cells remain "row 25" and the hint is not saved in
  // their place.
  screen.layOver(24, question);
  screen.liftOver();
  EXPECT_EQ(row(screen, 24).substr(0, 7), "row 25 ");
  EXPECT_EQ(row(screen, 25), std::string(80, ' '));
  screen.liftOver();  // lifting twice changes nothing
  EXPECT_EQ(row(screen, 24).substr(0, 7), "row 25 ");

  // A row laid over the screen goes with a clear of it: it never comes back on a later scroll.
  screen.layOver(25, hint);
  // The laid row is forgotten without putting its covered cells back, so the later scroll has
  // nothing to lay again.
  screen.clear();
  screen.moveCursor(25, 1);
  screen.lineEnd();
  EXPECT_EQ(row(screen, 24), std::string(80, ' '));
  EXPECT_EQ(row(screen, 25), std::string(80, ' '));
}

TEST(Channel, KeepsItsOwnColumnsAndLineEnds) {
  RecordingChannel file(0);
  writeText(file, std::string(100, 'a'));
  writeText(file, "b");
  // The column is 102 by now, so the line ends before four spaces lead up to column 5.
  padTo(file, 5);
  writeLine(file, "c");
  padTo(file, 3);
  writeNumber(file, -2.5f);
  // The number brings its own trailing space, so three spaces stand before the line end.
  writeSpaces(file, 2);
  file.lineEnd();
  EXPECT_EQ(file.bytes, std::string(100, 'a') + "b\r\n    c\r\n  -2.5   \r\n");
}

TEST(Channel, WithALineWidthFollowsTheFitRule) {
  RecordingChannel printer(80);
  // This writes 69 spaces; 20 characters from column 70 would then pass 80, so the line ends
  // first.
  padTo(printer, 70);
  writeText(printer, std::string(20, 'x'));
  EXPECT_EQ(printer.bytes, std::string(69, ' ') + "\r\n" + std::string(20, 'x'));
}

}  // namespace
}  // namespace talveron
