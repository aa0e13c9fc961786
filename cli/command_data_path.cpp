#include "cli/command_data_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "text/dos_path.h"

namespace talveron {

CommandDataPath commandDataPath(Os& os, std::string_view given) {
  // Nothing given is the current directory, whose files go by their bare names.
  std::string typed(given);
  const std::string host = typed.empty() ? "./" : hostPath(typed);
  struct stat status {};
  if (os.stat(host, &status) < 0) {
    const int error = errno;
    if (error == ENOENT) return {typed, host + ": no such directory; nothing was written"};
    return {typed, "cannot open " + host + ": " + std::strerror(error)};
  }
  if (!S_ISDIR(status.st_mode)) {
    return {typed, host + " is not a directory; nothing was written"};
  }
  if (!host.ends_with('/')) typed += '/';
  return {typed, ""};
}

}  // namespace talveron
