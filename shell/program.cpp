/*
 * Runs the title, the start-up and the menu in that order, with one sealed card file held in this
 * frame until the menu is left, which must be by an exception or the end of the process.
 */
#include "shell/program.h"

#include "shell/main_menu.h"
#include "shell/start_up.h"
#include "shell/title.h"

namespace talveron {

void runProgram(App& app, SealedOs& files) {
  showTitle(app.kit);
  SealedCardFile sealed(app, files);
  startUpWith(app, sealed);
  runMainMenuWith(app, sealed);
}

}  // namespace talveron
