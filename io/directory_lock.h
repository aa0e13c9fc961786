// Advisory locks between two TALVERON programs on one data path. A menu choice that writes a data
// file (or deletes one) locks the directory the file is in, from its first open until it returns
// to the menu, so the lock covers MDX.DAT, MDX.ENC and MDX.AGE whether or not they exist yet and
// leaves no name of its own beside them. A second program finds the directory locked and says so
// instead of reading or writing a file that is about to change. The lock is an flock on the
// directory, which any program that may read the directory can take as well: it keeps two
// TALVERONs apart, never another user out, and what holds it may be any program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "io/os.h"

namespace talveron {

class DirectoryLocks {
 public:
  explicit DirectoryLocks(Os& os) : os_(os) {}
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;
  ~DirectoryLocks() { releaseAll(); }

  // Locks the directory `file` is in, walked under the trust rule (io/trusted_path.h), as one
  // step: throws the device error of a failed open, or code kFileInUse (naming `file`) when
  // another program holds it. A directory already held is held once.
  void lockFor(const std::string& file);
  void releaseAll();

 private:
  struct Held {
    int fd;
    dev_t device;
    ino_t inode;
  };

  Os& os_;
  std::vector<Held> held_;
};

}  // namespace talveron
