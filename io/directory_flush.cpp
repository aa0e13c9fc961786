#include "io/directory_flush.h"

#include <cerrno>

#include "io/file_open.h"

namespace talveron {

void flushDirectoryOf(MenuChoice& choice, const std::string& file) {
  const std::string directory = directoryOf(file);
  try {
    choice.run([&] {
      if (syncDirectory(choice.os(), directory) < 0) failFile("write", directory, errno);
    });
  } catch (const OperationAbandoned&) {
    // What was flushed for is in place already: nothing is given up.
  }
}

}  // namespace talveron
