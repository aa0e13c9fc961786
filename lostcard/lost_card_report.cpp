#include "lostcard/lost_card_report.h"

#include <optional>
#include <string>

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "cards/card_screen.h"
#include "lostcard/dialer.h"
#include "lostcard/report_letter.h"
#include "printing/printer_screens.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

constexpr int kEndOfFilePauseMs = 500;

// What one report asks once and uses for every card.
struct ReportSetUp {
  OwnerDetails owner;
  std::optional<DialerSettings> dialer;  // set when the companies are to be telephoned
  std::string printer;
};

struct OwnerPrompt {
  int row;
  const char* prompt;
  std::string OwnerDetails::*field;
};

constexpr OwnerPrompt kOwnerPrompts[] = {
    {8, "Your name: ", &OwnerDetails::ownerName},
    {10, "Street or post office: ", &OwnerDetails::ownerStreet},
    {12, "City: ", &OwnerDetails::ownerCity},
    {14, "State & zip code: ", &OwnerDetails::ownerStateZip},
    {16, "Today's date (Ex: May 1, 1991): ", &OwnerDetails::reportDate},
};

// Asks until the answer is exactly Y, y, N or n; true for Y or y.
bool askToTelephone(Kit& kit) {
  for (;;) {
    kit.use(Role::kNotice);
    drawFrame(kit, 18, 17, 49, 20);
    kit.moveCursor(19, 18);
    const std::string answer = kit.readLine(" Do you want to telephone the companies (Y/N): ");
    kit.use(Role::kNormal);
    if (answer == "Y" || answer == "y") return true;
    if (answer == "N" || answer == "n") return false;
  }
}

// The questions and the letter for one card on the screen.
void reportCard(App& app, const ReportSetUp& report, const CardRecord& card) {
  Kit& kit = app.kit;
  if (!askKey(kit, {20, 28, " Report this record Y/N: "}).isOneOf("Yy")) return;
  if (report.dialer) {
    askEnter(kit, {20, 23, "    Press ENTER to initiate call :   ", Role::kNotice});
    dialCard(app, *report.dialer, card);
  }
  const std::string letter = askTyped(kit, {20, 23, " Print letter for this Record Y/N:   "});
  if (!letter.empty() && (letter[0] == 'N' || letter[0] == 'n')) return;
  kit.clearScreen();
  kit.moveCursor(12, 15);
  const std::string loss = kit.readText("Was card lost or distroyed: ");
  kit.writeLine();
  kit.writeLine();
  printReportLetter(app, report.printer, card, report.owner, loss);
}

}  // namespace

void showReportBanner(Kit& kit) {
  kit.use(Role::kNormal);
  kit.clearScreen();
  drawBanner(kit, 31, "Report Credit Cards");
}

void reportLostCards(App& app) {
  Kit& kit = app.kit;
  showReportBanner(kit);
  ReportSetUp report;
  for (const OwnerPrompt& prompt : kOwnerPrompts) {
    kit.moveCursor(prompt.row, 20);
    report.owner.*prompt.field = kit.readLine(prompt.prompt);
  }
  if (askToTelephone(kit)) report.dialer = setUpDialer(app);
  kit.clearScreen();
  report.printer = selectPrinter(app);
  askPrinterReady(app);
  askDataDisk(app, DiskPromptColours::kCurrent);
  const std::unique_ptr<CardReader> cards = openCardReader(app.choice(), dataFilePath(app));
  if (!cards->atEnd()) {
    for (int slot = 1; slot <= kMaxCards; ++slot) {
      CardRecord& card = app.cards[slot];
      cards->readName(card);
      // A line that holds a name and nothing else is no card to show.
      if (cards->atEnd()) break;
      cards->readRest(card);
      showReportBanner(kit);
      drawCardRows(kit, card);
      reportCard(app, report, card);
      if (cards->atEnd()) break;
    }
  }
  cards->close();
  kit.moveCursor(18, 35);
  kit.writeLine("End of file");
  kit.pause(kEndOfFilePauseMs);
}

}  // namespace talveron
