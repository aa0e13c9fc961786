#include "io/file_open.h"
#include "io/files.h"

namespace talveron {

void deleteFile(Os& os, Recovery& recovery, const std::string& path) {
  recovery.runOnFile(path, [&](const std::string& name) {
    // Through a symbolic link it is the file the link names that goes; the link stays.
    const std::string file = followLinks(os, name);
    if (os.unlink(file) < 0) failFile("delete", file);
  });
}

}  // namespace talveron
