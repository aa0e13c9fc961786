// How a command meets a failed file step: it is never tried again (nobody is there to answer a
// question), but becomes one line for standard error and the status 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/recovery.h"

namespace talveron {

// A command that cannot go on; `line` is its one line for standard error, without the
// program's name.
struct CommandFailed {
  std::string line;
};

class CommandLineFailures : public FailureHandler {
 public:
  // Throws CommandFailed with the failure's line.
  std::optional<std::string> meet(const DeviceError& error, std::string_view atStake) override;
};

// The line for a failed step: a file that another TALVERON holds says so; any other failure
// names the step, the file and why.
std::string failureLine(const DeviceError& error);

}  // namespace talveron
