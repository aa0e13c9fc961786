/*
 * Draws the shared frames and question boxes through the kit, in the current colours unless a
 * function sets a role. Banners, wide boxes and notices end in drawFrame, which has a fixed width,
 * while question boxes use drawTextBox, which is as wide as its text. The ask functions draw
 * first, then wait, and leave the normal colours set.
 */
#include "screen/boxes.h"

namespace talveron {

void drawBanner(Kit& kit, int column, std::string_view title) {
  kit.use(Role::kFrame);
  const FrameText texts[] = {{2, column, title}};
  drawWideBox(kit, 1, texts);
  kit.use(Role::kNormal);
}

void drawFrame(Kit& kit, int top, int left, int bars, int bottom,
               std::span<const FrameText> texts) {
  kit.drawFrameLine(top, left, kTopLeft, bars, kTopRight);
  for (int row = top + 1; row < bottom; ++row) {
    kit.moveCursor(row, left);
    kit.writeCharacter(kSide);
    // Texts are written in the order given, so those of one row must be listed from left to right.
    // One whose row is not strictly between top and bottom is not drawn.
    for (const FrameText& text : texts) {
      if (text.row != row) continue;
      if (text.column != kRightAfter) kit.padTo(text.column);
      kit.writeText(text.text);
    }
    // A wide box has its left side in column 1 and kColumns - 2 bars, which puts the right side in
    // the last column.
    kit.padTo(left + bars + 1);
    kit.writeCharacter(kSide);
    kit.writeLine();
  }
  kit.drawFrameLine(bottom, left, kBottomLeft, bars, kBottomRight);
}

void drawWideBox(Kit& kit, int top, std::span<const FrameText> texts) {
  drawFrame(kit, top, 1, kColumns - 2, top + 2, texts);
}

void drawTextBox(Kit& kit, int top, int left, std::string_view text) {
  const int bars = static_cast<int>(text.size());
  kit.drawFrameLine(top, left, kTopLeft, bars, kTopRight);
  kit.moveCursor(top + 1, left);
  kit.writeCharacter(kSide);
  kit.writeText(text);
  kit.writeCharacter(kSide);
  kit.writeLine();
  kit.drawFrameLine(top + 2, left, kBottomLeft, bars, kBottomRight);
}

void answerAfter(Kit& kit, int row, int column, std::string_view question) {
  // A key answers it where the answer would stand: right after the question's last character.
  const size_t asked = question.find_last_not_of(' ') + 1;
  // For " Is this the record Y/N: " asked is 24, so from column 29 the cursor waits in column 53.
  // A question of blanks alone gives 0, as npos + 1 wraps round.
  kit.answerAt(row, column + static_cast<int>(asked));
}

void drawQuestion(Kit& kit, const QuestionBox& box) {
  kit.use(box.role);
  drawTextBox(kit, box.top, box.left, box.text);
  answerAfter(kit, box.top + 1, box.left + 1, box.text);
}

Key askKey(Kit& kit, const QuestionBox& box) {
  drawQuestion(kit, box);
  kit.use(Role::kNormal);
  return kit.waitKey();
}

void askEnter(Kit& kit, const QuestionBox& box) {
  drawQuestion(kit, box);
  kit.use(Role::kNormal);
  kit.waitForEnter();
}

std::string askTyped(Kit& kit, const QuestionBox& box) {
  drawQuestion(kit, box);
  const size_t asked = box.text.find_last_not_of(' ') + 1;
  // Drawing leaves the cursor below the box, so it is moved back. With left 27 and 24 characters
  // asked, the prompt's blank goes in column 52 and the answer starts in 53; the question needs
  // enough trailing blanks to keep the answer off the right side.
  kit.moveCursor(box.top + 1, box.left + 1 + static_cast<int>(asked));
  std::string answer = kit.readText(" ");
  kit.use(Role::kNormal);
  return answer;
}

void drawNotice(Kit& kit, int left, int bars, std::string_view first, std::string_view second) {
  kit.clearScreen();
  kit.beep();
  kit.use(Role::kFrame);
  const FrameText texts[] = {{12, left + 2, first}, {13, left + 2, second}};
  drawFrame(kit, 11, left, bars, 14, texts);
  kit.use(Role::kNormal);
}

}  // namespace talveron
