#include "cards/card_search.h"

#include "cardfile/card_file.h"
#include "cards/card_screen.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

constexpr int kEndOfFilePauseMs = 1000;

}  // namespace

std::string askCardName(App& app) {
  app.kit.clearScreen();
  app.kit.moveCursor(12, 23);
  return app.kit.readLine("Credit card name: ");
}

void showEndOfFile(App& app, int pauseMs) {
  app.kit.moveCursor(17, 34);
  app.kit.writeLine("End of File.");
  closeAllChannels(app);
  if (pauseMs > 0) app.kit.pause(pauseMs);
}

int findCard(App& app, const std::string& name, CardSearch search) {
  Kit& kit = app.kit;
  // A search for a change takes the lock with its first open: the card found must still be the
  // card in the file when the change is written.
  openCardFile(app, search.purpose == SearchFor::kChanging ? CardFileMode::kReadForRewrite
                                                           : CardFileMode::kRead);
  if (!endOfCardFile(app)) {
    for (int slot = 1; slot <= kMaxCards; ++slot) {
      readCard(app, slot);
      if (app.cards[slot].name == name) {
        drawCardScreen(app, search.title, search.titleColumn, slot);
        drawQuestion(kit, {20, 28, " Is this the record Y/N: "});
        const Key key = kit.waitKey();
        if (key.isOneOf("Yy")) {
          closeAllChannels(app);
          return slot;
        }
        // "N" sets the colours back; any other key leaves the question's colours.
        if (key.isOneOf("Nn")) kit.use(Role::kNormal);
      }
      if (endOfCardFile(app)) break;
      kit.use(Role::kNormal);
    }
  }
  showEndOfFile(app, kEndOfFilePauseMs);
  return 0;
}

}  // namespace talveron
