#include "io/append_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/directory_flush.h"
#include "io/file_open.h"
#include "io/rewrite.h"
#include "io/trusted_path.h"
#include "recovery/device_error.h"

namespace talveron {
namespace {

constexpr mode_t kNewFileMode = 0600;
constexpr off_t kCtrlZWindow = 128;  // a Ctrl+Z this close to the end is a mark, written over
constexpr char kCtrlZ = 26;

// Where the data ends: the first Ctrl+Z from the reader's position on, or the end of the file.
off_t endOfData(InputFile& data) {
  for (std::string_view bytes; !(bytes = data.buffered()).empty(); data.skip(bytes.size())) {
    if (const void* found = std::memchr(bytes.data(), kCtrlZ, bytes.size())) {
      return data.position() + (static_cast<const char*>(found) - bytes.data());
    }
  }
  return data.position();
}

}  // namespace

AppendFile::AppendFile(MenuChoice& choice, std::string file, DataScan scan)
    : choice_(choice),
      os_(choice.os()),
      file_(std::move(file)),
      scan_(std::move(scan)),
      added_(choice, file_) {}

std::unique_ptr<AppendFile> AppendFile::open(MenuChoice& choice, const std::string& path,
                                             DataScan scan) {
  std::unique_ptr<AppendFile> file(new AppendFile(choice, path, std::move(scan)));
  choice.run(path, [&](const std::string& name) { file->prepare(name); });
  return file;
}

AppendFile::~AppendFile() {
  // Dropped on the way out after a signal: the same signal does not stop the clearing up.
  const Os::InterruptionsHeld held(os_);
  if (!done_ && createdFile_) {
    // Given up: a file that was not there before is not left behind, empty or cut short.
    release();
    removeCreated();
    return;
  }
  if (!done_ && attempted_ && fd_ >= 0) {
    // Given up after an attempt whose cut-back failed: once more, as the file is let go.
    cutBack();
  }
  release();
}

void AppendFile::fail(std::string_view operation, int error) {
  throw systemFailure(DeviceKind::kFile, operation, path_, error);
}

void AppendFile::openFile(const std::string& name) {
  release();
  if (createdFile_ && name != path_) {
    // Another name was typed for a file this append created: the first one goes.
    removeCreated();
    createdFile_.reset();
  }
  path_ = name;
  // Locked before it is looked at, so the file is the same when it is written. A missing file is
  // created exclusively (where a link the user may follow points, the link's target), so a file
  // this append makes is known as such.
  choice_.lockFor(name);
  std::optional<ResolvedFile> created;
  fd_ = openTrusted(os_, name, Purpose::kWriting, O_RDWR | O_CREAT, kNewFileMode, &created);
  if (created) createdFile_ = std::move(created);
}

void AppendFile::removeCreated() {
  // Removed in the directory it was created in, through its descriptor.
  if (createdFile_) os_.unlinkAt(createdFile_->directory.at(), createdFile_->name);
}

void AppendFile::measure() {
  measured_.clear();
  struct stat status {};
  // Without the file's length the append could land anywhere: that is a failure of the step.
  if (os_.fstat(fd_, &status) < 0) fail("read", errno);
  length_ = status.st_size;
  std::unique_ptr<InputFile> data = InputFile::overDescriptor(choice_, file_, fd_);
  leadIn_ = scan_ ? scan_(*data) : "";
  dataEnd_ = endOfData(*data);
  char before = '\n';
  if (dataEnd_ > 0) {
    const ssize_t n = os_.pread(fd_, &before, 1, dataEnd_ - 1);
    if (n < 0) fail("read", errno);
    // The file became shorter than what was just read of it.
    if (n == 0) fail("read", EIO);
  }
  lineEnd_ = before != '\n' && before != '\r';
  measured_ = path_;
}

void AppendFile::prepare(const std::string& name) {
  if (measured_ != name) {
    openFile(name);
    return measure();
  }
  if (fd_ < 0) openFile(name);
  struct stat status {};
  if (os_.fstat(fd_, &status) < 0) fail("read", errno);
  if (status.st_size < length_) {
    // Shorter than measured, the file is not the one measured: its data is read again.
    openFile(name);
    return measure();
  }
  // Longer: an earlier attempt could not cut it back, so that is done before anything is written.
  if (status.st_size > length_) {
    if (const int error = cutBack()) fail("write", error);
  }
}

int AppendFile::cutBack() {
  return os_.ftruncate(fd_, length_) < 0 ? errno : 0;
}

void AppendFile::release() {
  if (fd_ >= 0) os_.close(fd_);
  fd_ = -1;
}

void AppendFile::close() {
  if (added_.empty()) {
    // Nothing to add: the file stays exactly as it was, a Ctrl+Z in it included.
    done_ = true;
    release();
    return;
  }
  bool byRewrite = dataEnd_ < length_;
  if (!byRewrite) {
    choice_.run(file_, [&](const std::string& name) {
      prepare(name);
      // Another name typed at a failure may hold a Ctrl+Z: that append is a rewrite.
      byRewrite = dataEnd_ < length_;
      if (!byRewrite) appendInPlace();
    });
  }
  release();
  if (byRewrite) appendByRewrite();
  done_ = true;
  choice_.settle();
  added_.removeLeftName();
  // A file this append created is there for good only once its directory is flushed too.
  if (createdFile_ && !byRewrite) flushDirectoryOf(choice_, createdFile_->path);
}

std::string AppendFile::leadIn() const {
  return (lineEnd_ ? "\r\n" : "") + leadIn_;
}

int AppendFile::writeAt(std::string_view bytes, off_t at) {
  return writeAllAt(os_, fd_, bytes, at) < 0 ? errno : 0;
}

int AppendFile::flush() {
  return os_.fsync(fd_) < 0 && errno != EINVAL ? errno : 0;
}

void AppendFile::appendInPlace() {
  // A signal that ends the program is looked for before anything is written and once all of it
  // is on the disk, before it is shown: ending there leaves the file as it was (the append that
  // is given up is cut back as it is dropped).
  os_.checkInterruption();
  attempted_ = true;
  // Readers take no lock. Until the whole append is on the disk a Ctrl+Z stands where its first
  // byte goes, and to every reader the data ends there: a reader sees the file as it was or
  // with all of the append, never a part of it (nor an append that fails and is cut back). The
  // first byte is written over the Ctrl+Z last, a single byte that a reader sees before or after
  // and never in between. A power cut before then leaves the old data, with the new bytes
  // hidden behind the Ctrl+Z, which the next append treats as any Ctrl+Z (a mark in the last
  // 128 bytes is written over, more is kept after the new cards). Only a failure of the last
  // flush takes back an append that a reader may already have seen, whole.
  char first = 0;
  bool firstTaken = false;
  off_t at = length_ + 1;
  const auto putRest = [&](std::string_view bytes) {
    if (!firstTaken && !bytes.empty()) {
      first = bytes.front();
      firstTaken = true;
      bytes.remove_prefix(1);
    }
    if (const int error = writeAt(bytes, at); error != 0) fail("write", error);
    at += static_cast<off_t>(bytes.size());
  };
  const auto check = [&](int error) {
    if (error != 0) fail("write", error);
  };
  try {
    check(writeAt(std::string_view(&kCtrlZ, 1), length_));
    putRest(leadIn());
    added_.replay(putRest);
    check(flush());
    os_.checkInterruption();
    check(writeAt(std::string_view(&first, 1), length_));
    check(flush());
  } catch (const DeviceError&) {
    // All or nothing: the file is back at its old length before the failure is met. When that
    // fails too, that is the failure met, and the step run again cuts back first (prepare).
    if (const int cutError = cutBack()) fail("write", cutError);
    throw;
  }
}

void AppendFile::appendByRewrite() {
  const std::string lead = leadIn();
  const bool keepTail = length_ - dataEnd_ > kCtrlZWindow;
  rewriteFile(choice_, file_, [&](Rewrite& rewrite) {
    const auto writeAdded = [&] {
      rewrite.write(lead);
      added_.replay([&](std::string_view bytes) { rewrite.write(bytes); });
    };
    std::unique_ptr<InputFile> old = InputFile::open(choice_, file_);
    bool addedYet = false;
    for (std::string_view bytes; !(bytes = old->buffered()).empty(); old->skip(bytes.size())) {
      const off_t at = old->position();
      const size_t data =
          dataEnd_ <= at ? 0 : std::min(bytes.size(), static_cast<size_t>(dataEnd_ - at));
      rewrite.write(bytes.substr(0, data));
      if (!addedYet && data < bytes.size()) {
        writeAdded();
        addedYet = true;
      }
      if (keepTail) rewrite.write(bytes.substr(data));
    }
    if (!addedYet) writeAdded();
    return true;
  });
}

}  // namespace talveron
