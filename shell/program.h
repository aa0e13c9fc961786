// The whole run: title, start-up and the main menu.
#pragma once

#include "app/app.h"
#include "seal/sealed_os.h"

namespace talveron {

// `files` is the seam the App works through: it keeps a sealed card file in memory.
[[noreturn]] void runProgram(App& app, SealedOs& files);

}  // namespace talveron
