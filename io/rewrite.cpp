#include "io/rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "io/directory_flush.h"
#include "io/file_open.h"
#include "io/input_file.h"
#include "io/trusted_path.h"
#include "text/dos_path.h"

namespace talveron {
namespace {

constexpr size_t kWriteBlock = 256 * 1024;
// How much is written before it is sent on to the disk: the disk writes while the next bytes
// are made, and the flush at the end waits for little more than the last of them.
constexpr off_t kWriteOutStep = off_t{8} << 20;
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kPermissionBits = 0777;

constexpr std::string_view kTemporaryMark = ".new-";

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isLeftover(std::string_view name, std::string_view file) {
  return isTemporaryOf(name, file) ||
         std::any_of(kCardFiles.begin(), kCardFiles.end(),
                     [&](std::string_view card) { return isTemporaryOf(name, card); });
}

// Clears away what killed runs of this user left in the directory of the file: temporary files of
// the file itself and of every card file there (all three, whichever this rewrite is for). The
// directory is locked, so no other TALVERON is writing one of them now, and this attempt creates
// its own only afterwards; a name that belongs to someone else, a directory and a link stay.
void removeLeftovers(Os& os, const ResolvedFile& target) {
  const DirectoryAt& directory = target.directory.at();
  std::vector<std::string> names;
  if (os.listDirectoryAt(directory, ".", &names) < 0) failFile("read", directory.path, errno);
  for (const std::string& name : names) {
    if (!isLeftover(name, target.name)) continue;
    const std::string path = directory.pathOf(name);
    struct stat status {};
    if (os.lstatAt(directory, name, &status) < 0) {
      if (errno == ENOENT) continue;
      failFile("create", path, errno);
    }
    if (status.st_uid != os.effectiveUser() || !S_ISREG(status.st_mode)) continue;
    if (os.unlinkAt(directory, name) < 0 && errno != ENOENT) failFile("create", path, errno);
  }
}

}  // namespace

bool isTemporaryOf(std::string_view name, std::string_view file) {
  if (name.size() <= file.size() || name.compare(0, file.size(), file) != 0) return false;
  const std::string_view rest = name.substr(file.size());
  if (rest.compare(0, kTemporaryMark.size(), kTemporaryMark) != 0) return false;
  const std::string_view numbers = rest.substr(kTemporaryMark.size());
  const size_t dash = numbers.find('-');
  return dash != std::string_view::npos && isDigits(numbers.substr(0, dash)) &&
         isDigits(numbers.substr(dash + 1));
}

int createTemporaryOf(Os& os, const DirectoryAt& directory, std::string_view file, int access,
                      unsigned& counter, std::string& name) {
  // A name a killed run of the same process number left is passed over.
  for (;;) {
    name = std::string(file) + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
           std::to_string(++counter);
    const int fd =
        os.openAt(directory, name, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

Rewrite::Rewrite(MenuChoice& choice, std::string file)
    : choice_(choice), os_(choice.os()), file_(std::move(file)), buffer_(kWriteBlock) {}

Rewrite::~Rewrite() {
  dropTemporary();
}

void Rewrite::start() {
  startAs(choice_.nameFor(file_));
}

void Rewrite::startDeferred() {
  try {
    start();
  } catch (const DeviceError& error) {
    dropTemporary();
    failure_ = error;
  }
}

void Rewrite::startAs(const std::string& name) {
  abandon();
  choice_.lockFor(name);
  place_.reset();
  ResolvedFile resolved = resolveTrusted(os_, name, Purpose::kWriting);
  target_ = resolved.path;
  choice_.lockFor(target_);
  replacesFile_ = resolved.exists;
  old_ = resolved.status;
  if (replacesFile_) {
    // A file the user may not write is write-protected for a rewrite as for an append, even
    // though the directory would let a new file take its place.
    os_.close(openResolved(os_, resolved, O_WRONLY, 0));
  }
  removeLeftovers(os_, resolved);
  // A name of this attempt's own, created exclusively and never through a link, readable by the
  // user alone until its data is safe on the disk; in the directory that was checked, as the
  // rename that puts it in place is.
  const DirectoryAt& directory = resolved.directory.at();
  std::string temp;
  const int fd = createTemporaryOf(os_, directory, resolved.name, O_WRONLY, attempts_, temp);
  const int error = errno;
  tempPath_ = directory.pathOf(temp);
  if (fd < 0) failFile("create", tempPath_, error);
  fd_ = fd;
  temp_ = std::move(temp);
  place_.emplace(std::move(resolved));
  offset_ = 0;
  writtenOut_ = 0;
  buffered_ = 0;
  failure_.reset();
  committed_ = false;
}

void Rewrite::keep(std::string_view bytes) {
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void Rewrite::write(std::string_view bytes) {
  if (failure_) return;
  if (buffered_ + bytes.size() < kWriteBlock) {
    keep(bytes);
    return;
  }
  // A large run (the card lines a deletion keeps as they stand) goes out from where it is, not
  // through a copy in the buffer.
  flush();
  if (bytes.size() < kWriteBlock) {
    keep(bytes);
    return;
  }
  pwriteAll(bytes, offset_);
  offset_ += static_cast<off_t>(bytes.size());
  writeOut();
}

void Rewrite::writeOut() {
  if (offset_ - writtenOut_ < kWriteOutStep) return;
  // Only a head start for the flush, which reports any failure: its own failures are no matter.
  os_.startWriteOut(fd_, writtenOut_, offset_ - writtenOut_);
  writtenOut_ = offset_;
}

void Rewrite::writeAt(off_t offset, std::string_view bytes) {
  flush();
  pwriteAll(bytes, offset);
}

void Rewrite::reserve(off_t size) {
  if (failure_ || size <= 0) return;
  if (os_.reserve(fd_, size) == 0 || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
    return;
  }
  // Met as a failed write is, at the commit.
  failure_ = systemFailure(DeviceKind::kFile, "write", tempPath_, errno);
}

void Rewrite::readBack(const std::function<void(std::string_view)>& sink) {
  flush();
  // What failed to be written is not there to be read back: the attempt is over.
  if (failure_) throw *failure_;
  const int fd = os_.openAt(place_->directory.at(), temp_, O_RDONLY | O_NOFOLLOW | O_NOCTTY, 0);
  if (fd < 0) failFile("open", tempPath_, errno);
  struct Close {
    Os& os;
    int fd;
    ~Close() { os.close(fd); }
  } close{os_, fd};
  const std::unique_ptr<InputFile> file = InputFile::overDescriptor(choice_, tempPath_, fd);
  for (std::string_view block = file->buffered(); !block.empty(); block = file->buffered()) {
    sink(block);
    file->skip(block.size());
  }
}

void Rewrite::pwriteAll(std::string_view bytes, off_t offset) {
  if (!failure_ && writeAllAt(os_, fd_, bytes, offset) < 0) {
    failure_ = systemFailure(DeviceKind::kFile, "write", tempPath_, errno);
  }
}

void Rewrite::flush() {
  pwriteAll(std::string_view(buffer_.data(), buffered_), offset_);
  offset_ += static_cast<off_t>(buffered_);
  buffered_ = 0;
  writeOut();
}

void Rewrite::commit() {
  flush();
  if (failure_) throw *failure_;
  if (os_.fsync(fd_) < 0 && errno != EINVAL) failFile("write", tempPath_, errno);
  keepOwnerAndMode();
  // The last point where a signal that ends the program leaves the old file: the temporary file
  // goes with the rewrite.
  os_.checkInterruption();
  if (os_.renameAt(place_->directory.at(), temp_, place_->name) < 0) {
    failFile("rename", target_, errno);
  }
  os_.close(fd_);
  fd_ = -1;
  temp_.clear();
  committed_ = true;
  // The new file is in place: from here on nothing typed can be lost.
  choice_.settle();
}

// Only now, with the data safe, does the new file take the old one's owner, group and permission
// bits (never set-user-ID, set-group-ID or sticky). The owner can be given away only by root; a
// user keeps the group where they belong to it. A file system without Unix owners and modes (FAT,
// exFAT, many FUSE ones) refuses to set them: for a file of the user's own, or a new one, that is
// skipped, so every operation works there.
void Rewrite::keepOwnerAndMode() {
  const bool own = !replacesFile_ || old_.st_uid == os_.effectiveUser();
  const auto unsupported = [own](int error) {
    return own && (error == ENOSYS || error == EOPNOTSUPP || error == EPERM);
  };
  if (replacesFile_ && os_.fchown(fd_, old_.st_uid, old_.st_gid) < 0) {
    const bool groupKept =
        errno == EPERM && os_.fchown(fd_, static_cast<uid_t>(-1), old_.st_gid) == 0;
    if (!groupKept && errno != EPERM && !unsupported(errno)) failFile("create", tempPath_, errno);
  }
  const mode_t mode = replacesFile_ ? (old_.st_mode & kPermissionBits) : kNewFileMode;
  if (os_.fchmod(fd_, mode) < 0 && !unsupported(errno)) failFile("create", tempPath_, errno);
}

void Rewrite::abandon() {
  if (fd_ >= 0) os_.close(fd_);
  fd_ = -1;
  buffered_ = 0;
  failure_.reset();
  if (temp_.empty()) return;
  if (os_.unlinkAt(place_->directory.at(), temp_) < 0 && errno != ENOENT) {
    failFile("delete", tempPath_, errno);
  }
  temp_.clear();
}

void Rewrite::dropTemporary() noexcept {
  // Dropped on the way out after a signal: the same signal does not stop the clearing up.
  const Os::InterruptionsHeld held(os_);
  if (fd_ >= 0) os_.close(fd_);
  fd_ = -1;
  // A temporary file that could not be removed stays known, so that the next attempt's start
  // (where a failure is met) or the end of the rewrite removes it.
  if (!temp_.empty() && (os_.unlinkAt(place_->directory.at(), temp_) == 0 || errno == ENOENT)) {
    temp_.clear();
  }
  buffered_ = 0;
  failure_.reset();
}

void Rewrite::syncDirectory() {
  flushDirectoryOf(choice_, target_);
}

}  // namespace talveron
