// Advisory locks between two TALVERON programs on one data file. A menu choice that writes a data
// file holds the lock from its first open until it returns to the menu; a second program finds
// it taken and says so instead of writing a file that is about to change. The locks follow the
// file, not its name: a file that was replaced while it was being locked is locked again, and a
// new file takes the lock before it is renamed into place.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "io/os.h"

namespace talveron {

class FileLocks {
 public:
  FileLocks() = default;
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;
  ~FileLocks() { releaseAll(); }

  // Locks the file at `path`, as one step: throws the device error of a failed open, or code
  // kFileInUse when another program holds it. A missing file is created empty when `create` is
  // set and is otherwise left unlocked (there is nothing to protect yet).
  void lock(Os& os, const std::string& path, bool create);

  // Locks a new file through its descriptor before it takes a data file's place; the descriptor
  // is kept until the locks are released.
  void adopt(Os& os, int fd);

  void releaseAll();

 private:
  struct Held {
    Os* os;
    int fd;
    dev_t device;
    ino_t inode;
  };
  bool holds(dev_t device, ino_t inode) const;

  std::vector<Held> held_;
};

}  // namespace talveron
