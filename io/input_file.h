// A disk file read as a channel, buffered in large blocks; every open and read is a step under
// the recovery. The same reader also runs over bytes in memory (a card taken apart again).
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/channel.h"
#include "io/menu_choice.h"

namespace talveron {

enum class Locking {
  kNone,       // reading only
  kForWriting  // the file is read to be written again: the lock is taken with the open
};

class InputFile : public Channel {
 public:
  // Opens a file for reading; a missing file is met by the recovery, whose reply may name
  // another file to use instead for the rest of the menu choice.
  static std::unique_ptr<InputFile> open(MenuChoice& choice, const std::string& path,
                                         Locking locking = Locking::kNone);
  // Reads the given bytes as if they were a file.
  static std::unique_ptr<InputFile> fromBytes(std::string_view bytes);
  ~InputFile() override;

  // The next byte, or -1 at the physical end of the file.
  int peek() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  int get() {
    const int byte = peek();
    if (byte >= 0) ++next_;
    return byte;
  }
  // How many bytes have been taken so far.
  off_t position() const { return bufferStart_ + static_cast<off_t>(next_); }
  // Up to `capacity` bytes, 0 at the end of the file.
  size_t readBlock(char* out, size_t capacity);
  // Appends bytes to `out` up to (not including) the first byte marked in `stops`, or to the end
  // of the file; the scan runs over the buffer, not byte by byte through get().
  void takeUntil(std::string& out, const std::array<bool, 256>& stops);
  // The same without keeping the bytes.
  void skipUntil(const std::array<bool, 256>& stops);
  // While a tap is set, every byte read is also appended to it (the raw bytes of a card).
  void startTap(std::string* tap) {
    tap_ = tap;
    tapStart_ = next_;
  }
  void stopTap() {
    if (tap_ != nullptr) tap_->append(buffer_.data() + tapStart_, next_ - tapStart_);
    tap_ = nullptr;
  }
  void close() override;
  const std::string& path() const { return path_; }

 private:
  InputFile(MenuChoice* choice, std::string path, int fd, size_t bufferSize);
  bool refill();

  MenuChoice* choice_;
  std::string path_;
  int fd_;
  std::vector<char> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  off_t bufferStart_ = 0;  // the file position of the buffer's first byte
  std::string* tap_ = nullptr;
  size_t tapStart_ = 0;
};

}  // namespace talveron
