/*
 * Lists the cards of the data file, up to kMaxCards, on the channel openReport returns. Screen and
 * printer share the column heads and card rows; the title, the paging and the final form feed
 * depend on the target. The closing prompt goes to the screen even when the report was printed.
 */
#include "cards/list_cards.h"

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "printing/printer_screens.h"
#include "printing/report_channel.h"
#include "screen/boxes.h"
#include "screen/keys.h"

namespace talveron {
namespace {

constexpr int kPageLength = 10;

struct ColumnHead {
  int column;
  const char* title;
  const char* rule;
};

constexpr ColumnHead kColumnHeads[] = {
    {1, "Name", "----"},
    {28, "Account #", "---------"},
    {47, "Expiration date", "---------------"},
    {70, "Credit Line", "-----------"},
};

// Dates start at 53 and amounts at 72, set in under heads that start at 47 and 70; name and
// account line up with theirs.
void writeCardLine(TextTarget& channel, const CardRecord& card) {
  writeText(channel, card.name);
  padTo(channel, 28);
  writeText(channel, card.account);
  padTo(channel, 53);
  writeText(channel, card.expires);
  padTo(channel, 72);
  writeLine(channel, formatMoney(card.creditLine, kCreditLinePattern));
}

// Shows the paging prompt; true when the user goes on with ENTER, false for ESCAPE.
bool nextPage(Kit& kit) {
  drawQuestion(kit, {21, 18, " Press ENTER to continue - ESCAPE key to exit "});
  // The wait takes only these two keys, so anything but ENTER here is ESCAPE.
  return kit.waitForKeyIn("\r\x1b") == keys::kEnter;
}

void showClosingPrompt(Kit& kit) {
  drawQuestion(kit, {21, 26, " Press ENTER to continue. "});
  kit.waitForEnter();
}

}  // namespace

void writeListHeading(Kit& kit, const Report& report) {
  TextTarget& channel = *report.channel;
  if (report.target == ReportTarget::kPrinter) {
    padTo(channel, 30);
    writeLine(channel, "Credit cards on file");
    writeLine(channel, "");
  } else {
    kit.clearScreen();
    drawBanner(kit, 30, "Credit Cards on File");
  }
  // The first round writes the titles, the second the rules beneath them.
  for (const bool rules : {false, true}) {
    for (const ColumnHead& head : kColumnHeads) {
      padTo(channel, head.column);
      writeText(channel, rules ? head.rule : head.title);
    }
    channel.lineEnd();
  }
}

void listCards(App& app) {
  Kit& kit = app.kit;
  kit.use(Role::kNormal);
  const Report report = openReport(app);
  const std::unique_ptr<CardReader> cards = openCardReader(app.choice(), dataFilePath(app));
  writeListHeading(kit, report);
  int page = 0;
  if (!cards->atEnd()) {
    for (int slot = 1; slot <= kMaxCards; ++slot) {
      // Asked before a card is read and after the end check below, so the prompt appears only when
      // another card follows: ten cards give none, eleven give one after the tenth.
      if (page >= kPageLength && report.target == ReportTarget::kScreen) {
        if (!nextPage(kit)) {
          // ESCAPE leaves without the end line and the closing prompt.
          cards->close();
          report.channel->close();
          return;
        }
        kit.use(Role::kNormal);
        writeListHeading(kit, report);
        page = 0;
      }
      CardRecord& card = app.cards[slot];
      cards->readCard(card);
      writeCardLine(*report.channel, card);
      ++page;
      if (cards->atEnd()) break;
    }
  }
  TextTarget& channel = *report.channel;
  writeLine(channel, "");
  padTo(channel, 34);
  writeLine(channel, "End of file.");
  if (report.target == ReportTarget::kPrinter) writeFormFeedLine(channel);
  cards->close();
  report.channel->close();
  showClosingPrompt(kit);
}

}  // namespace talveron
