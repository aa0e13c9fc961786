// Disk files as channels, with every open, read, write, flush, close, rename and delete a step
// under the recovery. Reading is buffered in large blocks; writing is buffered and written out
// when the buffer fills and when the file is closed.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/channel.h"
#include "shell/os.h"
#include "shell/recovery.h"

namespace talveron {

class InputFile : public Channel {
 public:
  // Opens a file for reading; a missing file is met by the recovery, whose reply may name
  // another file to try.
  static std::unique_ptr<InputFile> open(Os& os, Recovery& recovery, const std::string& path);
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
  InputFile(Os& os, Recovery& recovery, std::string path, int fd);
  bool refill();

  Os& os_;
  Recovery& recovery_;
  std::string path_;
  int fd_;
  std::vector<char> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  std::string* tap_ = nullptr;
  size_t tapStart_ = 0;
};

enum class WriteMode {
  kAppend,   // after the data, over a Ctrl+Z near the end, on a fresh line
  kReplace,  // a new file written through a temporary file and renamed over the old one
};

class OutputFile : public Channel {
 public:
  static std::unique_ptr<OutputFile> open(Os& os, Recovery& recovery, const std::string& path,
                                          WriteMode mode);
  // Removes the temporary file of a replacement that was never closed.
  ~OutputFile() override;

  void write(std::string_view bytes);
  // Writes what is buffered, makes it durable and, for a replacement, puts the new file in place.
  void close() override;
  const std::string& path() const { return path_; }

 private:
  OutputFile(Os& os, Recovery& recovery, std::string path, WriteMode mode);
  void openForAppend();
  void openForReplace();
  void flush();

  Os& os_;
  Recovery& recovery_;
  std::string path_;      // the file the data is for
  std::string tempPath_;  // the temporary file of a replacement
  WriteMode mode_;
  int fd_ = -1;
  off_t offset_ = 0;            // where the next byte goes
  off_t truncateAt_ = -1;       // an append over a Ctrl+Z cuts the file there before writing
  std::string pendingLineEnd_;  // written before the first appended byte
  std::string buffer_;
  bool committed_ = false;
};

// Deletes a file, as a step under the recovery.
void deleteFile(Os& os, Recovery& recovery, const std::string& path);

}  // namespace talveron
