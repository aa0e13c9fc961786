#include "shell/start_up.h"

namespace talveron {

void startUp(App& app) {
  Kit& kit = app.kit;
  kit.setColors(kYellow, kBlack, kBlack);
  kit.clearScreen();
  app.creditLinePattern = kCreditLinePattern;
  app.annualFeePattern = kAnnualFeePattern;
  askDataPath(app);
  kit.setColors(kYellow, kBlack, kBlack);
}

void askDataPath(App& app) {
  Kit& kit = app.kit;
  for (;;) {
    kit.clearScreen();
    kit.setColors(kYellow, kRed);
    kit.drawFrameLine(11, 5, kTopLeft, 69, kTopRight);
    kit.moveCursor(12, 5);
    kit.writeCharacter(kSide);
    kit.padTo(75);
    kit.writeCharacter(kSide);
    kit.writeLine();
    kit.drawFrameLine(13, 5, kBottomLeft, 69, kBottomRight);
    kit.moveCursor(12, 7);
    app.dataPath = kit.readText("Enter Drive & Path for Data File: ");
    if (!app.dataPath.empty()) return;
    kit.setColors(kYellow, kBlack, kBlack);
  }
}

}  // namespace talveron
