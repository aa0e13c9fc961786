/*
 * Changes a card by adding the edited version at the end of the data file; the old one is not
 * overwritten in place. The card is found first, copied out of the table, retyped field by field
 * on its own screen and appended. Only then is the user asked whether to delete the old card, so a
 * stop before that leaves it in the file. The edit helpers read from `found` and write to
 * `edited`, which keeps the old values at hand for empty entries.
 */
#include "cards/change_card.h"

#include <string>

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cards/card_screen.h"
#include "cards/card_search.h"
#include "cards/delete_card.h"
#include "cards/field_display.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

// A field edited on its own row of the card screen: placeholders from `column`, the prompt " "
// one column to the left.
struct LineField {
  int row;
  int column;
  int width;
  std::string CardRecord::*text;
  // Null for a text field, as `text` is for an amount; editCard picks the helper by testing
  // `text`.
  float CardRecord::*money;
};

// Kept out of the table because the name is also shown on row 11, which has to be renewed right
// after this entry.
constexpr LineField kNameField{5, 7, 24, &CardRecord::name, nullptr};
const LineField kLineFields[] = {
    {7, 12, 22, &CardRecord::account, nullptr},
    {9, 16, 8, nullptr, &CardRecord::creditLine},
    {9, 44, 6, nullptr, &CardRecord::annualFee},
    {9, 69, 5, &CardRecord::expires, nullptr},
};

// Fields shown centred: the placeholders take the length of the card's current text.
struct CentredField {
  // No column is stored, as it follows from the length of the text: "P.O. Box 15" has 11
  // characters and starts in column 34.
  int row;
  std::string CardRecord::*text;
};

const CentredField kCentredFields[] = {
    {12, &CardRecord::address},
    {13, &CardRecord::cityStateZip},
    {15, &CardRecord::phone},
};

std::string run(size_t count, char c) {
  return std::string(count, c);
}

void blankAndWrite(Kit& kit, const LineField& field, const std::string& text) {
  rewriteField(kit, field.row, field.column, field.width, text);
}

// An empty entry keeps the found card's text.
void editText(Kit& kit, const LineField& field, const CardRecord& found, CardRecord& edited) {
  kit.moveCursor(field.row, field.column);
  kit.writeText(run(static_cast<size_t>(field.width), '*'));
  // The one-character prompt moves the cursor on to the first asterisk: for the account number it
  // stands in column 11 and typing starts in 12.
  kit.moveCursor(field.row, field.column - 1);
  const std::string typed = kit.readLineRefusing(" ", kRefusedInCardFields);
  blankAndWrite(kit, field, typed);
  edited.*field.text = typed;
  if (typed.empty()) {
    // Taken from the card as found, so after an N at the confirmation an empty entry discards what
    // the round before had typed.
    edited.*field.text = found.*field.text;
    blankAndWrite(kit, field, found.*field.text);
  }
}

// A typed 0 (or an empty entry) keeps the found card's amount.
void editMoney(Kit& kit, const LineField& field, const CardRecord& found, CardRecord& edited) {
  kit.moveCursor(field.row, field.column);
  kit.writeText(run(static_cast<size_t>(field.width), '*'));
  kit.moveCursor(field.row, field.column - 1);
  const float typed = kit.readNumber(" ");
  blankAndWrite(kit, field, displayForm(typed));
  edited.*field.money = typed;
  // An empty entry also reads as 0 and the two can't be told apart, so an amount can't be changed
  // to 0 here: 1500 stays 1500.
  if (typed == 0) {
    edited.*field.money = found.*field.money;
    blankAndWrite(kit, field, displayForm(found.*field.money));
  }
}

void editCentred(Kit& kit, const CentredField& field, const CardRecord& found, CardRecord& edited) {
  const std::string& old = found.*field.text;
  // Worked out from the old text and used for the asterisks, for the typing and for putting the
  // old text back. A new text gets its own column from writeCentred.
  const int column = centringColumn(old.size());
  kit.moveCursor(field.row, 1);
  kit.padTo(column);
  kit.writeText(run(old.size(), '*'));
  kit.moveCursor(field.row, 1);
  kit.padTo(column);
  const std::string typed = kit.readLineRefusing("", kRefusedInCardFields);
  kit.moveCursor(field.row, 1);
  // The typed text may be longer than the old one and sits off centre, so the row is blanked from
  // column 1 to 79 before the final text is written.
  kit.writeText(run(79, ' '));
  if (typed.empty()) {
    edited.*field.text = old;
    kit.moveCursor(field.row, 1);
    kit.padTo(column);
    kit.writeText(run(old.size(), ' '));
    kit.moveCursor(field.row, 1);
    kit.padTo(column);
    kit.writeLine(old);
  } else {
    edited.*field.text = typed;
    writeCentred(kit, field.row, typed);
  }
}

// Retypes every field on the card screen until the answer to the confirmation is not N.
CardRecord editCard(App& app, const CardRecord& found) {
  Kit& kit = app.kit;
  CardRecord edited;
  for (;;) {
    kit.use(Role::kNormal);
    editText(kit, kNameField, found, edited);
    kit.moveCursor(11, 1);
    // The old name may be wider than the new one and would show on both sides of it.
    kit.writeText(run(79, ' '));
    writeCentred(kit, 11, edited.name);
    for (const LineField& field : kLineFields) {
      if (field.text != nullptr) {
        editText(kit, field, found, edited);
      } else {
        editMoney(kit, field, found, edited);
      }
    }
    for (const CentredField& field : kCentredFields) editCentred(kit, field, found, edited);
    kit.moveCursor(18, 27);
    const std::string answer = kit.readLine("Are Entries Correct (Y/N): ");
    // A whole line is read, not one key: "no" or " n" accepts the entries just as ENTER alone
    // does.
    if (answer != "N" && answer != "n") return edited;
  }
}

}  // namespace

void changeCard(App& app) {
  Kit& kit = app.kit;
  const std::string name = askCardName(app);
  const CardRecord* card =
      findCard(app, name, {"Change Specific Record", 29, SearchFor::kChanging});
  if (card == nullptr) return;
  // `card` points into the table, a working buffer that other functions refill, while the old name
  // is still needed for the deletion pass.
  const CardRecord found = *card;
  const CardRecord edited = editCard(app, found);
  askDataDisk(app, DiskPromptColours::kGreyOnBlue);
  {
    // The block ends the stake with the append: once the edited card is in the file, going back
    // loses nothing typed.
    const MenuChoice::Stake stake(app.choice(), "the changes typed");
    appendCards(app.choice(), dataFilePath(app), {&edited, 1});
  }
  drawQuestion(kit, {11, 23, "     Delete Old Record Y/N:      "});
  // With N both the old and the edited card stay in the file.
  if (kit.waitForKeyIn("YyNn").isOneOf("Nn")) return;
  kit.use(Role::kNormal);
  // Searches by the old name. If the name was changed, the edited card doesn't match; if not, the
  // pass asks about both cards.
  DeletionPass pass = pickCardsToDelete(app, found.name);
  finishDeletion(app, pass);
}

}  // namespace talveron
