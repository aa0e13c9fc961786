#include "cards/card_search.h"

#include "app/data_disk.h"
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

void showEndOfFile(Kit& kit, int pauseMs) {
  kit.moveCursor(17, 34);
  kit.writeLine("End of File.");
  if (pauseMs > 0) kit.pause(pauseMs);
}

const CardRecord* findCard(App& app, const std::string& name, CardSearch search) {
  Kit& kit = app.kit;
  // A search for a change takes the lock with its first open: the card found must still be the
  // card in the file when the change is written.
  const std::unique_ptr<CardReader> cards = openCardReader(
      app.choice(), dataFilePath(app),
      search.purpose == SearchFor::kChanging ? Locking::kForWriting : Locking::kNone);
  if (!cards->atEnd()) {
    for (int slot = 1; slot <= kMaxCards; ++slot) {
      CardRecord& card = app.cards[slot];
      cards->readCard(card);
      if (card.name == name) {
        drawCardScreen(kit, search.title, search.titleColumn, card);
        drawQuestion(kit, {20, 28, " Is this the record Y/N: "});
        const Key key = kit.waitKey();
        if (key.isOneOf("Yy")) {
          cards->close();
          return &card;
        }
        // "N" sets the colours back; any other key leaves the question's colours.
        if (key.isOneOf("Nn")) kit.use(Role::kNormal);
      }
      if (cards->atEnd()) break;
      kit.use(Role::kNormal);
    }
  }
  cards->close();
  showEndOfFile(kit, kEndOfFilePauseMs);
  return nullptr;
}

}  // namespace talveron
