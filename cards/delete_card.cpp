#include "cards/delete_card.h"

#include <algorithm>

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
bool askToDelete(App& app, DeletionPass& pass, int slot) {
  Kit& kit = app.kit;
  drawCardScreen(app, "Record Deletion", 33, slot);
  pass.lastAnswer = askTyped(kit, {20, 27, " Delete this record Y/N:   "});
  return isYes(pass.lastAnswer);
}

// A kept card goes to the new file as its card line; bytes that already are that line are
// copied as they stand.
void writeKept(Rewrite& rewrite, const std::string& raw, const CardRecord* card) {
  if (isCardLine(raw)) {
    rewrite.write(raw);
  } else {
    rewrite.write(cardLine(card != nullptr ? *card : cardFromBytes(raw)));
  }
}

// One pass over the data file: `isDropped(slot)` decides about each card of the name, shown from
// that slot; `keep(raw, card)` receives every other card (the card itself only where it was read
// whole). The first 50 kept cards fill the table when `fillTable` is set. Returns how many cards
// were kept.
template <class IsDropped, class Keep>
long passOverCards(App& app, CardReader& reader, const std::string& name, bool fillTable,
                   IsDropped&& isDropped, Keep&& keep) {
  std::string raw;
  CardRecord scratch;
  long kept = 0;
  long read = 0;
  while (!reader.atEnd()) {
    const int slot = static_cast<int>(std::min<long>(kept + 1, kMaxCards));
    const bool inTable = fillTable && kept < kMaxCards;
    CardRecord& card = inTable ? app.cards[slot] : scratch;
    reader.beginRaw(raw);
    reader.readName(card);
    const bool named = card.name == name;
    // Past the table only a card of the name needs its fields.
    if (named || inTable) {
      reader.readRest(card);
    } else {
      reader.skipRest();
    }
    reader.endRaw();
    // A card of the name past the table is shown from the last slot.
    if (named && fillTable && !inTable) app.cards[slot] = card;
    if (!(named && isDropped(slot))) {
      keep(raw, named || inTable ? &card : nullptr);
      ++kept;
    }
    if (++read % kCardsBetweenTicks == 0) app.kit.tick();
  }
  // Bytes after a Ctrl+Z are no cards, but they are the user's: they stay as they were.
  raw.clear();
  reader.readRemainder(raw);
  keep.remainder(raw);
  return kept;
}

// Where the kept cards of a pass go: the new file, for as long as it can be written.
struct KeptCards {
  DeletionPass& pass;
  void operator()(const std::string& raw, const CardRecord* card) {
    if (!pass.failure) pass.failure = attemptStep([&] { writeKept(*pass.rewrite, raw, card); });
  }
  void remainder(const std::string& raw) {
    if (!pass.failure) pass.failure = attemptStep([&] { pass.rewrite->write(raw); });
  }
};

// The rewrite once more from the old file, with the answers the user already gave.
struct Replay {
  Rewrite& rewrite;
  void operator()(const std::string& raw, const CardRecord* card) { writeKept(rewrite, raw, card); }
  void remainder(const std::string& raw) { rewrite.write(raw); }
};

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
  openCardFile(app, CardFileMode::kReadForRewrite);
  pass.rewrite = std::make_unique<Rewrite>(app.choice(), dataFilePath(app));
  pass.failure = attemptStep([&] { pass.rewrite->start(); });
  CardReader& reader = app.choice().channels().get<CardReader>(Channels::kDataFile);
  pass.keptCount = passOverCards(
      app, reader, name, true,
      [&](int slot) {
        const bool dropped = askToDelete(app, pass, slot);
        pass.dropped.push_back(dropped);
        app.kit.use(Role::kNormal);
        return dropped;
      },
      KeptCards{pass});
  app.kit.use(Role::kNormal);
  showEndOfFile(app, 0);
  return pass;
}

void finishDeletion(App& app, DeletionPass& pass) {
  Kit& kit = app.kit;
  completeRewrite(app.choice(), *pass.rewrite, pass.failure, [&](Rewrite& rewrite) {
    CardReader reader(InputFile::open(app.choice(), dataFilePath(app)));
    size_t answer = 0;
    passOverCards(
        app, reader, pass.name, false,
        [&](int) { return answer < pass.dropped.size() && pass.dropped[answer++]; },
        Replay{rewrite});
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
