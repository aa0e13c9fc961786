/*
 * Draws the title frame, opens its lines one after another from the middle of the screen, then
 * waits until space is pressed; other keys are ignored.
 */
#include "shell/title.h"

#include <string>

#include "screen/boxes.h"
#include "screen/keys.h"

namespace talveron {
namespace {

constexpr int kRevealStepMs = 5;

}  // namespace

const TitleLine kTitleLines[5] = {
    {11, " TALVERON "},
    {13, "   Version 4.0  "},
    {16, "   Your credit cards, and help when one is lost   "},
    {18, "  Written by the TALVERON developers  "},
    {22, "   Press SpaceBar to continue   "},
};

void revealLine(Kit& kit, std::string_view text, int row) {
  const int half = static_cast<int>(text.size()) / 2;
  for (int n = 1; n <= half; ++n) {
    // Step n joins the first and last n characters at column 40 - n. The 10 characters of "
    // TALVERON " start as two blanks at column 39 and end whole at column 35.
    kit.moveCursor(row, 40 - n);
    std::string step(text.substr(0, static_cast<size_t>(n)));
    step += text.substr(text.size() - static_cast<size_t>(n));
    kit.writeLine(step);
    kit.pause(kRevealStepMs);
  }
}

void showTitle(Kit& kit) {
  kit.use(Role::kTitle);
  kit.clearScreen();
  drawFrame(kit, 5, 12, 54, 19);
  for (const TitleLine& line : kTitleLines) revealLine(kit, line.text, line.row);
  const TitleLine& prompt = kTitleLines[4];
  answerAfter(kit, prompt.row, 40 - static_cast<int>(prompt.text.size()) / 2, prompt.text);
  while (kit.waitKey() != keys::kSpace) {
  }
}

}  // namespace talveron
