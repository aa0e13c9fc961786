// The start-up after the title: the run-wide values and the one question for the data path.
#pragma once

#include "cardfile/app.h"

namespace talveron {

void startUp(App& app);

// Asks for the drive and path of the data file until a non-empty one is typed.
void askDataPath(App& app);

}  // namespace talveron
