// The whole run: title, start-up and the main menu.
#pragma once

#include "app/app.h"

namespace talveron {

[[noreturn]] void runProgram(App& app);

}  // namespace talveron
