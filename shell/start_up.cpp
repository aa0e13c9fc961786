/*
 * Settles the data path: each round sets it, then tries to open the sealed card file, until open()
 * accepts the path. An empty answer repeats the question inside the round.
 */
#include "shell/start_up.h"

#include "screen/boxes.h"

namespace talveron {

void startUp(App& app, SealedCardFile& sealed, const std::optional<std::string>& givenDataPath) {
  Kit& kit = app.kit;
  kit.use(Role::kNormal);
  kit.clearScreen();
  bool given = givenDataPath.has_value();
  do {
    if (given) {
      app.dataPath = *givenDataPath;
      // Spent after one round; otherwise a false from open() would retry the same path for ever.
      given = false;
    } else {
      askDataPath(app);
    }
  } while (!sealed.open());
  kit.use(Role::kNormal);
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
