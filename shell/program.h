// The whole run: title, start-up and the main menu.
#pragma once

#include <optional>
#include <string>

#include "app/app.h"

namespace talveron {

// `givenDataPath` is the answer to the data path question from the command line (--data).
[[noreturn]] void runProgram(App& app,
                             const std::optional<std::string>& givenDataPath = std::nullopt);

}  // namespace talveron
