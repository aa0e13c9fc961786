// The one recovery from device and disk errors. A step is one open, read, write, close or delete;
// when it fails, the failure handler is told (the program shows the message and reads the user's
// reply) and the step runs again, for as long as it keeps failing. The handler gives up by
// throwing: OperationAbandoned to go back, or the program's end.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "io/device_error.h"
#include "io/file_lock.h"

namespace talveron {

// Thrown when the user chooses to go back to the menu instead of trying a step again; the
// operation is given up and leaves every file as it was.
struct OperationAbandoned {};

// Told of each failed step; the file layer owns this interface and the program implements it.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Returns once the step may be tried again: with a file name to use instead (a reply to a
  // NEW FILE NAME message), or with nothing for the same one. Throws to give up.
  // `atStake` says what giving up would lose ("" when nothing: the files stay as they were).
  virtual std::optional<std::string> meet(const DeviceError& error, std::string_view atStake) = 0;
};

class Recovery {
 public:
  explicit Recovery(FailureHandler& handler) : handler_(handler) {}

  // Meets one failure through the handler.
  std::optional<std::string> recover(const DeviceError& error) {
    return handler_.meet(error, atStake_);
  }

  // While one lives, giving up at a failure would lose what it names (cards typed in this run),
  // so the user is asked first.
  class Stake {
   public:
    Stake(Recovery& recovery, std::string what) : recovery_(recovery) {
      recovery_.atStake_ = std::move(what);
    }
    Stake(const Stake&) = delete;
    Stake& operator=(const Stake&) = delete;
    ~Stake() { recovery_.atStake_.clear(); }

   private:
    Recovery& recovery_;
  };

  // Runs a step until it succeeds.
  template <class Step>
  auto run(Step&& step) -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const DeviceError& error) {
        recover(error);
      }
    }
  }

  // Runs a step on a named file until it succeeds. A new name typed at a NEW FILE NAME message
  // stands for the file for the rest of the menu choice, so every later step on it (a deletion
  // pass rewriting the file it read) uses the same file.
  template <class Step>
  auto runOnFile(const std::string& file, Step&& step) -> decltype(step(file)) {
    for (;;) {
      try {
        return step(nameFor(file));
      } catch (const DeviceError& error) {
        meetOnFile(file, error);
      }
    }
  }

  // Meets a failure of a step on a named file, remembering a new name typed for it.
  void meetOnFile(const std::string& file, const DeviceError& error);

  // The name a file goes by in this menu choice.
  std::string nameFor(const std::string& file) const;

  // The locks this menu choice holds on the files it writes.
  FileLocks& locks() { return locks_; }

  // Forgets the names typed and lets go of the locks: called when a menu choice ends.
  void endOfChoice();

 private:
  FailureHandler& handler_;
  std::string atStake_;
  std::map<std::string, std::string> renamed_;
  FileLocks locks_;
};

}  // namespace talveron
