// The whole run: title, start-up and the main menu.
#pragma once

#include "cardfile/app.h"

namespace talveron {

[[noreturn]] void runProgram(App& app);

}  // namespace talveron
