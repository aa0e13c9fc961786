// Menu choice 1: the cards of the data file, one line each, on the screen ten to a page or on a
// printer as one report.
#pragma once

#include "app/app.h"
#include "printing/printer_screens.h"

namespace talveron {

void listCards(App& app);

// The heading of the list: a framed title on a cleared screen, or the printed title; then the
// column heads on the report channel.
void writeListHeading(Kit& kit, const Report& report);

}  // namespace talveron
