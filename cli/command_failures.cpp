/*
 * Turns a failed device step into one line of text and unwinds the running command with it; the
 * file name and the reason pass through escapeControlBytes before they enter the line.
 */
#include "cli/command_failures.h"

#include "cli/card_text.h"
#include "io/control_bytes.h"
#include "io/device_error.h"

namespace talveron {

std::optional<std::string> CommandLineFailures::meet(const DeviceError& error,
                                                     std::string_view /*atStake*/) {
  // No path returns, so callers never get an answer to act on.
  throw CommandFailed{failureLine(error)};
}

std::string failureLine(const DeviceError& error) {
  const std::string file = escapeControlBytes(error.target);
  if (error.code == kFileInUse) {
    return file + " is in use by another TALVERON; try again when it is done";
  }
  return "cannot " + error.operation + " " + file + ": " + escapeControlBytes(failureReason(error));
}

}  // namespace talveron
