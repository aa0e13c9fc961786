/*
 * Answers file calls for one data file and its temporaries from memory, and passes the others on
 * to real_. hold names the data file and its directory; after that, calls by path are sorted by
 * memoryName and calls by descriptor by openFile. A rewrite that fills a temporary and renames it
 * over the data file thus runs wholly in memory. changed compares the outcome with the state last
 * held or marked as saved, and release forgets everything.
 */
#include "seal/sealed_os.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "io/file_open.h"
#include "io/rewrite.h"

namespace talveron {
namespace {

// Fails the way a system call does, with errno set and -1 returned, so callers need not know which
// side answered.
int fail(int error) {
  errno = error;
  return -1;
}

// The access mode is a two-bit value, not a set of flags: O_RDONLY is 0 on Linux and cannot be
// tested with a plain bit test.
bool mayRead(int flags) {
  return (flags & O_ACCMODE) != O_WRONLY;
}
bool mayWrite(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

// Without `bytes` the data file does not exist in memory: opening it fails with ENOENT until it is
// created, whatever the disk holds.
void SealedOs::hold(const std::string& dataFile, std::optional<SecretBytes> bytes) {
  release();
  directory_ = normalDirectory(directoryOf(dataFile));
  dataName_ = baseName(dataFile);
  if (bytes) {
    std::shared_ptr<MemoryFile> file = newFile();
    file->bytes = std::move(*bytes);
    files_[dataName_] = file;
    loaded_ = std::move(file);
  }
}

// Descriptors still open are forgotten too, so callers must have finished with them: a later call
// with such a number goes to real_. With dataName_ empty, memoryName claims no path.
void SealedOs::release() {
  files_.clear();
  open_.clear();
  loaded_.reset();
  loadedVersion_ = 0;
  dataName_.clear();
}

// Null when there is no data file. The pointer leads into the file in memory, so it must not be
// kept across a rename, an unlink or release.
const SecretBytes* SealedOs::data() const {
  const auto found = files_.find(dataName_);
  return found == files_.end() ? nullptr : &found->second->bytes;
}

bool SealedOs::changed() const {
  const auto found = files_.find(dataName_);
  const std::shared_ptr<MemoryFile> current = found == files_.end() ? nullptr : found->second;
  // Another object means that the file was replaced, created or removed: after a temporary is
  // renamed over the data file, the name leads to the temporary's object. Since loaded_ shares
  // ownership of the old one, its address cannot be reused by a new file. A write in place keeps
  // the object and shows in the version instead.
  if (current != loaded_) return true;
  return current != nullptr && current->version != loadedVersion_;
}

// Makes the present state the one changed compares with; a data file that is absent now counts as
// saved in that state.
void SealedOs::markSaved() {
  const auto found = files_.find(dataName_);
  loaded_ = found == files_.end() ? nullptr : found->second;
  loadedVersion_ = loaded_ ? loaded_->version : 0;
}

// Gives the key into files_ for a path that belongs in memory, or an empty string for one that
// belongs to the disk. A name is claimed whether or not such a file exists yet, so that creating
// it happens in memory as well.
std::string SealedOs::memoryName(const std::string& path) {
  if (dataName_.empty()) return {};
  std::string name = baseName(path);
  if (name != dataName_ && !isTemporaryOf(name, dataName_)) return {};
  if (normalDirectory(directoryOf(path)) != directory_) return {};
  return name;
}

// Null means that the descriptor is one of real_'s. The pointer holds until the descriptor is
// closed or everything is released.
SealedOs::OpenFile* SealedOs::openFile(int fd) {
  const auto found = open_.find(fd);
  return found == open_.end() ? nullptr : &found->second;
}

// Each file gets a number of its own, so a replaced data file can be told from its predecessor by
// its inode, as on a disk.
std::shared_ptr<SealedOs::MemoryFile> SealedOs::newFile() {
  auto file = std::make_shared<MemoryFile>();
  file->inode = nextInode_++;
  return file;
}

// A regular file of the user's own, readable by the user alone, as the trust rules and the
// rewrite expect of a card file.
void SealedOs::describe(const MemoryFile& file, struct stat* status) {
  *status = {};
  status->st_ino = file.inode;
  status->st_mode = S_IFREG | 0600;
  status->st_nlink = 1;
  status->st_uid = real_.effectiveUser();
  status->st_gid = ::getegid();
  status->st_size = static_cast<off_t>(file.bytes.size());
  status->st_blksize = 4096;
  // Counted in units of 512 bytes, rounded up: 1 byte takes one, 513 bytes take two.
  status->st_blocks = static_cast<blkcnt_t>((file.bytes.size() + 511) / 512);
}

int SealedOs::callOpenAt(const DirectoryAt& directory, const std::string& entry, int flags,
                         mode_t mode) {
  const std::string name = memoryName(directory.pathOf(entry));
  if (name.empty()) return real_.openAt(directory, entry, flags, mode);
  auto found = files_.find(name);
  // Nothing in memory is a directory, and this comes before the creation below so that such an
  // open never makes a file.
  if ((flags & O_DIRECTORY) != 0) return fail(found == files_.end() ? ENOENT : ENOTDIR);
  // An exclusive creation fails only when memory has the name; a temporary of that name on the
  // disk is not looked at.
  if (found != files_.end() && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    return fail(EEXIST);
  }
  if (found == files_.end()) {
    if ((flags & O_CREAT) == 0) return fail(ENOENT);
    found = files_.emplace(name, newFile()).first;
  }
  MemoryFile& file = *found->second;
  // Truncation needs write access; with a read-only open the flag has no effect.
  if ((flags & O_TRUNC) != 0 && mayWrite(flags)) {
    file.bytes.clear();
    ++file.version;
  }
  const int fd = nextFd_++;
  // Each open has its own flags and offset but shares the file, so a write through one descriptor
  // is seen by the others, and the file outlives its name while it is open.
  open_[fd] = OpenFile{found->second, flags, 0};
  return fd;
}

ssize_t SealedOs::callRead(int fd, void* buffer, size_t count) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.read(fd, buffer, count);
  const ssize_t n = callPread(fd, buffer, count, open->offset);
  // The offset stays where it was on an error or at the end of the file.
  if (n > 0) open->offset += n;
  return n;
}

ssize_t SealedOs::callPread(int fd, void* buffer, size_t count, off_t offset) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.pread(fd, buffer, count, offset);
  if (!mayRead(open->flags)) return fail(EBADF);
  if (offset < 0) return fail(EINVAL);
  const SecretBytes& bytes = open->file->bytes;
  const size_t at = static_cast<size_t>(offset);
  if (at >= bytes.size()) return 0;
  // Cut at the end of the file: 4 bytes asked for at offset 8 of a 10-byte file give 2.
  const size_t n = std::min(count, bytes.size() - at);
  std::memcpy(buffer, bytes.data() + at, n);
  return static_cast<ssize_t>(n);
}

// Shared by write and pwrite; it leaves open.offset to the caller. A write is never short: it
// takes `count` bytes whole or fails.
ssize_t SealedOs::writeAt(OpenFile& open, const void* buffer, size_t count, off_t offset) {
  if (!mayWrite(open.flags)) return fail(EBADF);
  if (offset < 0) return fail(EINVAL);
  MemoryFile& file = *open.file;
  const size_t at = static_cast<size_t>(offset);
  // Grows the file only where the write passes its end: 4 bytes at offset 8 of a 10-byte file make
  // it 12, while the same write at offset 2 leaves it at 10.
  if (at + count > file.bytes.size()) file.bytes.resize(at + count);
  // An empty write may come with a null buffer, which memcpy must not be given even for zero
  // bytes.
  if (count > 0) std::memcpy(file.bytes.data() + at, buffer, count);
  ++file.version;
  return static_cast<ssize_t>(count);
}

ssize_t SealedOs::callWrite(int fd, const void* buffer, size_t count) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.write(fd, buffer, count);
  // Looked up again at each write, since another descriptor may have changed the length meanwhile.
  if ((open->flags & O_APPEND) != 0) open->offset = static_cast<off_t>(open->file->bytes.size());
  const ssize_t n = writeAt(*open, buffer, count, open->offset);
  if (n > 0) open->offset += n;
  return n;
}

ssize_t SealedOs::callPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.pwrite(fd, buffer, count, offset);
  return writeAt(*open, buffer, count, offset);
}

int SealedOs::callFtruncate(int fd, off_t length) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.ftruncate(fd, length);
  if (!mayWrite(open->flags) || length < 0) return fail(EINVAL);
  open->file->bytes.resize(static_cast<size_t>(length));
  // Counted as a change even when the length stays the same; changed goes by the version, not by
  // comparing bytes.
  ++open->file->version;
  return 0;
}

int SealedOs::callFstat(int fd, struct stat* status) {
  OpenFile* open = openFile(fd);
  if (open == nullptr) return real_.fstat(fd, status);
  describe(*open->file, status);
  return 0;
}

int SealedOs::callStatAt(const DirectoryAt& directory, const std::string& entry,
                         struct stat* status, int flags) {
  const std::string name = memoryName(directory.pathOf(entry));
  // When the entry itself is asked about, a temporary unknown to memory is looked for on the disk,
  // so that one left there can be found and then removed through callUnlinkAt. A missing data file
  // gets ENOENT below instead.
  const bool onDisk = name.empty() || ((flags & AT_SYMLINK_NOFOLLOW) != 0 && leftOnDisk(name));
  if (onDisk) return real_.statAt(directory, entry, status, flags);
  const auto found = files_.find(name);
  if (found == files_.end()) return fail(ENOENT);
  describe(*found->second, status);
  return 0;
}

// Says only that memory has no such temporary; whether the disk has one is for the call to real_
// to find out.
bool SealedOs::leftOnDisk(const std::string& name) const {
  return isTemporaryOf(name, dataName_) && files_.count(name) == 0;
}

ssize_t SealedOs::callReadlinkAt(const DirectoryAt& directory, const std::string& entry,
                                 std::string* target) {
  // A link opened as itself is a descriptor of the disk (no file in memory is a link).
  const std::string name = entry.empty() ? "" : memoryName(directory.pathOf(entry));
  if (name.empty()) return real_.readlinkAt(directory, entry, target);
  // EINVAL is what readlink gives for a file that exists but is no link.
  return fail(files_.count(name) != 0 ? EINVAL : ENOENT);
}

// A file in memory keeps its mode and owner: it is the user's and the user's alone.
int SealedOs::callFchmod(int fd, mode_t mode) {
  return openFile(fd) != nullptr ? 0 : real_.fchmod(fd, mode);
}
int SealedOs::callFchown(int fd, uid_t owner, gid_t group) {
  return openFile(fd) != nullptr ? 0 : real_.fchown(fd, owner, group);
}
// No other program sees a file in memory; the lock that keeps them out is the directory's.
int SealedOs::callFlock(int fd, int operation) {
  return openFile(fd) != nullptr ? 0 : real_.flock(fd, operation);
}
// Reserving, writing out and syncing have nothing to do for bytes in memory; reporting success
// lets a rewrite go through its usual steps.
int SealedOs::callReserve(int fd, off_t length) {
  return openFile(fd) != nullptr ? 0 : real_.reserve(fd, length);
}

int SealedOs::callStartWriteOut(int fd, off_t offset, off_t length) {
  return openFile(fd) != nullptr ? 0 : real_.startWriteOut(fd, offset, length);
}

int SealedOs::callFsync(int fd) {
  return openFile(fd) != nullptr ? 0 : real_.fsync(fd);
}

int SealedOs::callClose(int fd) {
  // Only the descriptor goes; the file stays as long as its name, another descriptor or loaded_
  // holds it.
  if (open_.erase(fd) != 0) return 0;
  return real_.close(fd);
}

int SealedOs::callRenameAt(const DirectoryAt& directory, const std::string& from,
                           const std::string& to) {
  const std::string source = memoryName(directory.pathOf(from));
  const std::string target = memoryName(directory.pathOf(to));
  if (source.empty() && target.empty()) return real_.renameAt(directory, from, to);
  // Nothing moves between memory and the disk: the plain bytes never reach a file.
  if (source.empty() || target.empty()) return fail(EXDEV);
  const auto found = files_.find(source);
  if (found == files_.end()) return fail(ENOENT);
  if (source == target) return 0;
  // A share of its own keeps the file alive while its old name is erased.
  std::shared_ptr<MemoryFile> file = found->second;
  files_.erase(found);
  // Replaces a file already under the target name, as rename does; descriptors open on the old one
  // keep reading it.
  files_[target] = std::move(file);
  return 0;
}

int SealedOs::callUnlinkAt(const DirectoryAt& directory, const std::string& entry) {
  const std::string name = memoryName(directory.pathOf(entry));
  if (name.empty() || leftOnDisk(name)) return real_.unlinkAt(directory, entry);
  return files_.erase(name) != 0 ? 0 : fail(ENOENT);
}

int SealedOs::callListDirectoryAt(const DirectoryAt& directory, const std::string& listed,
                                  std::vector<std::string>* names) {
  // The disk is listed first, and its failure is the caller's even when memory has names to add.
  if (real_.listDirectoryAt(directory, listed, names) < 0) return -1;
  if (dataName_.empty() || normalDirectory(directory.pathOf(listed)) != directory_) return 0;
  for (const auto& entry : files_) {
    // A name may be both on the disk and in memory, and is listed once.
    if (std::find(names->begin(), names->end(), entry.first) == names->end()) {
      names->push_back(entry.first);
    }
  }
  return 0;
}

}  // namespace talveron
