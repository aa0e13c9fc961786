// A whole-file rewrite: the new file is written beside the old one under a temporary name of its
// own, flushed to disk and renamed over it, so afterwards there is the old file or the new one,
// never a torn one. A rewrite is a function of the files it reads and of answers already given,
// so the whole attempt (creating, writing, flushing and renaming the new file) is one step under
// the recovery: any failure of it is met, and the step starts again from the beginning into a
// fresh temporary file (a repeated flush can report success for data the system has already
// lost). Once the new file is renamed into place the operation is done, whatever happens to the
// directory flush after it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "io/locked_block.h"
#include "io/menu_choice.h"
#include "io/trusted_path.h"
#include "recovery/device_error.h"

namespace talveron {

class Rewrite {
 public:
  // `file` is the name the menu choice knows the file by; a name typed for it at a NEW FILE NAME
  // message, and any symbolic link the rules let the program follow, are followed when each
  // attempt starts.
  Rewrite(MenuChoice& choice, std::string file);
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;
  // A rewrite never committed leaves the old file and, as far as the system lets it, no
  // temporary file (one left behind is cleared away by the next rewrite in its directory).
  ~Rewrite();

  // Takes the rewrite to its end as one step under the recovery, and flushes the directory once
  // the new file is in place. An attempt already started (and written) is committed; after any
  // failure, and when none was started, an attempt starts afresh and `produce(rewrite)` writes
  // the whole new file, as often as needed. The temporary file of an attempt that failed goes
  // before the failure is met (what cannot be removed then, the next attempt clears away as it
  // starts). `produce` returns false to keep the old file; the result is then false.
  template <class Produce>
  bool complete(Produce&& produce);

  // One attempt, call by call. start() and commit() throw the device error of a failure; the
  // writes between them never do: a failed write is kept, nothing more is written, and commit()
  // throws it. So a write that fails is met at the same point, once all of the new file has been
  // produced, whether it failed as the write buffer filled (a large file) or only as commit()
  // wrote it out (a small one).
  //
  // start() locks the directory, checks that the file may be written, clears away the temporary
  // files that the user's killed runs left there ("<file>.new-<process>-<attempt>" of this file and
  // of MDX.DAT, MDX.ENC and MDX.AGE: regular files of the user's own, nothing else) and creates
  // this attempt's own temporary file (0600, exclusively).
  void start();
  // Starts an attempt whose failure to start is kept as a failed write is, for commit(): for a
  // rewrite written while the user is still being asked (a deletion pass, which goes on asking
  // about the cards while the new file cannot be written, and meets the failure after the pass).
  void startDeferred();
  void write(std::string_view bytes);
  // Writes `bytes` over bytes already written from `offset` on: a part whose content is known
  // only once what follows it has been written (room for it was written first).
  void writeAt(off_t offset, std::string_view bytes);
  // Reserves room on the disk for a new file of `size` bytes, so that writing it later only
  // copies the bytes (and a disk without that room is found at once). A file system that cannot
  // reserve goes without; a failure is kept as a failed write is.
  void reserve(off_t size);
  // Hands what the new file holds so far to `sink`, block by block, read back from the file
  // through the file layer (what is buffered is written out first): a check of the file before
  // it is put in place. Each read is a step under the recovery; a write that failed before it
  // throws here.
  void readBack(const std::function<void(std::string_view)>& sink);
  // Throws the failure of a write, if one failed; otherwise writes out and flushes the new file,
  // gives it the old file's owner, group and permission bits where the user may set them
  // (skipped where the file system has none, for a file of the user's own), and renames it into
  // place.
  void commit();
  // Closes and removes the temporary file of this attempt; a failing removal throws.
  void abandon();
  // Makes the rename durable. A failure is met by the recovery and tried again in place; going
  // back there goes on as after success, for the new file is already in place.
  void syncDirectory();

  const std::string& file() const { return file_; }
  bool committed() const { return committed_; }

 private:
  // start(), under the name the file goes by now.
  void startAs(const std::string& name);
  // Whether an attempt is under way: started, and neither committed nor abandoned.
  bool underWay() const { return fd_ >= 0 || failure_.has_value(); }
  void flush();
  // Sends what was written since the last time on to the disk, once there is enough of it.
  void writeOut();
  void keepOwnerAndMode();
  // Copies bytes that fit into the buffer after what it holds.
  void keep(std::string_view bytes);
  // Writes all of `bytes` at `offset`, unless this attempt has failed; a failure is kept for
  // commit().
  void pwriteAll(std::string_view bytes, off_t offset);
  // Closes and removes this attempt's temporary file, as far as the system lets it.
  void dropTemporary() noexcept;

  MenuChoice& choice_;
  Os& os_;
  std::string file_;                   // as the menu choice names it
  std::string target_;                 // the file that is replaced: the name, links followed
  std::optional<ResolvedFile> place_;  // that file in its directory, held open: every call of the
                                       // attempt on the temporary and the file is made there
  bool replacesFile_ = false;
  struct stat old_ {};    // the file replaced, when there is one
  std::string temp_;      // this attempt's temporary file, by its name in that directory
  std::string tempPath_;  // and as a path, for messages
  int fd_ = -1;
  off_t offset_ = 0;
  off_t writtenOut_ = 0;  // how far the bytes were sent on to the disk
  LockedBlock buffer_;    // what is written before it goes out: card numbers, locked and wiped
  size_t buffered_ = 0;
  unsigned attempts_ = 0;
  std::optional<DeviceError> failure_;  // this attempt's, kept for commit(): the first write
                                        // that failed, or a deferred start
  bool committed_ = false;
};

template <class Produce>
bool Rewrite::complete(Produce&& produce) {
  const bool replaced = choice_.run(file_, [&](const std::string& name) {
    try {
      if (!underWay()) {
        startAs(name);
        if (!produce(*this)) {
          abandon();
          return false;
        }
      }
      commit();
      return true;
    } catch (const DeviceError&) {
      dropTemporary();
      throw;
    }
  });
  if (replaced) syncDirectory();
  return replaced;
}

// Whether `name` is that of a temporary file of `file`: "<file>.new-<process>-<attempt>".
bool isTemporaryOf(std::string_view name, std::string_view file);

// Creates a temporary file of `file` in `directory`, under the first such name not taken, the
// attempt counted on from `counter`: exclusively, never through a link, readable by the user
// alone (0600), opened with `access` (O_WRONLY or O_RDWR). The descriptor, or -1 with errno set;
// `name` gets the name tried last.
int createTemporaryOf(Os& os, const DirectoryAt& directory, std::string_view file, int access,
                      unsigned& counter, std::string& name);

// A whole rewrite of `file`, its content written by `produce(rewrite)`, which may run more than
// once and returns false to keep the old file (Rewrite::complete).
template <class Produce>
bool rewriteFile(MenuChoice& choice, const std::string& file, Produce&& produce) {
  Rewrite rewrite(choice, file);
  return rewrite.complete(std::forward<Produce>(produce));
}

}  // namespace talveron
