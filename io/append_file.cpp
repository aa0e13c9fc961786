#include "io/append_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/file_open.h"
#include "io/input_file.h"
#include "io/rewrite.h"
#include "io/trusted_path.h"

namespace talveron {
namespace {

constexpr mode_t kNewFileMode = 0600;
constexpr off_t kCtrlZWindow = 128;  // a Ctrl+Z this close to the end marks the end of the data
constexpr size_t kScanBlock = 1 << 20;
constexpr char kCtrlZ = 26;

// Every read of the scan is made whole or fails: a short count is the end of the file.
ssize_t readAt(Os& os, int fd, char* buffer, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = os.pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The position of the first Ctrl+Z in the file, or its length.
off_t firstCtrlZ(Os& os, int fd, off_t length, const std::string& path) {
  std::vector<char> block(kScanBlock);
  for (off_t at = 0; at < length;) {
    const ssize_t n = readAt(os, fd, block.data(), block.size(), at);
    if (n < 0) failFile("read", path, errno);
    if (n == 0) break;
    if (const void* found = std::memchr(block.data(), kCtrlZ, static_cast<size_t>(n))) {
      return at + (static_cast<const char*>(found) - block.data());
    }
    at += n;
  }
  return length;
}

}  // namespace

AppendFile::AppendFile(MenuChoice& choice, std::string file)
    : choice_(choice), os_(choice.os()), file_(std::move(file)) {}

std::unique_ptr<AppendFile> AppendFile::open(MenuChoice& choice, const std::string& path) {
  std::unique_ptr<AppendFile> file(new AppendFile(choice, path));
  choice.runOnFile(path, [&](const std::string& name) { file->openAndMeasure(name); });
  return file;
}

void AppendFile::openAndMeasure(const std::string& name) {
  choice_.lockFor(name);
  fd_ = openTrusted(os_, name, Purpose::kWriting, O_RDWR | O_CREAT, kNewFileMode);
  path_ = name;
  struct stat status {};
  // Without the file's length the append could land anywhere: that is a failure of the step.
  if (os_.fstat(fd_, &status) < 0) {
    const int error = errno;
    release();
    failFile("read", name, error);
  }
  length_ = status.st_size;
  try {
    dataEnd_ = firstCtrlZ(os_, fd_, length_, name);
    farCtrlZ_ = dataEnd_ < length_ - kCtrlZWindow;
    // Only a Ctrl+Z near the end is written over; what follows a far one is copied by the
    // rewrite, not held here.
    tail_.assign(farCtrlZ_ ? 0 : static_cast<size_t>(length_ - dataEnd_), '\0');
    char before = '\n';
    if ((!tail_.empty() && readAt(os_, fd_, tail_.data(), tail_.size(), dataEnd_) !=
                               static_cast<ssize_t>(tail_.size())) ||
        (dataEnd_ > 0 && readAt(os_, fd_, &before, 1, dataEnd_ - 1) != 1)) {
      failFile("read", name, errno == 0 ? EIO : errno);
    }
    lineEnd_ = before != '\n' && before != '\r';
  } catch (const DeviceError&) {
    release();
    throw;
  }
}

AppendFile::~AppendFile() {
  release();
}

void AppendFile::release() {
  if (fd_ >= 0) os_.close(fd_);
  fd_ = -1;
}

void AppendFile::close() {
  if (added_.empty()) {
    // Nothing to add: the file stays exactly as it was, a Ctrl+Z at its end included.
    release();
    return;
  }
  if (farCtrlZ_) {
    release();
    appendByRewrite();
    return;
  }
  choice_.runOnFile(file_, [&](const std::string& name) {
    // The file is measured once: a retried append starts from the old end, whatever a failed
    // attempt left after it, so a card is never written twice.
    if (fd_ < 0) {
      choice_.lockFor(name);
      fd_ = openTrusted(os_, name, Purpose::kWriting, O_RDWR, 0);
    }
    appendInPlace();
  });
  release();
}

std::string AppendFile::bytesToAdd() const {
  return (lineEnd_ ? "\r\n" : "") + leadIn_ + added_;
}

void AppendFile::appendInPlace() {
  const std::string bytes = bytesToAdd();
  const int error = [&] {
    // A Ctrl+Z near the end and what follows it, or what a failed attempt left, give way to
    // the new bytes.
    if (os_.ftruncate(fd_, dataEnd_) < 0) return errno;
    for (size_t written = 0; written < bytes.size();) {
      const ssize_t n = os_.pwrite(fd_, bytes.data() + written, bytes.size() - written,
                                   dataEnd_ + static_cast<off_t>(written));
      if (n < 0) return errno;
      written += static_cast<size_t>(n);
    }
    if (os_.fsync(fd_) < 0 && errno != EINVAL) return errno;
    return 0;
  }();
  if (error == 0) return;
  cutBack();
  release();
  failFile("write", path_, error);
}

// Puts the file back as it was before the append: its data, and the bytes of a Ctrl+Z near the
// end that the append wrote over.
void AppendFile::cutBack() {
  const int saved = errno;
  if (os_.ftruncate(fd_, dataEnd_) == 0 && !tail_.empty()) {
    os_.pwrite(fd_, tail_.data(), tail_.size(), dataEnd_);
  }
  errno = saved;
}

void AppendFile::appendByRewrite() {
  const std::string added = bytesToAdd();
  rewriteFile(choice_, file_, [&](Rewrite& rewrite) {
    std::unique_ptr<InputFile> old = InputFile::open(choice_, file_);
    std::vector<char> block(kScanBlock);
    off_t copied = 0;
    bool addedYet = false;
    for (size_t n; (n = old->readBlock(block.data(), block.size())) > 0;) {
      const std::string_view bytes(block.data(), n);
      if (!addedYet && copied + static_cast<off_t>(n) >= dataEnd_) {
        const size_t before = static_cast<size_t>(dataEnd_ - copied);
        rewrite.write(bytes.substr(0, before));
        rewrite.write(added);
        rewrite.write(bytes.substr(before));
        addedYet = true;
      } else {
        rewrite.write(bytes);
      }
      copied += static_cast<off_t>(n);
    }
    if (!addedYet) rewrite.write(added);
    return true;
  });
}

}  // namespace talveron
