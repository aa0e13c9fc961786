// The start-up after the title: the run-wide values and the one question for the data path.
#pragma once

#include <optional>
#include <string>

#include "app/app.h"
#include "shell/sealed_card_file.h"

namespace talveron {

// A data path that holds a sealed card file asks for its passphrase next, and going back from
// there asks for the data path again. A data path given on the command line (--data) is the
// first answer, and the question is asked only when the user goes back to it.
void startUp(App& app, SealedCardFile& sealed,
             const std::optional<std::string>& givenDataPath = std::nullopt);

// Asks for the drive and path of the data file until a non-empty one is typed.
void askDataPath(App& app);

}  // namespace talveron
