// Bytes gathered for one later write, however many there are: in a block of locked memory while
// they fit, and past that in a temporary file beside the file they are for, so that memory stays
// bounded whatever their number and nothing reaches that file before the whole write is known.
//
// The temporary file is the user's own: created exclusively (0600, never through a link) in the
// directory of the file (of the name it goes by in the choice, walked under the trust rule of
// io/trusted_path.h), under the name of a temporary file of that file
// ("<file>.new-<process>-<n>"), and its name is removed at once, so nothing is left behind however
// the program ends and no other program finds it by its name. Its directory is the one the user
// keeps the card file in, which the running choice has locked, rather than $TMPDIR: that may be a
// directory other users share, or memory (tmpfs); on a sealed card file the system seam keeps a
// temporary file of the data file in locked memory, so nothing plain reaches the disk either way.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/locked_block.h"
#include "io/menu_choice.h"
#include "io/trusted_path.h"

namespace talveron {

class StagedBytes {
 public:
  // The bytes are for `file`; a temporary file goes beside the name it goes by.
  StagedBytes(MenuChoice& choice, std::string file);
  StagedBytes(const StagedBytes&) = delete;
  StagedBytes& operator=(const StagedBytes&) = delete;
  ~StagedBytes();

  // Keeps the bytes after those kept so far; a write of the temporary file is a step under the
  // recovery.
  void append(std::string_view bytes);
  bool empty() const { return spilled_ == 0 && used_ == 0; }

  // Hands every byte kept, in order and in pieces, to `sink`, as often as it is called. A failed
  // read of the temporary file throws its device error (the write it serves is tried again
  // whole).
  void replay(const std::function<void(std::string_view)>& sink);

  // A temporary file whose name could not be removed at once is removed once the write it
  // served is done: a failure then is one after the work is done, said and given up, and the
  // name is tried once more at the end.
  void removeLeftName();

 private:
  void spill();
  // Creates the temporary file beside `file`, the name the file goes by in the step.
  void openTemporary(const std::string& file);

  MenuChoice& choice_;
  std::string file_;
  std::unique_ptr<LockedBlock> block_;  // the bytes kept in memory, after those spilled
  size_t used_ = 0;
  int fd_ = -1;                             // the temporary file, once the block has overflowed
  std::string leftName_;                    // a name whose removal failed, removed again later
  std::string leftPath_;                    // the same with its directory, for the messages
  std::optional<CheckedDirectory> leftIn_;  // the directory it was left in
  off_t spilled_ = 0;                       // how many bytes the temporary file holds
};

}  // namespace talveron
