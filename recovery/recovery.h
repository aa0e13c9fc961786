// The one recovery from device and disk errors. A step is one piece of work on one file or device
// that can be run again from its start: an open, a read, a look, a delete, a whole append, a whole
// attempt at a rewrite. When it fails, the failing call has become a DeviceError; the failure
// handler is told (the program shows the message and reads the user's reply) and the step runs
// again from its start, for as long as it keeps failing. A name typed at a NEW FILE NAME message
// stands for the step's file from then on, in this step and in every later step of the operation
// on that file. The handler gives up by throwing: OperationAbandoned to go back, or the program's
// end.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "recovery/device_error.h"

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
  // Told of a failed step of an operation that is already done (the flush of a directory after
  // the new file was renamed into place): returns to try the step again, throws
  // OperationAbandoned to go on as after success. By default met as any other failure.
  virtual void meetAfterDone(const DeviceError& error) { meet(error, ""); }
};

// The names typed at NEW FILE NAME messages in one operation, each by the name of the file it
// stands for.
class TypedNames {
 public:
  // The name `file` goes by now: the last one typed for it, or its own.
  std::string nameFor(const std::string& file) const {
    const auto found = names_.find(file);
    return found == names_.end() ? file : found->second;
  }
  void replace(const std::string& file, std::string name) { names_[file] = std::move(name); }

 private:
  std::map<std::string, std::string> names_;
};

// One step as the recovery sees it: the file or device it works on, by the name the operation
// knows it by; the names typed so far in the operation, kept up to date; and what giving up
// would lose now.
struct StepOn {
  const std::string& target;
  TypedNames& names;
  std::string_view atStake;
};

class Recovery {
 public:
  explicit Recovery(FailureHandler& handler) : handler_(handler) {}

  // Runs `step(name)` until it succeeds, `name` being the name the target goes by at each run.
  template <class Step>
  auto run(const StepOn& on, Step&& step) -> decltype(step(on.target)) {
    for (;;) {
      try {
        return step(on.names.nameFor(on.target));
      } catch (const DeviceError& error) {
        meet(error, on);
      }
    }
  }

  // Meets a failure of a step after the operation is done.
  void recoverAfterDone(const DeviceError& error) { handler_.meetAfterDone(error); }

  // Tells the handler; a name typed in reply stands for the target from now on.
  void meet(const DeviceError& error, const StepOn& on) {
    if (std::optional<std::string> typed = handler_.meet(error, on.atStake)) {
      on.names.replace(on.target, std::move(*typed));
    }
  }

 private:
  FailureHandler& handler_;
};

}  // namespace talveron
