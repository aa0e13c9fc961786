// A whole-file rewrite: the new file is written beside the old one under a fixed temporary name,
// flushed to disk and renamed over it, so afterwards there is the old file or the new one, never
// a torn one. A rewrite is a function of the files it reads and of answers already given, so any
// failure of creating, writing, flushing or renaming the new file is met by starting it again
// from the beginning into a fresh temporary file (a repeated flush can report success for data
// the system has already lost).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "io/device_error.h"
#include "io/os.h"
#include "io/recovery.h"

namespace talveron {

class Rewrite {
 public:
  // `file` is the name the menu choice knows the file by; a name typed for it at a NEW FILE NAME
  // message, and any symbolic link, are followed when each attempt starts.
  Rewrite(Os& os, Recovery& recovery, std::string file);
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;
  // A rewrite never committed leaves the old file and no temporary file.
  ~Rewrite() { abandon(); }

  // One attempt. Each step throws the device error of its failure.
  // Checks that the file may be written, creates the temporary file (removing one a killed run
  // left) with the old file's owner, group and mode, or 0600 for a new file.
  void start();
  void write(std::string_view bytes);
  // Writes out, flushes, locks the new file for this menu choice and renames it into place.
  void commit();
  // Closes and removes the temporary file of this attempt.
  void abandon();
  // Makes the rename durable; a failure is a step of its own, tried again in place.
  void syncDirectory();

  const std::string& file() const { return file_; }

 private:
  void flush();

  Os& os_;
  Recovery& recovery_;
  std::string file_;    // as the menu choice names it
  std::string target_;  // the file that is replaced: the name, links followed
  std::string temp_;
  int fd_ = -1;
  off_t offset_ = 0;
  std::string buffer_;
};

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
bool completeRewrite(Recovery& recovery, Rewrite& rewrite, std::optional<DeviceError> failure,
                     Produce&& produce) {
  for (;;) {
    if (!failure) failure = attemptStep([&] { rewrite.commit(); });
    if (!failure) break;
    rewrite.abandon();
    recovery.meetOnFile(rewrite.file(), *failure);
    bool keep = true;
    failure = attemptStep([&] {
      rewrite.start();
      keep = produce(rewrite);
    });
    if (!failure && !keep) {
      rewrite.abandon();
      return false;
    }
  }
  rewrite.syncDirectory();
  return true;
}

// A whole rewrite of `file`, its content written by `produce(rewrite)`, which may run more than
// once and returns false to keep the old file.
template <class Produce>
bool rewriteFile(Os& os, Recovery& recovery, const std::string& file, Produce&& produce) {
  Rewrite rewrite(os, recovery, file);
  bool keep = true;
  std::optional<DeviceError> failure = attemptStep([&] {
    rewrite.start();
    keep = produce(rewrite);
  });
  if (!failure && !keep) return false;
  return completeRewrite(recovery, rewrite, std::move(failure), produce);
}

}  // namespace talveron
