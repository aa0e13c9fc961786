#include "io/rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "io/file_open.h"

namespace talveron {
namespace {

constexpr size_t kWriteBlock = 256 * 1024;
constexpr mode_t kNewFileMode = 0600;

// The temporary file of a rewrite has one fixed name beside its target, so a run that was killed
// leaves at most one, which the next rewrite of the same file removes.
std::string temporaryName(const std::string& target) {
  return target + ".new";
}

// Earlier versions named their temporary files "<file>.tmp-<process>-<number>", and a killed
// run left its one behind for good: the next rewrite of the file clears them away.
bool isEarlierTemporary(std::string_view name, std::string_view file) {
  const std::string prefix = std::string(file) + ".tmp-";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view rest = name.substr(prefix.size());
  const size_t dash = rest.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) &&
         digits(rest.substr(dash + 1));
}

void removeEarlierTemporaries(Os& os, const std::string& target) {
  const std::string directory = directoryOf(target);
  const size_t slash = target.rfind('/');
  const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
  std::vector<std::string> names;
  if (os.listDirectory(directory, &names) < 0) return;  // they stay; nothing else depends on it
  for (const std::string& name : names) {
    if (!isEarlierTemporary(name, file)) continue;
    std::string path = directory;
    path.append("/").append(name);
    os.unlink(path);
  }
}

}  // namespace

Rewrite::Rewrite(Os& os, Recovery& recovery, std::string file)
    : os_(os), recovery_(recovery), file_(std::move(file)) {}

void Rewrite::start() {
  abandon();
  target_ = followLinks(os_, recovery_.nameFor(file_));
  struct stat old {};
  const bool exists = os_.stat(target_, &old) == 0;
  if (!exists && errno != ENOENT) failFile("open", target_);
  if (exists) {
    // A file the user may not write is write-protected for a rewrite as for an append, even
    // though the directory would let a new file take its place.
    const int probe = openRegular(os_, target_, O_WRONLY);
    if (probe < 0) failFile("open", target_);
    os_.close(probe);
  }
  const std::string temp = temporaryName(target_);
  if (os_.unlink(temp) < 0 && errno != ENOENT) failFile("create", temp);
  removeEarlierTemporaries(os_, target_);
  const mode_t mode = exists ? (old.st_mode & 07777) : kNewFileMode;
  const int fd = os_.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777);
  if (fd < 0) failFile("create", temp);
  fd_ = fd;
  temp_ = temp;
  offset_ = 0;
  buffer_.clear();
  // The owner and group can be kept only where the user may give the file away (as root).
  if (exists && os_.fchown(fd_, old.st_uid, old.st_gid) < 0 && errno != EPERM) {
    failFile("create", temp_);
  }
  if (os_.fchmod(fd_, mode) < 0) failFile("create", temp_);
}

void Rewrite::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBlock) flush();
}

void Rewrite::flush() {
  for (size_t written = 0; written < buffer_.size();) {
    const ssize_t n = os_.pwrite(fd_, buffer_.data() + written, buffer_.size() - written, offset_);
    if (n < 0) failFile("write", temp_);
    written += static_cast<size_t>(n);
    offset_ += n;
  }
  buffer_.clear();
}

void Rewrite::commit() {
  flush();
  if (os_.fsync(fd_) < 0 && errno != EINVAL) failFile("write", temp_);
  // The new file carries the lock from here on, so no other program writes to it between the
  // rename and the end of this menu choice.
  recovery_.locks().adopt(os_, fd_);
  fd_ = -1;
  if (os_.rename(temp_, target_) < 0) failFile("rename", target_);
  temp_.clear();
}

void Rewrite::abandon() {
  if (fd_ >= 0) os_.close(fd_);
  fd_ = -1;
  if (!temp_.empty()) os_.unlink(temp_);
  temp_.clear();
  buffer_.clear();
}

void Rewrite::syncDirectory() {
  const std::string directory = directoryOf(target_);
  recovery_.run([&] {
    if (talveron::syncDirectory(os_, directory) < 0) failFile("write", directory);
  });
}

}  // namespace talveron
