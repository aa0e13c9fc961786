/*
 * Collects typed cards in `app.cards` from slot 1 and writes them to the data file in one append
 * after the last, so nothing reaches the disk while entry goes on. Entry moves to the next slot
 * only when a card is confirmed; a dropped card is overwritten by the next attempt. The end marker
 * is itself stored as the name in the slot where it was typed, and the append stops there. After
 * 50 confirmed cards there is no marker, and the table's size ends the run.
 */
#include "cards/add_cards.h"

#include <optional>
#include <string>
#include <vector>

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "cardfile/card_line.h"
#include "cards/field_display.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

enum class FieldKind { kName, kText, kMoney };

// One field of the entry screen: its label, where it is typed and how wide its placeholder is.
struct EntryField {
  FieldKind kind;
  const char* label;
  int labelRow, labelColumn;
  int inputRow, inputColumn;
  int width;
  // One of these two is set and the other is null; `kind` tells which one may be used.
  std::string CardRecord::*text;
  float CardRecord::*money;
};

// In the order they are asked.
const EntryField kEntryFields[] = {
    {FieldKind::kName, "Credit card name: ", 7, 1, 7, 20, 24, &CardRecord::name, nullptr},
    {FieldKind::kText, "Account number: ", 9, 1, 9, 18, 22, &CardRecord::account, nullptr},
    {FieldKind::kMoney, "Credit line: $", 11, 1, 11, 15, 8, nullptr, &CardRecord::creditLine},
    {FieldKind::kMoney, "Annual fee: $", 11, 28, 11, 41, 6, nullptr, &CardRecord::annualFee},
    {FieldKind::kText, "Expires (Ex: 11/91): ", 11, 49, 11, 70, 5, &CardRecord::expires, nullptr},
    {FieldKind::kText, "Company P.O. or street address: ", 14, 1, 14, 33, 34, &CardRecord::address,
     nullptr},
    {FieldKind::kText, "City, State and Zip code: ", 16, 1, 16, 28, 39, &CardRecord::cityStateZip,
     nullptr},
    {FieldKind::kText, "Telephone number: ", 18, 1, 18, 20, 14, &CardRecord::phone, nullptr},
};

void drawEntryScreen(Kit& kit, int entry) {
  kit.clearScreen();
  kit.writeLine();
  kit.padTo(35);
  kit.writeText("Entry # :");
  kit.writeNumber(static_cast<float>(entry));
  kit.writeLine();
  for (const EntryField& field : kEntryFields) {
    kit.moveCursor(field.labelRow, field.labelColumn);
    kit.writeLine(field.label);
    kit.moveCursor(field.inputRow, field.inputColumn);
    kit.writeText(std::string(static_cast<size_t>(field.width), '*'));
  }
}

// Blanks a field's placeholder and writes the value in its place.
void showValue(Kit& kit, const EntryField& field, const std::string& text) {
  rewriteField(kit, field.inputRow, field.inputColumn, field.width, text);
}

// Typing starts on the first asterisk. The width limits only what is blanked afterwards, not how
// much can be typed.
std::string readTextField(Kit& kit, const EntryField& field) {
  kit.moveCursor(field.inputRow, field.inputColumn);
  return kit.readLineRefusing("", kRefusedInCardFields);
}

void showEmptyNameBox(Kit& kit) {
  constexpr FrameText kText[] = {
      {22, 8, "You must make an entry here, or type 'END' to exit. PRESS ANY KEY."}};
  kit.use(Role::kNotice);
  drawWideBox(kit, 21, kText);
  kit.use(Role::kNormal);
  kit.waitKey();
}

bool confirmed(Kit& kit) {
  // A single key without ENTER decides, and any key but Y or y counts as no.
  return askKey(kit, {20, 27, " Are Entries Correct (Y/N):"}).isOneOf("Yy");
}

enum class EntryResult { kConfirmed, kDropped, kEnd };

// One entry screen for the card in `slot`.
EntryResult enterCard(App& app, int slot) {
  Kit& kit = app.kit;
  CardRecord& card = app.cards[slot];
  for (;;) {
    drawEntryScreen(kit, slot);
    const EntryField& nameField = kEntryFields[0];
    card.name = readTextField(kit, nameField);
    showValue(kit, nameField, card.name);
    // Tested after the name is stored: appendNewCards finds the end of the run by the marker in
    // this slot, and without it would go on into cards left from earlier work.
    if (isEndMarker(card.name)) return EntryResult::kEnd;
    if (!card.name.empty()) break;
    showEmptyNameBox(kit);
  }
  // The name's entry is in the table too, but its kind matches neither branch, so it is not asked
  // again.
  for (const EntryField& field : kEntryFields) {
    if (field.kind == FieldKind::kText) {
      std::string& value = card.*field.text;
      value = readTextField(kit, field);
      showValue(kit, field, value);
      // An empty text goes into the card as "NA", so the file shows it as well as the screen.
      if (value.empty()) {
        value = "NA";
        kit.moveCursor(field.inputRow, field.inputColumn);
        kit.writeLine(value);
      }
    } else if (field.kind == FieldKind::kMoney) {
      // The "$" prompt stands over the label's own "$", one column left of the input.
      kit.moveCursor(field.inputRow, field.inputColumn - 1);
      // An empty entry comes back as 0 and is kept as the amount; there is no "NA" for money.
      const float value = kit.readNumber("$");
      card.*field.money = value;
      showValue(kit, field, displayForm(value));
    }
  }
  if (confirmed(kit)) return EntryResult::kConfirmed;
  kit.writeLine();
  kit.writeLine(" Re-enter data ");
  return EntryResult::kDropped;
}

}  // namespace

void addCards(App& app) {
  app.kit.use(Role::kNormal);
  app.kit.clearScreen();
  drawBanner(app.kit, 35, "Type END to exit");
  // Set after the banner on purpose: the banner is drawn once, while the entry screens are redrawn
  // within rows 4 to 24.
  app.kit.setTextViewport(4, 24);
  int entry = 1;
  while (entry <= kMaxCards) {
    const EntryResult result = enterCard(app, entry);
    if (result == EntryResult::kEnd) break;
    // After a drop `entry` stays, so a third card answered with N is asked again as entry 3, in
    // slot 3.
    if (result == EntryResult::kConfirmed) ++entry;
  }
  app.kit.setTextViewport(1, 25);
  appendNewCards(app);
}

void appendNewCards(App& app) {
  askDataDisk(app, DiskPromptColours::kGreyOnBlue);
  // Going back at a failure now would lose what was typed: the user is asked first.
  const bool typed = !isEndMarker(app.cards[1].name);
  const std::optional<MenuChoice::Stake> stake =
      typed ? std::optional<MenuChoice::Stake>(std::in_place, app.choice(), "the cards typed")
            : std::nullopt;
  std::vector<CardRecord> cards;
  // The bound is tested first, so slot 51 is not touched. With three cards confirmed, slot 4 holds
  // the marker and whatever slots 5 to 50 hold is left out.
  for (int slot = 1; slot <= kMaxCards && !isEndMarker(app.cards[slot].name); ++slot) {
    cards.push_back(app.cards[slot]);
  }
  // Called for an empty list too, which still creates a data file that was not there.
  appendCards(app.choice(), dataFilePath(app), cards);
}

}  // namespace talveron
