// The start-up after the title: the run-wide values and the one question for the data path.
#pragma once

#include "app/app.h"
#include "shell/sealed_card_file.h"

namespace talveron {

// A data path that holds a sealed card file asks for its passphrase next, and going back from
// there asks for the data path again.
void startUp(App& app, SealedCardFile& sealed);

// Asks for the drive and path of the data file until a non-empty one is typed.
void askDataPath(App& app);

}  // namespace talveron
