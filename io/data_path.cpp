/*
 * Rewrites a typed path step by step; the backslashes go first, so the drive step has only "/" to
 * strip.
 */
#include "io/data_path.h"

#include <algorithm>

namespace talveron {

std::string hostPath(std::string_view typed) {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!drive) return path;
  path.erase(0, 2);
  // Left in, the slash of "C:/CARDS/" would make the path absolute.
  path.erase(0, path.find_first_not_of('/') == std::string::npos ? path.size()
                                                                 : path.find_first_not_of('/'));
  return path.empty() ? "./" : path;
}

}  // namespace talveron
