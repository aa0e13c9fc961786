// The one recovery from device and disk errors. A step is one piece of work on one file or device
// that can be run again from its start: an open, a read, a look, a delete, a whole append, a whole
// attempt at a rewrite. When it fails, the failing call has become a DeviceError; the failure
// handler is told (the program shows the message and reads the user's reply) and the step runs
// again from its start, for as long as it keeps failing. A name typed at a NEW FILE NAME message
// stands for the step's file from then on, in this step and in every later step of the operation
// on that file. The handler gives up by throwing: OperationAbandoned to go back, or the program's
// end. A step after the operation's work is done (the flush of a directory after a rename or a
// removal) is met the same way, told that it comes after the work: going back there ends the
// step as though it had gone through, for nothing can be given up any more.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "recovery/device_error.h"

namespace talveron {

// Thrown when the user chooses to go back to the menu instead of trying a step again; the
// operation is given up and leaves every file as it was.
struct OperationAbandoned {};

// Where a step stands in its operation: at work, where giving up leaves every file as it was,
// or after the work is done (the new file renamed into place, the file removed), where a failure
// loses nothing and going back goes on as after success.
enum class Stage { kWorking, kDone };

// Told of each failed step; the recovery owns this interface and the program implements it.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Returns once the step may be tried again: with a file name to use instead (a reply to a
  // NEW FILE NAME message), or with nothing for the same one. Throws to give up.
  // `atStake` says what giving up would lose ("" when nothing: the files stay as they were, or
  // the work is done).
  virtual std::optional<std::string> meet(const DeviceError& error, std::string_view atStake,
                                          Stage stage) = 0;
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
// knows it by; the names typed so far in the operation, kept up to date; what giving up would
// lose now; and where the step stands.
struct StepOn {
  const std::string& target;
  TypedNames& names;
  std::string_view atStake;
  Stage stage = Stage::kWorking;
};

class Recovery {
 public:
  explicit Recovery(FailureHandler& handler) : handler_(handler) {}

  // Runs `step(name)` until it succeeds, `name` being the name the target goes by at each run.
  // A step after the work is done that the user went back from counts as gone through; one that
  // gives something back has nothing to give then, and is given up.
  template <class Step>
  auto run(const StepOn& on, Step&& step) -> decltype(step(on.target)) {
    for (;;) {
      try {
        return step(on.names.nameFor(on.target));
      } catch (const DeviceError& error) {
        if (meet(error, on)) continue;
        if constexpr (std::is_void_v<decltype(step(on.target))>) {
          return;
        } else {
          throw OperationAbandoned{};
        }
      }
    }
  }

 private:
  // Tells the handler; a name typed in reply stands for the target from now on. True to run the
  // step again; false when the user went back after the work was done.
  bool meet(const DeviceError& error, const StepOn& on) {
    const bool done = on.stage == Stage::kDone;
    try {
      if (std::optional<std::string> typed =
              handler_.meet(error, done ? "" : on.atStake, on.stage)) {
        on.names.replace(on.target, std::move(*typed));
      }
      return true;
    } catch (const OperationAbandoned&) {
      if (done) return false;
      throw;
    }
  }

  FailureHandler& handler_;
};

}  // namespace talveron
