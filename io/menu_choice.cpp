/*
 * Records and looks up replacement names under the caller's original file name.
 */
#include "io/menu_choice.h"

namespace talveron {

void MenuChoice::meetOnFile(const std::string& file, const DeviceError& error) {
  // An empty reply keeps any earlier replacement, so nameFor still returns it.
  if (std::optional<std::string> replacement = recovery_.recover(error, atStake_)) {
    renamed_[file] = *replacement;
  }
}

std::string MenuChoice::nameFor(const std::string& file) const {
  const auto found = renamed_.find(file);
  return found == renamed_.end() ? file : found->second;
}

}  // namespace talveron
