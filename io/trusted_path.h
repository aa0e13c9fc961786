// The trust rule for the whole path. A name the program did not create is treated as another user
// may have planted it, in the data directory and in every directory above it, whatever the
// kernel's own protections (protected_symlinks, protected_regular, protected_fifos,
// protected_hardlinks) are set to.
//
// A path is walked from / by descriptor: each part is opened (O_PATH|O_NOFOLLOW) in the directory
// before it and looked at through that descriptor (fstat), so a directory swapped for another, or
// for a link, after the look is never the one acted in. O_PATH asks for no more than the system's
// own walk does (a directory that may only be searched is walked too); a link met is read through
// its own descriptor, and the walk goes on from where it leads. A relative path is walked from
// the working directory, whose directories up to / are looked at first (through "..").
// - A directory on the way is safe when it belongs to the user or to root and no one else (group
//   or others) may write it, or when it is sticky (as /tmp).
// - A symbolic link on the way is followed only when it belongs to the user or to root; a link of
//   anyone else refuses the whole path.
// - The data directory (the one the file is in) is private when it belongs to the user, no one
//   else may write it and every directory above it is safe: there links and files are the user's
//   own arrangement. Anywhere else it is shared, and a symbolic link or an existing file there is
//   used only when it belongs to the user (or to root where the directory is root's) and, for any
//   write, has a single link. Root in another user's directory is thus refused that user's links
//   and files, and told to run the program as that user. A link at the file's name leads to
//   another name, judged by the same rule in its own directory.
// A refusal is DISK WRITE PROTECTED, with the reason as its hint.
//
// After the walk every call on the file acts through the directory's descriptor (openat,
// fstatat, renameat, unlinkat, the listing), never through its path again: checking that the
// path still names the checked directory before and after a call by path would leave a window
// between the check and the call, and a rename or a removal made in the wrong directory cannot be
// taken back. A link at the file's name is read through a descriptor of that very link, so the
// target followed is that of the link that was judged. The calls carry the directory as the
// program names it joined to the file's name, so the tests' faulty seam and the sealed file's
// seam in memory know each file by the same name as a path would give. The directory lock
// (io/directory_lock.h) is taken on the directory its own walk checked. Only the flush of a
// directory after a rename or a removal still opens it by its path (O_DIRECTORY: it never blocks),
// as flushing another directory changes no file. Opens never block and take only regular files,
// so a FIFO or a device planted under a file's name is refused instead of hanging the program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "io/os.h"

namespace talveron {

enum class Purpose {
  kReading,  // links are checked; the file itself may be anyone's
  kWriting,  // links and the existing file are checked
};

// The rule on one directory, for the walk and its tests. `directory` is its status.
bool safeOnTheWay(const struct stat& directory, uid_t user);
// Whether it is private to the user, the directories above it left aside.
bool privateTo(const struct stat& directory, uid_t user);

// What the rule says of `entry` (its lstat), named `name`, in a directory that belongs to
// `directoryOwner` and is private or shared: "" when it may be used (a link followed, a file
// opened for `purpose`), otherwise why not, which is the refusal's hint.
std::string refusalOf(const std::string& name, const struct stat& entry, uid_t directoryOwner,
                      bool privateDirectory, uid_t user, Purpose purpose);

// A directory the rule walked to, held open by descriptor (O_PATH) until it is dropped.
class CheckedDirectory {
 public:
  CheckedDirectory(Os& os, DirectoryAt at, const struct stat& status, bool isPrivate)
      : os_(&os), at_(std::move(at)), status_(status), private_(isPrivate) {}
  CheckedDirectory(CheckedDirectory&& other) noexcept;
  CheckedDirectory& operator=(CheckedDirectory&& other) noexcept;
  ~CheckedDirectory();

  // The descriptor, and the directory's name as the program gave it.
  const DirectoryAt& at() const { return at_; }
  const struct stat& status() const { return status_; }
  bool isPrivate() const { return private_; }

 private:
  Os* os_;
  DirectoryAt at_;
  struct stat status_;
  bool private_;
};

// Walks to `directory` under the rule. Throws the device error of a failed step, naming `file`,
// and DISK WRITE PROTECTED, with the hint naming the link, for a link of another user on the way.
CheckedDirectory walkDirectory(Os& os, const std::string& directory, const std::string& file);

// The file a name ends at once the symbolic links the rule lets the program follow are followed.
struct ResolvedFile {
  CheckedDirectory directory;  // the directory it is in
  std::string name;            // its own name there
  std::string path;            // the whole name, for messages: the links' targets joined in
  Purpose purpose;
  bool exists = false;
  struct stat status {};  // the file's own status (not a link's) when it exists
};

// Follows the links at `name` under the rule. Throws the device error of a failed look at a link
// or a directory (a link is never taken for a plain file), and DISK WRITE PROTECTED, with the
// reason as its hint, for a name the rule refuses.
ResolvedFile resolveTrusted(Os& os, const std::string& name, Purpose purpose);

// Opens the file that `resolveTrusted` gave, in its directory: never through a link swapped in
// since (O_NOFOLLOW), never blocking (O_NONBLOCK), only a regular file, only the same file that
// was looked at, and under the rule again as it is once open. A file that did not exist is
// created exclusively with `mode`, so nothing planted meanwhile is taken. Returns the descriptor
// or throws the device error.
int openResolved(Os& os, const ResolvedFile& file, int flags, mode_t mode);

// resolveTrusted, then openResolved: the one way the program opens its files. With O_CREAT in
// `flags` a missing file is created (exclusively, with `mode`), and `created`, when given, gets
// the file this open created (nothing when it opened one that was there).
int openTrusted(Os& os, const std::string& name, Purpose purpose, int flags, mode_t mode = 0,
                std::optional<ResolvedFile>* created = nullptr);

// Removes the name itself (never what a link there names) in a directory walked under the rule; a
// name the rule would not let the program write is refused, a missing one is no failure. Throws
// the device error.
void removeTrusted(Os& os, const CheckedDirectory& directory, const std::string& name);

}  // namespace talveron
