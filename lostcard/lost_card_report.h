// Menu choice 5: the holder's details, then a walk through the cards in file order; for each card
// reported the issuer can be dialled and a letter printed.
#pragma once

#include "app/app.h"

namespace talveron {

void reportLostCards(App& app);

// The "Report Credit Cards" banner on a cleared screen; leaves the cursor at row 4, column 1.
void showReportBanner(Kit& kit);

}  // namespace talveron
