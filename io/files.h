// Disk files as channels: reading, appending all or nothing, and whole-file rewrites, with every
// open, read, write, flush, rename and delete a step under the recovery.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "io/append_file.h"
#include "io/input_file.h"
#include "io/menu_choice.h"
#include "io/rewrite.h"

namespace talveron {

// What stands at `path` (a link itself, not what it names), as a step under the recovery: only
// a name that is not there (ENOENT, ENOTDIR) is nothing, and any other failed look is a failure
// of the step, never taken for an answer, so a file that could not be seen is neither written
// over nor written beside.
std::optional<struct stat> lookAt(MenuChoice& choice, const std::string& path);

// Whether there is a file (or a link) at `path`, looked at as lookAt does.
inline bool isThere(MenuChoice& choice, const std::string& path) {
  return lookAt(choice, path).has_value();
}

// Deletes a file, as a step under the recovery, and flushes its directory, so the file stays
// gone after a power cut.
void deleteFile(MenuChoice& choice, const std::string& path);

}  // namespace talveron
