// Why a sync command (merge, textconv, git-setup) cannot go on: one line for standard error,
// without the program's name. A merge has then left ours as it was; git-setup may have added
// the lines of .gitattributes before git failed on its config.
#pragma once

#include <string>

namespace talveron {

struct SyncFailed {
  std::string line;
};

}  // namespace talveron
