// The report channel: opened on the screen ("SCRN:") or on a printer ("LPT1:" to "LPT3:"), and
// written with the kit's text operations whichever it is.
#pragma once

#include <memory>
#include <string>

#include "app/app.h"
#include "printing/printer_channel.h"

namespace talveron {

// Opens the report channel on "SCRN:" or on a printer device name.
std::unique_ptr<ReportChannel> openReportChannelOn(App& app, const std::string& device);

// Ends a printout: a line that holds only the form-feed character.
void writeFormFeedLine(TextTarget& channel);

}  // namespace talveron
