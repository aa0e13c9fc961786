// Menu choice 3: new cards typed one entry screen at a time and appended to the data file.
#pragma once

#include "app/app.h"

namespace talveron {

void addCards(App& app);

// Appends the cards of the table before the first end marker (or all 50) to the data file, after
// the disk prompt.
void appendNewCards(App& app);

}  // namespace talveron
