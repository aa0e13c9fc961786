#include "shell/program.h"

#include "shell/main_menu.h"
#include "shell/start_up.h"
#include "shell/title.h"

namespace talveron {

void runProgram(App& app) {
  showTitle(app.kit);
  SealedCardFile sealed(app);
  startUp(app, sealed);
  runMainMenu(app, sealed);
}

}  // namespace talveron
