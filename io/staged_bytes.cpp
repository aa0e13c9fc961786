/*
 * Gathers bytes in one block of locked memory and, whenever that is full and more arrive, writes
 * it to the end of a temporary file and fills it again. The file thus holds the oldest bytes and
 * the block the newest, the order in which replay() hands them out. Spilling and the late removal
 * of a name run as steps of the choice, while a failed read in replay() throws straight to its
 * caller.
 */
#include "io/staged_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/file_open.h"
#include "io/rewrite.h"
#include "io/trusted_path.h"

namespace talveron {
namespace {

constexpr size_t kBlock = 1024 * 1024;

}  // namespace

StagedBytes::StagedBytes(MenuChoice& choice, std::string file)
    : choice_(choice), file_(std::move(file)) {}

StagedBytes::~StagedBytes() {
  Os& os = choice_.os();
  if (fd_ >= 0) os.close(fd_);
  if (leftIn_) os.unlinkAt(leftIn_->at(), leftName_);
}

void StagedBytes::append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!block_) block_ = std::make_unique<LockedBlock>(kBlock);
    // Spills only when a further byte is waiting: exactly 1048576 bytes stay in memory without a
    // temporary file, and one more writes them out and leaves used_ at 1.
    if (used_ == block_->size()) spill();
    const size_t room = std::min(bytes.size(), block_->size() - used_);
    std::memcpy(block_->data() + used_, bytes.data(), room);
    used_ += room;
    bytes.remove_prefix(room);
  }
}

void StagedBytes::openTemporary(const std::string& file) {
  Os& os = choice_.os();
  // In the directory of the name the file goes by now, walked under the trust rule, as every
  // other call on the file is.
  CheckedDirectory directory = walkDirectory(os, directoryOf(file), file);
  unsigned counter = 0;
  std::string name;
  const int fd = createTemporaryOf(os, directory.at(), baseName(file), O_RDWR, counter, name);
  if (fd < 0) failFile("write", file, errno);
  // Kept before the name is removed, so that a step run again finds the file open and creates no
  // second one.
  fd_ = fd;
  // Read and written through the descriptor alone from here on.
  if (os.unlinkAt(directory.at(), name) < 0) {
    // Taken before the directory is moved from.
    leftPath_ = directory.at().pathOf(name);
    leftName_ = name;
    leftIn_.emplace(std::move(directory));
  }
}

void StagedBytes::removeLeftName() {
  if (!leftIn_) return;
  choice_.run(
      file_,
      [&](const std::string&) {
        if (choice_.os().unlinkAt(leftIn_->at(), leftName_) < 0 && errno != ENOENT) {
          failFile("delete", leftPath_, errno);
        }
      },
      Stage::kDone);
  leftIn_.reset();
}

void StagedBytes::spill() {
  choice_.run(file_, [&](const std::string& name) {
    if (fd_ < 0) openTemporary(name);
    if (writeAllAt(choice_.os(), fd_, {block_->data(), used_}, spilled_) < 0) {
      failFile("write", name, errno);
    }
  });
  // Counted only once the step has returned, so a repeated attempt writes the same block at the
  // same offset.
  spilled_ += static_cast<off_t>(used_);
  used_ = 0;
}

void StagedBytes::replay(const std::function<void(std::string_view)>& sink) {
  if (spilled_ > 0) {
    // A second block, as block_ still holds the newest bytes.
    LockedBlock read(kBlock);
    for (off_t at = 0; at < spilled_;) {
      const size_t want = static_cast<size_t>(std::min<off_t>(spilled_ - at, kBlock));
      const ssize_t n = choice_.os().pread(fd_, read.data(), want, at);
      if (n < 0) failFile("write", file_, errno);
      // The temporary file became shorter than what was written to it.
      if (n == 0) failFile("write", file_, EIO);
      sink(std::string_view(read.data(), static_cast<size_t>(n)));
      at += n;
    }
  }
  if (used_ > 0) sink(std::string_view(block_->data(), used_));
}

}  // namespace talveron
