// Menu choice 3: new cards typed one entry screen at a time and appended to the data file.
#pragma once

#include "cardfile/app.h"

namespace talveron {

void addCards(App& app);

}  // namespace talveron
