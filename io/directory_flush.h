// Making a finished change of a directory's entries durable: a rename into place, or the removal
// of a file that was read.
#pragma once

#include <string>

#include "io/menu_choice.h"

namespace talveron {

// Flushes the directory `file` is in (`file` itself may be gone), as a step under the recovery.
// The change is already done, so going back at a failure goes on as after success.
void flushDirectoryOf(MenuChoice& choice, const std::string& file);

}  // namespace talveron
