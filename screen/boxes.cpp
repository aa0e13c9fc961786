#include "screen/boxes.h"

namespace talveron {

void drawBanner(Kit& kit, int column, std::string_view title) {
  kit.use(Role::kFrame);
  kit.drawFrameLine(1, 1, kTopLeft, 78, kTopRight);
  kit.writeCharacter(kSide);
  kit.padTo(column);
  kit.writeText(title);
  kit.padTo(80);
  kit.writeCharacter(kSide);
  kit.writeLine();
  kit.drawFrameLine(3, 1, kBottomLeft, 78, kBottomRight);
  kit.use(Role::kNormal);
}

void drawFrame(Kit& kit, int top, int left, int bars, int bottom,
               std::span<const FrameText> texts) {
  kit.drawFrameLine(top, left, kTopLeft, bars, kTopRight);
  for (int row = top + 1; row < bottom; ++row) {
    kit.moveCursor(row, left);
    kit.writeCharacter(kSide);
    for (const FrameText& text : texts) {
      if (text.row != row) continue;
      kit.padTo(text.column);
      kit.writeText(text.text);
    }
    kit.padTo(left + bars + 1);
    kit.writeCharacter(kSide);
    kit.writeLine();
  }
  kit.drawFrameLine(bottom, left, kBottomLeft, bars, kBottomRight);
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

}  // namespace talveron
