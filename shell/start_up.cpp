/*
 * Asks for the data path until a non-empty one is typed and, where a sealed card file is passed
 * in, repeats the question for as long as opening it returns false.
 */
#include "shell/start_up.h"

#include "screen/boxes.h"

namespace talveron {

namespace {

void startUpOn(App& app, SealedCardFile* sealed) {
  Kit& kit = app.kit;
  kit.use(Role::kNormal);
  kit.clearScreen();
  do {
    // With a null `sealed` the question is asked once.
    askDataPath(app);
  } while (sealed != nullptr && !sealed->open());
  kit.use(Role::kNormal);
}

}  // namespace

void startUp(App& app) {
  startUpOn(app, nullptr);
}

void startUpWith(App& app, SealedCardFile& sealed) {
  startUpOn(app, &sealed);
}

void askDataPath(App& app) {
  Kit& kit = app.kit;
  for (;;) {
    kit.clearScreen();
    kit.use(Role::kFrame);
    drawFrame(kit, 11, 5, 69, 13);
    kit.moveCursor(12, 7);
    app.dataPath = kit.readText("Enter Drive & Path for Data File: ");
    if (!app.dataPath.empty()) return;
    kit.use(Role::kNormal);
  }
}

}  // namespace talveron
