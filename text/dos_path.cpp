/*
 * Turns a typed path into a host path in a fixed order: backslashes first, so "~\" also counts as
 * home, then the home directory, then the drive letter.
 */
#include "text/dos_path.h"

#include <algorithm>
#include <cstdlib>

namespace talveron {

std::string hostPath(std::string_view typed, std::string_view home) {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.starts_with("~/") && !home.empty()) {
    // "~/" on a home of "/" is "/", not "//".
    const std::string_view base = home.ends_with('/') ? home.substr(0, home.size() - 1) : home;
    return std::string(base) + path.substr(1);
  }
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!drive) return path;
  path.erase(0, 2);
  // The slashes after the drive go too, or "C:\CARDS" would become "/CARDS" at the host's root
  // instead of "CARDS".
  path.erase(0, path.find_first_not_of('/') == std::string::npos ? path.size()
                                                                 : path.find_first_not_of('/'));
  return path.empty() ? "./" : path;
}

std::string hostPath(std::string_view typed) {
  const char* home = std::getenv("HOME");
  // An unset HOME is passed as empty, which keeps the "~/".
  return hostPath(typed, home == nullptr ? "" : home);
}

}  // namespace talveron
