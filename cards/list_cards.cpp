#include "cards/list_cards.h"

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
  return kit.waitForKeyIn("\r\x1b") == keys::kEnter;
}

void showClosingPrompt(Kit& kit) {
  drawQuestion(kit, {21, 26, " Press ENTER to continue. "});
  kit.waitForEnter();
}

}  // namespace

void writeListHeading(App& app, ReportTarget target) {
  Kit& kit = app.kit;
  TextTarget& channel = reportChannel(app);
  if (target == ReportTarget::kPrinter) {
    padTo(channel, 30);
    writeLine(channel, "Credit cards on file");
    writeLine(channel, "");
  } else {
    kit.clearScreen();
    drawBanner(kit, 30, "Credit Cards on File");
  }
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
  const ReportTarget target = openReportChannel(app);
  openCardFile(app, CardFileMode::kRead);
  writeListHeading(app, target);
  int page = 0;
  if (!endOfCardFile(app)) {
    for (int slot = 1; slot <= kMaxCards; ++slot) {
      if (page >= kPageLength && target == ReportTarget::kScreen) {
        if (!nextPage(kit)) {
          app.choice().channels().close(Channels::kDataFile);
          app.choice().channels().close(Channels::kReport);
          return;
        }
        kit.use(Role::kNormal);
        writeListHeading(app, target);
        page = 0;
      }
      readCard(app, slot);
      writeCardLine(reportChannel(app), app.cards[slot]);
      ++page;
      if (endOfCardFile(app)) break;
    }
  }
  TextTarget& channel = reportChannel(app);
  writeLine(channel, "");
  padTo(channel, 34);
  writeLine(channel, "End of file.");
  if (target == ReportTarget::kPrinter) writeFormFeedLine(channel);
  closeAllChannels(app);
  showClosingPrompt(kit);
}

}  // namespace talveron
