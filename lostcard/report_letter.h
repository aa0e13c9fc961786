// The lost-card letter: a 31-line page on the chosen printer, ending with the form-feed line.
#pragma once

#include <string>

#include "app/app.h"
#include "lostcard/report_settings.h"

namespace talveron {

// Prints the letter on `printer` ("LPT1:" to "LPT3:").
void printReportLetter(App& app, const std::string& printer, const CardRecord& card,
                       const OwnerDetails& owner, const std::string& lossDescription);

}  // namespace talveron
