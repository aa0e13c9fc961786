/*
 * Remembers replacement names under the original file name until endOfChoice forgets them.
 */
#include "io/recovery.h"

namespace talveron {

void Recovery::meetOnFile(const std::string& file, const DeviceError& error) {
  if (std::optional<std::string> replacement = recover(error)) renamed_[file] = *replacement;
}

std::string Recovery::nameFor(const std::string& file) const {
  const auto found = renamed_.find(file);
  return found == renamed_.end() ? file : found->second;
}

void Recovery::endOfChoice() {
  // Without this, a replacement from one choice would redirect the next.
  renamed_.clear();
  locks_.releaseAll();
}

}  // namespace talveron
