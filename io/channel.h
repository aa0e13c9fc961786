// The numbered channels: 1 the data file (and the source of encoding), 2 the report channel (and
// the target of encoding), 3 the modem. A channel holds one open stream at a time.
#pragma once

#include <array>
#include <memory>

namespace talveron {

class Channel {
 public:
  virtual ~Channel() = default;
  // Closes the stream; each close is a step under the recovery.
  virtual void close() = 0;
};

class Channels {
 public:
  static constexpr int kDataFile = 1;
  static constexpr int kReport = 2;
  static constexpr int kModem = 3;

  // Opens a channel; an open one of that number is closed first.
  template <class T>
  T& open(int number, std::unique_ptr<T> channel) {
    close(number);
    T& opened = *channel;
    slots_[static_cast<size_t>(number)] = std::move(channel);
    return opened;
  }
  template <class T>
  T& get(int number) {
    return dynamic_cast<T&>(*slots_[static_cast<size_t>(number)]);
  }
  bool isOpen(int number) const { return slots_[static_cast<size_t>(number)] != nullptr; }
  void close(int number);
  // Drops a channel without closing it: a replacement file that is dropped leaves the old file
  // as it was and removes its temporary file.
  void discard(int number) { slots_[static_cast<size_t>(number)].reset(); }
  void closeAll();
  void discardAll() {
    for (std::unique_ptr<Channel>& slot : slots_) slot.reset();
  }

 private:
  std::array<std::unique_ptr<Channel>, 4> slots_;
};

}  // namespace talveron
