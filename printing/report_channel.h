// Channel 2, the report channel: opened on the screen ("SCRN:") or on a printer ("LPT1:" to
// "LPT3:"), and written with the kit's text operations whichever it is.
#pragma once

#include <string>

#include "cardfile/app.h"
#include "printing/printer_channel.h"

namespace talveron {

// Opens channel 2 on "SCRN:" or on a printer device name.
void openReportChannelOn(App& app, const std::string& device);

// The open report channel.
ReportChannel& reportChannel(App& app);

// Ends a printout: a line that holds only the form-feed character.
void writeFormFeedLine(TextTarget& channel);

}  // namespace talveron
