// A whole-file rewrite: the new file is written beside the old one under a temporary name of its
// own, flushed to disk and renamed over it, so afterwards there is the old file or the new one,
// never a torn one. A rewrite is a function of the files it reads and of answers already given,
// so any failure of creating, writing, flushing or renaming the new file is met by starting it
// again from the beginning into a fresh temporary file (a repeated flush can report success for
// data the system has already lost). Once the new file is renamed into place the operation is
// done, whatever happens to the directory flush after it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

  // One attempt. start() and commit() throw the device error of a failure; the writes between
  // them never do: a failed write is kept, nothing more is written, and commit() throws it. So a
  // write that fails is met at the same point, once all of the new file has been produced,
  // whether it failed as the write buffer filled (a large file) or only as commit() wrote it
  // out (a small one).
  // Locks the directory, checks that the file may be written, clears away the temporary files
  // that the user's killed runs left there ("<file>.new-<process>-<attempt>" of this file and of
  // MDX.DAT, MDX.ENC and MDX.AGE: regular files of the user's own, nothing else) and creates this
  // attempt's own temporary file (0600, exclusively).
  void start();
  void write(std::string_view bytes);
  // Writes `bytes` over bytes already written from `offset` on: a part whose content is known
  // only once what follows it has been written (room for it was written first).
  void writeAt(off_t offset, std::string_view bytes);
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
  void flush();
  void keepOwnerAndMode();
  // Copies bytes that fit into the buffer after what it holds.
  void keep(std::string_view bytes);
  // Writes all of `bytes` at `offset`, unless a write of this attempt has failed; a failure is
  // kept for commit().
  void pwriteAll(std::string_view bytes, off_t offset);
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
  LockedBlock buffer_;  // what is written before it goes out: card numbers, locked and wiped
  size_t buffered_ = 0;
  unsigned attempts_ = 0;
  std::optional<DeviceError> failedWrite_;  // the first write of this attempt that failed
  bool committed_ = false;
};

// Whether `name` is that of a rewrite's temporary file of `file`:
// "<file>.new-<process>-<attempt>".
bool isTemporaryOf(std::string_view name, std::string_view file);

// The failure of a step, or nothing when it went through.
template <class Step>
std::optional<DeviceError> attemptStep(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const DeviceError& error) {
    return error;
  }
}

// Takes a rewrite to its end. `failure` is that of the attempt already made, if it failed; it is
// met by the recovery, then `produce(rewrite)` writes the whole new file again, as often as
// needed. `produce` returns false to keep the old file (the result is then false).
template <class Produce>
bool completeRewrite(MenuChoice& choice, Rewrite& rewrite, std::optional<DeviceError> failure,
                     Produce&& produce) {
  for (;;) {
    if (!failure) failure = attemptStep([&] { rewrite.commit(); });
    if (!failure) break;
    choice.run(rewrite.file(), [&](const std::string&) { rewrite.abandon(); });
    choice.meetOnFile(rewrite.file(), *failure);
    bool keep = true;
    failure = attemptStep([&] {
      rewrite.start();
      keep = produce(rewrite);
    });
    if (!failure && !keep) {
      choice.run(rewrite.file(), [&](const std::string&) { rewrite.abandon(); });
      return false;
    }
  }
  rewrite.syncDirectory();
  return true;
}

// A rewrite whose failures are met later: while the user is still being asked about the cards of
// a pass, a failure to start or write the new file is kept, not shown, and nothing more is
// written; once the pass is over, `complete` meets the failure through the recovery and writes
// the whole new file again with `produce`, as a rewrite after any failure does.
class DeferredRewrite {
 public:
  DeferredRewrite(MenuChoice& choice, std::string file)
      : choice_(choice), rewrite_(choice, std::move(file)) {
    failure_ = attemptStep([&] { rewrite_.start(); });
  }

  void write(std::string_view bytes) {
    if (!failure_) failure_ = attemptStep([&] { rewrite_.write(bytes); });
  }

  // Puts the new file in place; `produce(rewrite)` writes it whole again after a failure.
  template <class Produce>
  bool complete(Produce&& produce) {
    return completeRewrite(choice_, rewrite_, std::exchange(failure_, std::nullopt), produce);
  }

 private:
  MenuChoice& choice_;
  Rewrite rewrite_;
  std::optional<DeviceError> failure_;
};

// A whole rewrite of `file`, its content written by `produce(rewrite)`, which may run more than
// once and returns false to keep the old file.
template <class Produce>
bool rewriteFile(MenuChoice& choice, const std::string& file, Produce&& produce) {
  Rewrite rewrite(choice, file);
  bool keep = true;
  std::optional<DeviceError> failure = attemptStep([&] {
    rewrite.start();
    keep = produce(rewrite);
  });
  if (!failure && !keep) {
    choice.run(rewrite.file(), [&](const std::string&) { rewrite.abandon(); });
    return false;
  }
  return completeRewrite(choice, rewrite, std::move(failure), produce);
}

}  // namespace talveron
