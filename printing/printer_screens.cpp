/*
 * Asks where a report goes and readies that target. On the printer path the number comes first,
 * then the data disk, the printer-ready prompt and the printing notice, and only then is the
 * channel opened. The caller gets an open channel and writes the report to it.
 */
#include "printing/printer_screens.h"

#include "app/data_disk.h"
#include "printing/report_channel.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

// The frame every printer screen shows: rows 11 to 13, columns 23 to 57, in the frame colours.
void drawPrinterFrame(Kit& kit) {
  kit.use(Role::kFrame);
  // The 33 bars lie between the sides: 23 + 33 + 1 = 57.
  drawFrame(kit, 11, 23, 33, 13);
}

}  // namespace

std::string selectPrinter(App& app) {
  Kit& kit = app.kit;
  for (;;) {
    kit.clearScreen();
    drawPrinterFrame(kit);
    kit.moveCursor(12, 25);
    const float number = kit.readNumber("Use Printer Number [ 1 - 3 ]:");
    kit.use(Role::kNormal);
    // Compared before the cast, so 2.5 is asked again and not cut down to 2.
    if (number == 1 || number == 2 || number == 3) {
      return "LPT" + std::to_string(static_cast<int>(number)) + ":";
    }
  }
}

void askPrinterReady(App& app) {
  Kit& kit = app.kit;
  kit.use(Role::kNormal);
  kit.clearScreen();
  drawPrinterFrame(kit);
  kit.moveCursor(12, 25);
  kit.writeLine("Turn on printer and press ENTER");
  kit.waitForEnter();
}

void beginPrintout(App& app) {
  Kit& kit = app.kit;
  askPrinterReady(app);
  kit.use(Role::kNormal);
  kit.clearScreen();
  kit.moveCursor(12, 28);
  kit.writeLine("Please wait......Printing");
}

Report openReport(App& app) {
  Kit& kit = app.kit;
  kit.clearScreen();
  drawQuestion(kit, {11, 20, " Send output to [S]creen or [P]rinter "});
  if (kit.waitForKeyIn("SsPp").isOneOf("Ss")) {
    // Opening the screen channel draws nothing, so the disk question can safely follow it.
    Report report{ReportTarget::kScreen, openReportChannelOn(app, "SCRN:")};
    askDataDisk(app, DiskPromptColours::kGreyOnBlue);
    return report;
  }
  kit.use(Role::kNormal);
  const std::string printer = selectPrinter(app);
  askDataDisk(app, DiskPromptColours::kCurrent);
  beginPrintout(app);
  return {ReportTarget::kPrinter, openReportChannelOn(app, printer)};
}

}  // namespace talveron
