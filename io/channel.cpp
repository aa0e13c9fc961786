/*
 * Closes channels by slot number; a slot is emptied only after its close returns, so a throw
 * leaves the channel in place.
 */
#include "io/channel.h"

namespace talveron {

void Channels::close(int number) {
  std::unique_ptr<Channel>& slot = slots_[static_cast<size_t>(number)];
  if (!slot) return;
  slot->close();
  slot.reset();
}

void Channels::closeAll() {
  for (int number = 1; number < static_cast<int>(slots_.size()); ++number) close(number);
}

}  // namespace talveron
