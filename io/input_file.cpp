#include "io/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "io/file_open.h"

namespace talveron {
namespace {

constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

InputFile::InputFile(Os* os, Recovery* recovery, std::string path, int fd, bool ownsFd)
    : os_(os),
      recovery_(recovery),
      path_(std::move(path)),
      fd_(fd),
      ownsFd_(ownsFd),
      buffer_(kReadBlock) {}

std::unique_ptr<InputFile> InputFile::open(Os& os, Recovery& recovery, const std::string& path,
                                           Locking locking) {
  return recovery.runOnFile(path, [&](const std::string& name) {
    if (locking == Locking::kForWriting) recovery.locks().lock(os, name, false);
    const int fd = openRegular(os, name, O_RDONLY);
    if (fd < 0) failFile("open", name);
    return std::unique_ptr<InputFile>(new InputFile(&os, &recovery, name, fd, true));
  });
}

std::unique_ptr<InputFile> InputFile::overDescriptor(Os& os, Recovery& recovery,
                                                     const std::string& path, int fd) {
  return std::unique_ptr<InputFile>(new InputFile(&os, &recovery, path, fd, false));
}

InputFile::~InputFile() {
  close();
}

bool InputFile::refill() {
  if (fd_ < 0) return false;
  if (tap_ != nullptr) {
    tap_->append(buffer_.data() + tapStart_, end_ - tapStart_);
    tapStart_ = 0;
  }
  const ssize_t got = recovery_->run([&] {
    const ssize_t n = os_->read(fd_, buffer_.data(), buffer_.size());
    if (n < 0) failFile("read", path_);
    return n;
  });
  bufferStart_ += static_cast<off_t>(end_);
  next_ = 0;
  end_ = static_cast<size_t>(got);
  return got > 0;
}

void InputFile::takeUntil(std::string& out, const std::array<bool, 256>& stops, size_t limit) {
  while (out.size() < limit) {
    if (next_ == end_ && !refill()) return;
    const size_t last = std::min(end_, next_ + (limit - out.size()));
    size_t i = next_;
    while (i < last && !stops[static_cast<unsigned char>(buffer_[i])]) ++i;
    out.append(buffer_.data() + next_, i - next_);
    next_ = i;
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

size_t InputFile::readBlock(char* out, size_t capacity) {
  if (next_ == end_ && !refill()) return 0;
  const size_t count = std::min(capacity, end_ - next_);
  std::memcpy(out, buffer_.data() + next_, count);
  next_ += count;
  return count;
}

void InputFile::close() {
  if (fd_ < 0) return;
  // Nothing was written, so a failing close loses nothing; the descriptor is released anyway.
  if (ownsFd_) os_->close(fd_);
  fd_ = -1;
}

}  // namespace talveron
