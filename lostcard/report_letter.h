// The lost-card letter: a 31-line page on the chosen printer, ending with the form-feed line.
#pragma once

#include <string>

#include "shell/app.h"

namespace talveron {

void printReportLetter(App& app, const CardRecord& card, const OwnerDetails& owner,
                       const std::string& lossDescription);

}  // namespace talveron
