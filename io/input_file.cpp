/*
 * Bytes pass from a descriptor into one large buffer, and the reading methods take them from
 * there, calling refill() only once next_ has reached end_. bufferStart_ + next_ is therefore the
 * position of the next byte to take. System calls run as steps of the menu choice, which can run a
 * failed step again, so offsets move only after a step has succeeded. Streams differ only in
 * waiting before each read.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/file_open.h"
#include "io/trusted_path.h"

namespace talveron {
namespace {

constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

InputFile::InputFile(MenuChoice& choice, std::string file, std::string path, int fd, bool ownsFd)
    : choice_(choice),
      file_(std::move(file)),
      path_(std::move(path)),
      fd_(fd),
      ownsFd_(ownsFd),
      buffer_(kReadBlock) {}

std::unique_ptr<InputFile> InputFile::open(MenuChoice& choice, const std::string& path,
                                           Locking locking) {
  // Lock and open are one step, so a retry or a newly typed name goes through both again. The
  // object keeps both names: `path` for later steps, `name` for messages.
  return choice.run(path, [&](const std::string& name) {
    if (locking == Locking::kForWriting) {
      choice.lockFor(name);
    } else {
      choice.beforeReading(name);
    }
    const int fd = openTrusted(choice.os(), name, Purpose::kReading, O_RDONLY);
    return std::unique_ptr<InputFile>(new InputFile(choice, path, name, fd, true));
  });
}

off_t InputFile::size() {
  return choice_.run(file_, [&](const std::string&) {
    struct stat status {};
    if (choice_.os().fstat(fd_, &status) < 0) failFile("open", path_, errno);
    return status.st_size;
  });
}

std::unique_ptr<InputFile> InputFile::openStream(MenuChoice& choice, const std::string& path) {
  return choice.run(path, [&](const std::string& name) {
    Os& os = choice.os();
    // Without O_NONBLOCK the open itself would hang on a FIFO that has no writer yet; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = os.open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) failFile("open", name, errno);
    // Made before the checks, so that its destructor closes the descriptor when one of them
    // throws.
    std::unique_ptr<InputFile> file(new InputFile(choice, path, name, fd, true));
    struct stat status {};
    if (os.fstat(fd, &status) < 0) failFile("open", name, errno);
    if (S_ISDIR(status.st_mode)) failFile("open", name, EISDIR);
    file->stream_ = !S_ISREG(status.st_mode);
    return file;
  });
}

std::unique_ptr<InputFile> InputFile::standardInput(MenuChoice& choice, const std::string& name) {
  std::unique_ptr<InputFile> file(new InputFile(choice, name, name, STDIN_FILENO, false));
  struct stat status {};
  choice.run(name, [&](const std::string&) {
    if (choice.os().fstat(STDIN_FILENO, &status) < 0) failFile("read", name, errno);
    if (S_ISDIR(status.st_mode)) failFile("read", name, EISDIR);
  });
  file->stream_ = !S_ISREG(status.st_mode);
  return file;
}

std::unique_ptr<InputFile> InputFile::overDescriptor(MenuChoice& choice, const std::string& file,
                                                     int fd) {
  // position() starts at 0 wherever the descriptor stands, so it is an offset in the file only
  // when the descriptor was at the start.
  return std::unique_ptr<InputFile>(new InputFile(choice, file, choice.nameFor(file), fd, false));
}

InputFile::~InputFile() {
  close();
}

bool InputFile::refill() {
  if (fd_ < 0) return false;
  const off_t at = bufferStart_ + static_cast<off_t>(end_);
  size_t want = buffer_.size();
  // After reread(100, 250) the first refill asks for 150 bytes at 100; the next finds `at` at 250
  // and reports the end.
  if (rereadEnd_ >= 0) {
    if (at >= rereadEnd_) return false;
    want = std::min(want, static_cast<size_t>(rereadEnd_ - at));
  }
  const ssize_t got = choice_.run(file_, [&](const std::string&) {
    Os& os = choice_.os();
    for (;;) {
      // A FIFO that no writer has opened yet reads as 0 bytes, which would pass for the end of the
      // file, so the wait comes first.
      if (stream_ && os.waitReadable(fd_) < 0) failFile("read", path_, errno);
      const ssize_t n = rereadEnd_ < 0 ? os.read(fd_, buffer_.data(), want)
                                       : os.pread(fd_, buffer_.data(), want, at);
      if (n >= 0) return n;
      // Bytes a wait saw may be taken by another reader of the same pipe first.
      if (!stream_ || errno != EAGAIN) failFile("read", path_, errno);
    }
  });
  // Here next_ equals the old end_, so position() is the same before and after the refill.
  bufferStart_ += static_cast<off_t>(end_);
  next_ = 0;
  end_ = static_cast<size_t>(got);
  return got > 0;
}

void InputFile::takeUntil(std::string& out, const std::array<bool, 256>& stops, size_t limit) {
  while (out.size() < limit) {
    if (next_ == end_ && !refill()) return;
    // `limit` counts what `out` already held: with 3 bytes in it and a limit of 10, at most 7 more
    // are scanned.
    const size_t last = std::min(end_, next_ + (limit - out.size()));
    size_t i = next_;
    while (i < last && !stops[static_cast<unsigned char>(buffer_[i])]) ++i;
    out.append(buffer_.data() + next_, i - next_);
    next_ = i;
    // The stop byte is left in the buffer for the next get().
    if (i < last) return;
  }
}

void InputFile::skipUntil(const std::array<bool, 256>& stops) {
  for (;;) {
    if (next_ == end_ && !refill()) return;
    while (next_ < end_ && !stops[static_cast<unsigned char>(buffer_[next_])]) ++next_;
    if (next_ < end_) return;
  }
}

// Refills at most once, so a count below `capacity` does not mean the end of the file.
size_t InputFile::readBlock(char* out, size_t capacity) {
  if (next_ == end_ && !refill()) return 0;
  const size_t count = std::min(capacity, end_ - next_);
  std::memcpy(out, buffer_.data() + next_, count);
  next_ += count;
  return count;
}

void InputFile::readAgain(off_t from, off_t to, const std::function<void(std::string_view)>& sink) {
  // What is still in the buffer needs no read.
  const off_t buffered = std::max(from, bufferStart_);
  LockedBlock block(std::min(kReadBlock, static_cast<size_t>(std::max<off_t>(buffered - from, 1))));
  for (off_t at = from; at < buffered;) {
    const size_t want = std::min(block.size(), static_cast<size_t>(buffered - at));
    const ssize_t got = choice_.run(file_, [&](const std::string&) {
      // pread leaves the descriptor's own position alone, so the ordinary reads go on where they
      // were.
      const ssize_t n = choice_.os().pread(fd_, block.data(), want, at);
      if (n < 0) failFile("read", path_, errno);
      // The file became shorter than what was read of it.
      if (n == 0) failFile("read", path_, EIO);
      return n;
    });
    // Called outside the step, so a read that is retried never hands its bytes over twice.
    sink(std::string_view(block.data(), static_cast<size_t>(got)));
    at += got;
  }
  if (buffered < to) {
    sink(std::string_view(buffer_.data() + (buffered - bufferStart_),
                          static_cast<size_t>(to - buffered)));
  }
}

void InputFile::close() {
  // A second close, such as the destructor's after an explicit one, does nothing.
  if (fd_ < 0) return;
  // Nothing was written, so a failing close loses nothing; the descriptor is released anyway.
  if (ownsFd_) choice_.os().close(fd_);
  fd_ = -1;
}

}  // namespace talveron
