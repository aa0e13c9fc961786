/*
 * One SealedCardFile, built after the title, serves both the start-up and the menu loop, which
 * never returns.
 */
#include "shell/program.h"

#include "shell/main_menu.h"
#include "shell/start_up.h"
#include "shell/title.h"

namespace talveron {

void runProgram(App& app, const std::optional<std::string>& givenDataPath) {
  showTitle(app.kit);
  SealedCardFile sealed(app);
  startUp(app, sealed, givenDataPath);
  runMainMenu(app, sealed);
}

}  // namespace talveron
