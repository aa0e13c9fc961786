// How a command meets a failed file step: it is never tried again (nobody is there to answer a
// question), but becomes one line for standard error and the status 1. A failure once the
// command's new file is in place is only a warning: the command has done its work.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "recovery/recovery.h"

namespace talveron {

// A command that cannot go on; `line` is its one line for standard error, without the
// program's name.
struct CommandFailed {
  std::string line;
};

class CommandLineFailures : public FailureHandler {
 public:
  // Warnings go to `warnings` (standard error).
  explicit CommandLineFailures(std::ostream& warnings) : warnings_(warnings) {}
  // Throws CommandFailed with the failure's line; after the work is done, writes the line as a
  // warning and goes on as after success.
  std::optional<std::string> meet(const DeviceError& error, std::string_view atStake,
                                  Stage stage) override;

 private:
  std::ostream& warnings_;
};

// The line for a failed step: a file that another program holds says so; any other failure
// names the step, the file and why.
std::string failureLine(const DeviceError& error);

// Writes the warning for what went wrong after the command's change was made.
void warnAfterDone(std::ostream& err, std::string_view what);

}  // namespace talveron
