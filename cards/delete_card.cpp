#include "cards/delete_card.h"

#include <algorithm>

#include "cardfile/card_file.h"
#include "cardfile/card_reader.h"
#include "cards/card_screen.h"
#include "cards/card_search.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

constexpr long kCardsBetweenTicks = 4096;  // how often a long pass repaints and notices signals

bool isYes(const std::string& answer) {
  return answer == "Y" || answer == "y";
}

// Shows the card and reads the typed answer; true when the card is to be dropped.
bool askToDelete(App& app, DeletionPass& pass, int slot) {
  Kit& kit = app.kit;
  drawCardScreen(app, "Record Deletion", 33, slot);
  kit.setColors(kYellow, kRed);
  drawTextBox(kit, 20, 27, " Delete this record Y/N:   ");
  kit.moveCursor(21, 52);
  pass.lastAnswer = kit.readText(" ");
  kit.setColors(kYellow, kBlack, kBlack);
  return isYes(pass.lastAnswer);
}

}  // namespace

void deleteCard(App& app) {
  app.kit.setColors(kYellow, kBlack, kBlack);
  const std::string name = askCardName(app);
  DeletionPass pass = pickCardsToDelete(app, name);
  finishDeletion(app, pass);
}

DeletionPass pickCardsToDelete(App& app, const std::string& name) {
  DeletionPass pass;
  openCardFile(app, CardFileMode::kRead);
  pass.rewrite = OutputFile::open(app.os, app.recovery, dataFilePath(app), WriteMode::kReplace);
  CardReader& reader = app.channels.get<CardReader>(Channels::kDataFile);
  std::string raw;
  long read = 0;
  while (!reader.atEnd()) {
    const int slot = static_cast<int>(std::min<long>(pass.keptCount + 1, kMaxCards));
    CardRecord& card = app.cards[slot];
    reader.beginRaw(raw);
    reader.readName(card);
    const bool named = card.name == name;
    // Past the 50 slots of the table only a card of the name needs its fields.
    if (named || pass.keptCount < kMaxCards) {
      reader.readRest(card);
    } else {
      reader.skipRest();
    }
    reader.endRaw();
    const bool dropped = named && askToDelete(app, pass, slot);
    if (!dropped) {
      pass.rewrite->write(raw);
      ++pass.keptCount;
    }
    if (++read % kCardsBetweenTicks == 0) app.kit.tick();
    app.kit.setColors(kYellow, kBlack, kBlack);
  }
  // Bytes after a Ctrl+Z are no cards, but they are the user's: they stay as they were.
  raw.clear();
  reader.readRemainder(raw);
  pass.rewrite->write(raw);
  showEndOfFile(app, 0);
  return pass;
}

void finishDeletion(App& app, DeletionPass& pass) {
  Kit& kit = app.kit;
  pass.rewrite->close();
  pass.rewrite.reset();
  if (isYes(pass.lastAnswer)) {
    kit.moveCursor(16, 33);
    kit.writeLine("Record Deleted");
  }
  kit.setColors(kYellow, kRed);
  drawTextBox(kit, 20, 28, " Press ENTER to continue ");
  kit.waitForEnter();
}

}  // namespace talveron
