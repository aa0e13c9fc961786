// The printer screens: which printer, printer ready, the printing notice, and the choice between
// the screen and a printer for a report.
#pragma once

#include <memory>
#include <string>

#include "app/app.h"
#include "printing/report_channel.h"

namespace talveron {

// Where a report goes: the screen or a printer.
enum class ReportTarget { kScreen, kPrinter };

// A report's channel, open on the target chosen.
struct Report {
  ReportTarget target;
  std::unique_ptr<ReportChannel> channel;
};

// Asks for the printer number until it is 1, 2 or 3; the printer device, "LPT1:" to "LPT3:".
std::string selectPrinter(App& app);
// "Turn on printer and press ENTER"; leaves the colours yellow on red.
void askPrinterReady(App& app);
// The printer-ready question, then "Please wait......Printing" while the caller prints.
void beginPrintout(App& app);
// The screen-or-printer choice; opens the report channel on the one chosen.
Report openReport(App& app);

}  // namespace talveron
