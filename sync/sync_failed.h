// Why a sync command (merge, textconv, git-setup) cannot go on: one line for standard error,
// without the program's name. Nothing was written.
#pragma once

#include <string>

namespace talveron {

struct SyncFailed {
  std::string line;
};

}  // namespace talveron
