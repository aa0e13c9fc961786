#include "io/trusted_path.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_open.h"
#include "recovery/device_error.h"

namespace talveron {
namespace {

// As the system does, a chain of links longer than this is a loop.
constexpr int kMaxLinks = 40;
// A name that is planted again between each look and open is given up after this many tries.
constexpr int kMaxOpenTries = 8;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

[[noreturn]] void refuse(const std::string& name, std::string reason) {
  throw DeviceError{kPermissionDenied, "open", name, EACCES, std::move(reason)};
}

std::string linkTarget(const std::string& link, const std::string& target) {
  if (target.empty() || target[0] == '/') return target;
  const size_t slash = link.rfind('/');
  if (slash == std::string::npos) return target;
  std::string joined = link.substr(0, slash + 1);
  joined += target;
  return joined;
}

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The parts of a path put on a stack, the first on top, so that the target of a link met on the
// way goes before what is left.
void pushParts(std::vector<std::string>& parts, std::string_view path) {
  std::vector<std::string> inOrder;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) inOrder.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.insert(parts.end(), inOrder.rbegin(), inOrder.rend());
}

// The directories from / to the one walked to, each held open by descriptor.
class Walk {
 public:
  Walk(Os& os, std::string file) : os_(os), user_(os.effectiveUser()), file_(std::move(file)) {}
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    while (!chain_.empty()) pop();
  }

  CheckedDirectory to(const std::string& directory);

 private:
  struct Step {
    DirectoryAt at;
    struct stat status;
  };

  [[noreturn]] void fail(int error) { failFile("open", file_, error); }
  // The status of a descriptor just opened (closed again when the look fails).
  struct stat look(int fd, int openError);
  void push(int fd, std::string path, int openError);
  void pop() {
    os_.close(chain_.back().at.fd);
    chain_.pop_back();
  }
  void fromWorkingDirectory();
  void enter(const std::string& part, std::vector<std::string>& rest);
  void follow(int fd, const std::string& path, const struct stat& link,
              std::vector<std::string>& rest);

  Os& os_;
  uid_t user_;
  std::string file_;
  std::vector<Step> chain_;
  int links_ = 0;
};

struct stat Walk::look(int fd, int openError) {
  if (fd < 0) fail(openError);
  struct stat status {};
  if (os_.fstat(fd, &status) < 0) {
    const int error = errno;
    os_.close(fd);
    fail(error);
  }
  return status;
}

void Walk::push(int fd, std::string path, int openError) {
  const struct stat status = look(fd, openError);
  if (!S_ISDIR(status.st_mode)) {
    os_.close(fd);
    fail(ENOTDIR);
  }
  chain_.push_back({{fd, std::move(path)}, status});
}

// The working directory's own directories, up to /, through "..": those of the directory itself,
// whatever name it goes by now.
void Walk::fromWorkingDirectory() {
  int fd = os_.open(".", O_PATH | O_DIRECTORY, 0);
  push(fd, ".", errno);
  std::string up = "..";
  for (;;) {
    fd = os_.openAt(chain_.back().at, "..", O_PATH | O_DIRECTORY, 0);
    const struct stat status = look(fd, errno);
    if (sameFile(status, chain_.back().status)) {
      os_.close(fd);
      break;
    }
    chain_.push_back({{fd, up}, status});
    up += "/..";
  }
  std::reverse(chain_.begin(), chain_.end());
}

void Walk::enter(const std::string& part, std::vector<std::string>& rest) {
  if (part == ".") return;
  if (part == "..") {
    // As the system has it, the parent of / is / itself.
    if (chain_.size() > 1) pop();
    return;
  }
  const DirectoryAt& here = chain_.back().at;
  std::string path = here.pathOf(part);
  const int fd = os_.openAt(here, part, O_PATH | O_NOFOLLOW, 0);
  const struct stat status = look(fd, errno);
  if (S_ISDIR(status.st_mode)) {
    chain_.push_back({{fd, std::move(path)}, status});
    return;
  }
  if (!S_ISLNK(status.st_mode)) {
    os_.close(fd);
    fail(ENOTDIR);
  }
  follow(fd, path, status, rest);
}

// A link on the way, read through the descriptor of the link that was looked at.
void Walk::follow(int fd, const std::string& path, const struct stat& link,
                  std::vector<std::string>& rest) {
  if (link.st_uid != user_ && link.st_uid != 0) {
    os_.close(fd);
    refuse(file_, "a link of another user on the path: " + path);
  }
  if (++links_ > kMaxLinks) {
    os_.close(fd);
    fail(ELOOP);
  }
  std::string target;
  const ssize_t read = os_.readlinkAt({fd, path}, "", &target);
  const int error = errno;
  os_.close(fd);
  if (read < 0) fail(error);
  if (!target.empty() && target.front() == '/') {
    while (chain_.size() > 1) pop();
  }
  pushParts(rest, target);
}

CheckedDirectory Walk::to(const std::string& directory) {
  if (!directory.empty() && directory.front() == '/') {
    const int fd = os_.open("/", O_PATH | O_DIRECTORY, 0);
    push(fd, "/", errno);
  } else {
    fromWorkingDirectory();
  }
  std::vector<std::string> rest;
  pushParts(rest, directory);
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    enter(part, rest);
  }
  const Step last = chain_.back();
  chain_.pop_back();
  const bool belowSafe = std::all_of(chain_.begin(), chain_.end(), [&](const Step& step) {
    return safeOnTheWay(step.status, user_);
  });
  return CheckedDirectory(os_, {last.at.fd, directory}, last.status,
                          belowSafe && privateTo(last.status, user_));
}

std::string refusalIn(const CheckedDirectory& directory, const std::string& name,
                      const struct stat& entry, uid_t user, Purpose purpose) {
  return refusalOf(name, entry, directory.status().st_uid, directory.isPrivate(), user, purpose);
}

// The target of the link at the file's name, read through a descriptor of that link; nothing
// when the name no longer holds the link that was judged (it is looked at again).
std::optional<std::string> readLink(Os& os, const ResolvedFile& link) {
  const int fd = os.openAt(link.directory.at(), link.name, O_PATH | O_NOFOLLOW, 0);
  if (fd < 0) failFile("open", link.path, errno);
  struct stat status {};
  std::optional<std::string> target;
  int error = 0;
  if (os.fstat(fd, &status) < 0) {
    error = errno;
  } else if (S_ISLNK(status.st_mode) && sameFile(status, link.status)) {
    target.emplace();
    if (os.readlinkAt({fd, link.path}, "", &*target) < 0) error = errno;
  }
  os.close(fd);
  if (error != 0) failFile("open", link.path, error);
  return target;
}

}  // namespace

bool safeOnTheWay(const struct stat& directory, uid_t user) {
  const bool trustedOwner = directory.st_uid == user || directory.st_uid == 0;
  return (trustedOwner && (directory.st_mode & kOthersWrite) == 0) ||
         (directory.st_mode & S_ISVTX) != 0;
}

bool privateTo(const struct stat& directory, uid_t user) {
  return directory.st_uid == user && (directory.st_mode & kOthersWrite) == 0;
}

std::string refusalOf(const std::string& name, const struct stat& entry, uid_t directoryOwner,
                      bool privateDirectory, uid_t user, Purpose purpose) {
  if (privateDirectory) return "";
  const bool link = S_ISLNK(entry.st_mode);
  if (!link && purpose == Purpose::kReading) return "";
  const bool owned = entry.st_uid == user || (entry.st_uid == 0 && directoryOwner == 0);
  if (!owned && user == 0 && directoryOwner != 0) {
    return name + " belongs to user " + std::to_string(entry.st_uid) +
           ": run the program as that user";
  }
  if (!owned) return name + " belongs to another user";
  if (!link && entry.st_nlink > 1) return name + " has other links";
  return "";
}

CheckedDirectory::CheckedDirectory(CheckedDirectory&& other) noexcept
    : os_(other.os_),
      at_(std::exchange(other.at_, {-1, ""})),
      status_(other.status_),
      private_(other.private_) {}

CheckedDirectory& CheckedDirectory::operator=(CheckedDirectory&& other) noexcept {
  if (this != &other) {
    if (at_.fd >= 0) os_->close(at_.fd);
    os_ = other.os_;
    at_ = std::exchange(other.at_, {-1, ""});
    status_ = other.status_;
    private_ = other.private_;
  }
  return *this;
}

CheckedDirectory::~CheckedDirectory() {
  if (at_.fd >= 0) os_->close(at_.fd);
}

CheckedDirectory walkDirectory(Os& os, const std::string& directory, const std::string& file) {
  return Walk(os, file).to(directory);
}

ResolvedFile resolveTrusted(Os& os, const std::string& name, Purpose purpose) {
  const uid_t user = os.effectiveUser();
  std::string current = name;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    ResolvedFile file{walkDirectory(os, directoryOf(current), current), baseName(current), current,
                      purpose};
    if (os.lstatAt(file.directory.at(), file.name, &file.status) < 0) {
      if (errno != ENOENT) failFile("open", current, errno);
      file.status = {};
      return file;
    }
    const std::string why = refusalIn(file.directory, file.name, file.status, user, purpose);
    if (!why.empty()) refuse(current, why);
    if (!S_ISLNK(file.status.st_mode)) {
      file.exists = true;
      return file;
    }
    if (const std::optional<std::string> target = readLink(os, file)) {
      current = linkTarget(current, *target);
    }
  }
  failFile("open", name, ELOOP);
}

int openResolved(Os& os, const ResolvedFile& file, int flags, mode_t mode) {
  // Something that is not a regular file is never opened: a FIFO could block, a device act.
  if (file.exists && !S_ISREG(file.status.st_mode)) {
    failFile("open", file.path, S_ISDIR(file.status.st_mode) ? EISDIR : EINVAL);
  }
  const int create = file.exists ? 0 : (flags & O_CREAT) | ((flags & O_CREAT) != 0 ? O_EXCL : 0);
  const int fd =
      os.openAt(file.directory.at(), file.name,
                (flags & ~(O_CREAT | O_EXCL)) | create | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) failFile("open", file.path, errno);
  struct stat opened {};
  int error = 0;
  std::string why;
  if (os.fstat(fd, &opened) < 0) {
    error = errno;
  } else if (S_ISDIR(opened.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(opened.st_mode)) {
    error = EINVAL;
  } else if (file.exists && !sameFile(opened, file.status)) {
    // Another file took the name between the look and the open.
    error = EAGAIN;
  } else if (file.exists) {
    // Judged again as it is now that it is open (a link made to it meanwhile counts).
    why = refusalIn(file.directory, file.name, opened, os.effectiveUser(), file.purpose);
  }
  if (error == 0 && why.empty()) return fd;
  os.close(fd);
  // A file this open created is not left behind by its failure.
  if (create != 0) os.unlinkAt(file.directory.at(), file.name);
  if (!why.empty()) refuse(file.path, why);
  failFile("open", file.path, error);
}

int openTrusted(Os& os, const std::string& name, Purpose purpose, int flags, mode_t mode,
                std::optional<ResolvedFile>* created) {
  for (int attempt = 1;; ++attempt) {
    ResolvedFile file = resolveTrusted(os, name, purpose);
    if (!file.exists && (flags & O_CREAT) == 0) failFile("open", file.path, ENOENT);
    try {
      const int fd = openResolved(os, file, flags, mode);
      if (created != nullptr) {
        created->reset();
        if (!file.exists) created->emplace(std::move(file));
      }
      return fd;
    } catch (const DeviceError& error) {
      // A name that changed between the look and the open is looked at again.
      const bool changed = error.systemError == EAGAIN || error.systemError == EEXIST ||
                           error.systemError == ELOOP ||
                           (error.systemError == ENOENT && file.exists);
      if (!changed || attempt == kMaxOpenTries) throw;
    }
  }
}

void removeTrusted(Os& os, const CheckedDirectory& directory, const std::string& name) {
  const std::string path = directory.at().pathOf(name);
  struct stat status {};
  if (os.lstatAt(directory.at(), name, &status) < 0) {
    if (errno == ENOENT) return;
    failFile("delete", path, errno);
  }
  const std::string why = refusalIn(directory, name, status, os.effectiveUser(), Purpose::kWriting);
  if (!why.empty()) refuse(path, why);
  if (os.unlinkAt(directory.at(), name) < 0 && errno != ENOENT) failFile("delete", path, errno);
}

}  // namespace talveron
