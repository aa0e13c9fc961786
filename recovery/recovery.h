// The one recovery from device and disk errors. A step is one open, read, write, close or delete;
// when it fails, the failure handler is told (the program shows the message and reads the user's
// reply) and the step runs again, for as long as it keeps failing. The handler gives up by
// throwing: OperationAbandoned to go back, or the program's end.
#pragma once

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

class Recovery {
 public:
  explicit Recovery(FailureHandler& handler) : handler_(handler) {}

  // Meets one failure through the handler.
  std::optional<std::string> recover(const DeviceError& error, std::string_view atStake = "") {
    return handler_.meet(error, atStake);
  }

  // Meets a failure of a step after the operation is done.
  void recoverAfterDone(const DeviceError& error) { handler_.meetAfterDone(error); }

  // Runs a step until it succeeds.
  template <class Step>
  auto run(Step&& step, std::string_view atStake = "") -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const DeviceError& error) {
        recover(error, atStake);
      }
    }
  }

 private:
  FailureHandler& handler_;
};

}  // namespace talveron
