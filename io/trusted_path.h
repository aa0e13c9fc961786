// Names the program did not create are treated as another user may have planted them. In a
// directory that others may write (group or others have write permission), a symbolic link is
// followed, and an existing file written, appended to, replaced or deleted, only when it belongs
// to the user running the program or to the directory's owner; anywhere else links and files are
// the user's own arrangement. Opens never block and take only regular files, so a FIFO or a device
// planted under a file's name is refused instead of hanging the program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "io/os.h"

namespace talveron {

// Whether a name whose owner is `entryOwner`, in a directory of `directoryMode` that belongs to
// `directoryOwner`, may be trusted by the user `user`.
inline bool othersMayWrite(mode_t directoryMode) {
  return (directoryMode & (S_IWGRP | S_IWOTH)) != 0;
}
inline bool mayTrust(mode_t directoryMode, uid_t directoryOwner, uid_t entryOwner, uid_t user) {
  return !othersMayWrite(directoryMode) || entryOwner == user || entryOwner == directoryOwner;
}

enum class Purpose {
  kReading,  // links are checked; the file itself may be anyone's
  kWriting,  // links and the existing file are checked
};

// The file a name ends at once the symbolic links on its last part are followed.
struct ResolvedFile {
  std::string path;
  bool exists = false;
  struct stat status {};  // the file's own status (not a link's) when it exists
};

// Follows the links at `name` under the rule above. Throws the device error of a failed look at
// a link or a directory (a link is never taken for a plain file), and DISK WRITE PROTECTED, with
// the reason that the name belongs to another user, for a name the rule refuses.
ResolvedFile resolveTrusted(Os& os, const std::string& name, Purpose purpose);

// Opens the file that `resolveTrusted` gave: never through a link swapped in since (O_NOFOLLOW),
// never blocking (O_NONBLOCK), only a regular file, and only the same file that was looked at.
// A file that did not exist is created exclusively with `mode`, so nothing planted meanwhile is
// taken. Returns the descriptor or throws the device error.
int openResolved(Os& os, const ResolvedFile& file, int flags, mode_t mode);

// resolveTrusted, then openResolved: the one way the program opens its files. With O_CREAT in
// `flags` a missing file is created (exclusively, with `mode`), and `created`, when given, gets
// the path of the file this open created (empty when it opened one that was there).
int openTrusted(Os& os, const std::string& name, Purpose purpose, int flags, mode_t mode = 0,
                std::string* created = nullptr);

}  // namespace talveron
