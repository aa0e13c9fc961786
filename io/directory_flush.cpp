#include "io/directory_flush.h"

#include <cerrno>

#include "io/file_open.h"

namespace talveron {

void flushDirectoryOf(MenuChoice& choice, const std::string& file) {
  // What was flushed for is in place already: a failure is met as one after the work is done,
  // and nothing is given up.
  choice.run(
      directoryOf(file),
      [&](const std::string& directory) {
        if (syncDirectory(choice.os(), directory) < 0) failFile("write", directory, errno);
      },
      Stage::kDone);
}

}  // namespace talveron
