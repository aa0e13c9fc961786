#include "cards/delete_card.h"

#include <algorithm>
#include <string_view>

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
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
bool askToDelete(Kit& kit, DeletionPass& pass, const CardRecord& card) {
  drawCardScreen(kit, "Record Deletion", 33, card);
  pass.lastAnswer = askTyped(kit, {20, 27, " Delete this record Y/N:   "});
  return isYes(pass.lastAnswer);
}

// A card read field by field goes on as its card line, or as it stands when a field was longer
// than its record holds, ended by a line end.
template <class Keep>
void keepCard(CardReader& reader, const CardRecord& card, std::string& written, Keep& keep) {
  if (!reader.lastCardCut()) {
    written.clear();
    appendCardLine(written, card);
    keep(std::string_view(written));
    return;
  }
  char last = '\n';
  reader.copyLastCard([&](std::string_view bytes) {
    keep(bytes);
    last = bytes.back();
  });
  if (last != '\n') keep(std::string_view("\r\n"));
}

// Whether a pass fills the card table with the first 50 cards it keeps (the pass the user sees)
// or leaves it as it is (the same pass again, to write the new file once more).
enum class Table { kFilled, kLeftAlone };

// One pass over the data file: `isDropped(card)` decides about each card of the name; every
// other card goes to `keep(bytes)` (a run of them at a time), then what follows a Ctrl+Z, block
// by block. Returns how many cards were kept.
//
// The cards that already stand as their card lines in the bytes read ahead, and are not of the
// name, are passed on as they stand, a run at a time, unread by the field reader: that is nearly
// every card of a large file. Only the table's cards, the cards of the name and the bytes that are
// not card lines are read field by field, and written as the card lines of what was read; a kept
// card with a field longer than a record holds is copied as it stands instead, so that nothing of
// it is lost.
template <class IsDropped, class Keep>
long passOverCards(App& app, CardReader& reader, const std::string& name, Table table,
                   IsDropped&& isDropped, Keep&& keep) {
  const bool fillTable = table == Table::kFilled;
  CardRecord scratch;
  std::string written;
  long kept = 0;
  long read = 0;
  while (!reader.atEnd()) {
    const bool inTable = fillTable && kept < kMaxCards;
    // A run ends where the next tick is due, so the ticks come where they would card by card.
    long lines = 0;
    const std::string_view run =
        inTable
            ? std::string_view()
            : reader.cardLinesAhead(&name, kCardsBetweenTicks - read % kCardsBetweenTicks, lines);
    if (lines > 0) {
      keep(run);
      reader.takeCardLines(run);
      kept += lines;
      read += lines;
    } else {
      const int slot = static_cast<int>(std::min<long>(kept + 1, kMaxCards));
      CardRecord& card = inTable ? app.cards[slot] : scratch;
      reader.readCard(card);
      const bool named = card.name == name;
      // A card of the name past the table is shown from the last slot.
      if (named && fillTable && !inTable) app.cards[slot] = card;
      if (!(named && isDropped(app.cards[slot]))) {
        keepCard(reader, card, written, keep);
        ++kept;
      }
      ++read;
    }
    if (read % kCardsBetweenTicks == 0) app.kit.tick();
  }
  // Bytes after a Ctrl+Z are no cards, but they are the user's: they stay as they were.
  reader.readRemainder([&](std::string_view bytes) { keep(bytes); });
  return kept;
}

}  // namespace

void deleteCard(App& app) {
  app.kit.use(Role::kNormal);
  const std::string name = askCardName(app);
  DeletionPass pass = pickCardsToDelete(app, name);
  finishDeletion(app, pass);
}

DeletionPass pickCardsToDelete(App& app, const std::string& name) {
  DeletionPass pass;
  pass.name = name;
  const std::unique_ptr<CardReader> reader =
      openCardReader(app.choice(), dataFilePath(app), Locking::kForWriting);
  pass.rewrite = std::make_unique<Rewrite>(app.choice(), dataFilePath(app));
  pass.rewrite->startDeferred();
  pass.keptCount = passOverCards(
      app, *reader, name, Table::kFilled,
      [&](const CardRecord& card) {
        const bool dropped = askToDelete(app.kit, pass, card);
        pass.dropped.push_back(dropped);
        app.kit.use(Role::kNormal);
        return dropped;
      },
      [&](std::string_view bytes) { pass.rewrite->write(bytes); });
  reader->close();
  app.kit.use(Role::kNormal);
  showEndOfFile(app.kit, 0);
  return pass;
}

void finishDeletion(App& app, DeletionPass& pass) {
  Kit& kit = app.kit;
  pass.rewrite->complete([&](Rewrite& rewrite) {
    const std::unique_ptr<CardReader> reader = openCardReader(app.choice(), dataFilePath(app));
    size_t answer = 0;
    passOverCards(
        app, *reader, pass.name, Table::kLeftAlone,
        [&](const CardRecord&) { return answer < pass.dropped.size() && pass.dropped[answer++]; },
        [&](std::string_view bytes) { rewrite.write(bytes); });
    return true;
  });
  pass.rewrite.reset();
  if (isYes(pass.lastAnswer)) {
    kit.moveCursor(16, 33);
    kit.writeLine("Record Deleted");
  }
  drawQuestion(kit, {20, 28, " Press ENTER to continue "});
  kit.waitForEnter();
}

}  // namespace talveron
