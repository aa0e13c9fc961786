// A disk file read as a channel, buffered in large blocks; every open and read is a step under
// the recovery.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/channel.h"
#include "io/locked_block.h"
#include "io/menu_choice.h"

namespace talveron {

enum class Locking {
  kNone,       // reading only
  kForWriting  // the file is read to be written again: the lock is taken with the open
};

class InputFile final : public Channel {
 public:
  // Opens a file for reading; a missing file is met by the recovery, whose reply may name
  // another file to use instead for the rest of the menu choice.
  static std::unique_ptr<InputFile> open(MenuChoice& choice, const std::string& path,
                                         Locking locking = Locking::kNone);
  // Opens a file the user named to be read once, from start to end, as a stream: a regular file,
  // or a pipe, a FIFO or a terminal, which are read as their bytes come. The user's own choice of
  // what to read, it is taken without the checks of the program's files; it is opened without
  // blocking (a FIFO nobody writes yet), and each read waits for bytes in a wait that a signal
  // that ends the program cuts short, so the program never hangs there for good.
  static std::unique_ptr<InputFile> openStream(MenuChoice& choice, const std::string& path);
  // Standard input, read as openStream reads; `name` is what messages call it.
  static std::unique_ptr<InputFile> standardInput(MenuChoice& choice, const std::string& name);
  // Reads a descriptor that stays its owner's (an append reads the file it writes), opened under
  // the name `file` goes by in the choice; the reads start at the descriptor's position.
  static std::unique_ptr<InputFile> overDescriptor(MenuChoice& choice, const std::string& file,
                                                   int fd);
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
  // The bytes read ahead and not yet taken, read from the file when none are left: empty only at
  // the end of the file. skip() takes the first `count` of them.
  std::string_view buffered() {
    if (next_ == end_) refill();
    return {buffer_.data() + next_, end_ - next_};
  }
  void skip(size_t count) { next_ += count; }
  // Reads the bytes from `from` up to `to` again, both places already read (a second pass over
  // part of the file): the bytes read ahead are dropped, each read from now on names its place
  // (pread), and the file ends at `to`, so exactly the bytes that were read come again, whatever
  // was added to the file since.
  void reread(off_t from, off_t to) {
    bufferStart_ = from;
    next_ = 0;
    end_ = 0;
    rereadEnd_ = to;
  }
  // Appends bytes to `out` up to (not including) the first byte marked in `stops`, or to the end
  // of the file, or until `out` holds `limit` bytes; the scan runs over the buffer, not byte by
  // byte through get().
  void takeUntil(std::string& out, const std::array<bool, 256>& stops, size_t limit);
  // Passes over bytes up to the first byte marked in `stops`, or to the end of the file.
  void skipUntil(const std::array<bool, 256>& stops);
  // Hands the file's bytes from `from` up to `to` (both already taken) to `sink`, block by block,
  // read again from the file; each read is a step under the recovery.
  void readAgain(off_t from, off_t to, const std::function<void(std::string_view)>& sink);
  void close() override;
  // The length of the file open now (a step under the recovery): the file read, not whatever
  // stands under its name by then.
  off_t size();
  // The name the file was opened under.
  const std::string& path() const { return path_; }

 private:
  // `file` is the name the choice knows the file by, `path` the name the descriptor was opened
  // under.
  InputFile(MenuChoice& choice, std::string file, std::string path, int fd, bool ownsFd);
  bool refill();

  MenuChoice& choice_;
  std::string file_;  // as the menu choice names it: the read steps are steps on it
  std::string path_;
  int fd_;
  bool ownsFd_;
  bool stream_ = false;  // bytes come as they are written: each read waits for them
  LockedBlock buffer_;   // the bytes read ahead: card numbers, locked and wiped
  size_t next_ = 0;
  size_t end_ = 0;
  off_t bufferStart_ = 0;  // the file position of the buffer's first byte
  off_t rereadEnd_ = -1;   // where the file ends for a reread; -1 before one
};

}  // namespace talveron
