/*
 * Reads and writes disk files through large buffers, turning each failed system call it checks
 * into an exception thrown inside a recovery step. Input flows from the descriptor into one block
 * that the scanning and copying methods consume, refilling it when it runs out. Output gathers in
 * a string that is written at a tracked offset once it is large enough, and again on close. An
 * append edits the file in place, while a replacement fills a temporary file that takes the real
 * name only when close succeeds. An output file destroyed without close drops whatever is still
 * buffered.
 */
#include "shell/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talveron {
namespace {

constexpr size_t kReadBlock = 256 * 1024;
constexpr size_t kWriteBlock = 256 * 1024;
// Used when no file exists yet: owner read and write only. A replacement otherwise takes over the
// permission bits of the existing file.
constexpr mode_t kNewFileMode = 0600;
constexpr off_t kCtrlZWindow = 128;  // a Ctrl+Z this close to the end marks the end of the data

// Reads errno when it is called, so no other call that may change errno can come between the
// failure and this.
[[noreturn]] void failFile(std::string_view operation, const std::string& target) {
  throw systemFailure(DeviceKind::kFile, operation, target, errno);
}

}  // namespace

// ---- Reading ----------------------------------------------------------------------------------

InputFile::InputFile(Os& os, Recovery& recovery, std::string path, int fd)
    : os_(os), recovery_(recovery), path_(std::move(path)), fd_(fd), buffer_(kReadBlock) {}

std::unique_ptr<InputFile> InputFile::open(Os& os, Recovery& recovery, const std::string& path) {
  return recovery.runOnFile(path, [&](const std::string& name) {
    const int fd = os.open(name, O_RDONLY, 0);
    if (fd < 0) failFile("open", name);
    return std::unique_ptr<InputFile>(new InputFile(os, recovery, name, fd));
  });
}

InputFile::~InputFile() {
  if (fd_ >= 0) os_.close(fd_);
}

// Call only when the block is used up, since the new bytes overwrite it from the start. False
// means the end of the file or a closed one.
bool InputFile::refill() {
  if (fd_ < 0) return false;
  // The tapped bytes must be saved before the read overwrites them; the tap then continues from
  // the start of the new block.
  if (tap_ != nullptr) {
    tap_->append(buffer_.data() + tapStart_, end_ - tapStart_);
    tapStart_ = 0;
  }
  const ssize_t got = recovery_.run([&] {
    const ssize_t n = os_.read(fd_, buffer_.data(), buffer_.size());
    if (n < 0) failFile("read", path_);
    return n;
  });
  next_ = 0;
  end_ = static_cast<size_t>(got);
  return got > 0;
}

// The stop byte stays unread. A run that crosses a block boundary is appended in pieces, one for
// each block.
void InputFile::takeUntil(std::string& out, const std::array<bool, 256>& stops) {
  for (;;) {
    if (next_ == end_ && !refill()) return;
    size_t i = next_;
    while (i < end_ && !stops[static_cast<unsigned char>(buffer_[i])]) ++i;
    out.append(buffer_.data() + next_, i - next_);
    next_ = i;
    if (i < end_) return;
  }
}

void InputFile::skipUntil(const std::array<bool, 256>& stops) {
  for (;;) {
    if (next_ == end_ && !refill()) return;
    while (next_ < end_ && !stops[static_cast<unsigned char>(buffer_[next_])]) ++next_;
    if (next_ < end_) return;
  }
}

// Hands out only what the current block still holds, so a count below the capacity does not mean
// the end of the file; only 0 does, given a capacity above zero.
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
  os_.close(fd_);
  fd_ = -1;
}

// ---- Writing ----------------------------------------------------------------------------------

OutputFile::OutputFile(Os& os, Recovery& recovery, std::string path, WriteMode mode)
    : os_(os), recovery_(recovery), path_(std::move(path)), mode_(mode) {}

std::unique_ptr<OutputFile> OutputFile::open(Os& os, Recovery& recovery, const std::string& path,
                                             WriteMode mode) {
  std::unique_ptr<OutputFile> file(new OutputFile(os, recovery, path, mode));
  if (mode == WriteMode::kAppend) {
    file->openForAppend();
  } else {
    file->openForReplace();
  }
  return file;
}

void OutputFile::openForAppend() {
  recovery_.runOnFile(path_, [&](const std::string& name) {
    const int fd = os_.open(name, O_RDWR | O_CREAT, kNewFileMode);
    if (fd < 0) failFile("open", name);
    struct stat status {};
    char tail[kCtrlZWindow];
    off_t tailStart = 0;
    ssize_t tailLength = 0;
    if (os_.fstat(fd, &status) == 0) {
      tailStart = std::max<off_t>(0, status.st_size - kCtrlZWindow);
      tailLength = os_.pread(fd, tail, static_cast<size_t>(status.st_size - tailStart), tailStart);
    }
    if (tailLength < 0 || status.st_size < 0) {
      // Closing may change errno, so the cause of the failure is kept for the report.
      const int error = errno;
      os_.close(fd);
      errno = error;
      failFile("read", name);
    }
    fd_ = fd;
    path_ = name;
    offset_ = tailStart + tailLength;
    const void* ctrlZ = std::memchr(tail, 26, static_cast<size_t>(tailLength));
    // With 200 bytes and a Ctrl+Z at offset 190, the tail starts at 72 and the match is at index
    // 118, so writing starts at 190, over the Ctrl+Z.
    if (ctrlZ != nullptr) {
      offset_ = tailStart + (static_cast<const char*>(ctrlZ) - tail);
      truncateAt_ = offset_;
    }
    // Index in the tail of the last byte kept, 117 in that example. If it ends no line, a line end
    // is queued so that the appended data starts on a fresh one.
    const off_t before = offset_ - tailStart - 1;
    if (offset_ > 0 && before >= 0 && tail[before] != '\n' && tail[before] != '\r') {
      pendingLineEnd_ = "\r\n";
    }
  });
}

void OutputFile::openForReplace() {
  recovery_.runOnFile(path_, [&](const std::string& name) {
    struct stat existing {};
    const mode_t mode = os_.stat(name, &existing) == 0 ? (existing.st_mode & 07777) : kNewFileMode;
    // The temporary file sits beside the target, so the final rename stays within one directory.
    const std::string base = name + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
      const std::string candidate = base + std::to_string(attempt);
      // O_EXCL refuses a name already in use, and the next number is tried, up to 1000.
      const int fd = os_.open(candidate, O_WRONLY | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST && attempt < 1000) continue;
      if (fd < 0) failFile("create", candidate);
      // The umask may have removed bits from the mode given to open; this sets them exactly.
      os_.fchmod(fd, mode);
      fd_ = fd;
      tempPath_ = candidate;
      path_ = name;
      return;
    }
  });
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) os_.close(fd_);
  if (mode_ == WriteMode::kReplace && !committed_ && !tempPath_.empty()) os_.unlink(tempPath_);
}

void OutputFile::write(std::string_view bytes) {
  // Queued until the first write, so an append that writes nothing adds no line end.
  if (!pendingLineEnd_.empty()) {
    buffer_ += pendingLineEnd_;
    pendingLineEnd_.clear();
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBlock) flush();
}

void OutputFile::flush() {
  if (buffer_.empty()) return;
  const std::string& target = mode_ == WriteMode::kReplace ? tempPath_ : path_;
  // Cutting waits until there is data to write. Without it, old bytes could remain after a short
  // append; the mark is then cleared so that later flushes do not cut off new data.
  if (truncateAt_ >= 0) {
    recovery_.run([&] {
      if (os_.ftruncate(fd_, truncateAt_) < 0) failFile("write", target);
    });
    truncateAt_ = -1;
  }
  // Kept outside the step, and advanced together with the offset, so that running the step again
  // resumes after the bytes already written.
  size_t written = 0;
  recovery_.run([&] {
    while (written < buffer_.size()) {
      const ssize_t n =
          os_.pwrite(fd_, buffer_.data() + written, buffer_.size() - written, offset_);
      if (n < 0) failFile("write", target);
      written += static_cast<size_t>(n);
      offset_ += n;
    }
  });
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  const std::string& target = mode_ == WriteMode::kReplace ? tempPath_ : path_;
  recovery_.run([&] {
    // EINVAL is accepted because some files, such as pipes and special files, do not support
    // syncing.
    if (os_.fsync(fd_) < 0 && errno != EINVAL) failFile("write", target);
  });
  // The data is on the disk once fsync has succeeded; the descriptor is released whatever
  // close says, so a close is never repeated.
  os_.close(fd_);
  fd_ = -1;
  // The rename comes after the sync, so the target name never passes to data that has not been
  // synced. If the rename is given up, the destructor still removes the temporary file, as the
  // commit is not yet marked.
  if (mode_ == WriteMode::kReplace) {
    recovery_.run([&] {
      if (os_.rename(tempPath_, path_) < 0) failFile("rename", path_);
    });
  }
  committed_ = true;
}

void deleteFile(Os& os, Recovery& recovery, const std::string& path) {
  recovery.runOnFile(path, [&](const std::string& name) {
    if (os.unlink(name) < 0) failFile("delete", name);
  });
}

}  // namespace talveron
