#include <sys/stat.h>

#include <cerrno>

#include "io/directory_flush.h"
#include "io/file_open.h"
#include "io/files.h"
#include "io/trusted_path.h"

namespace talveron {

std::optional<struct stat> lookAt(MenuChoice& choice, const std::string& path) {
  return choice.run(
      path, [&](const std::string& name) -> std::optional<struct stat> {
        struct stat status {};
        if (choice.os().lstat(name, &status) == 0) return status;
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        failFile("open", name, errno);
      });
}

void deleteFile(MenuChoice& choice, const std::string& path) {
  const std::string removed = choice.run(path, [&](const std::string& name) {
    choice.lockFor(name);
    // Through a symbolic link it is the file the link names that goes; the link stays. A link or
    // a file another user may have planted is never followed or deleted.
    const ResolvedFile file = resolveTrusted(choice.os(), name, Purpose::kWriting);
    if (choice.os().unlinkAt(file.directory.at(), file.name) < 0) {
      failFile("delete", file.path, errno);
    }
    return file.path;
  });
  choice.settle();
  // Until its directory is on the disk, a power cut can bring the removed file back.
  flushDirectoryOf(choice, removed);
}

}  // namespace talveron
