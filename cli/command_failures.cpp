#include "cli/command_failures.h"

#include "cli/card_text.h"
#include "io/control_bytes.h"
#include "recovery/messages.h"

namespace talveron {

std::optional<std::string> CommandLineFailures::meet(const DeviceError& error,
                                                     std::string_view /*atStake*/, Stage stage) {
  if (stage == Stage::kWorking) throw CommandFailed{failureLine(error)};
  warnAfterDone(warnings_, failureLine(error));
  throw OperationAbandoned{};
}

std::string failureLine(const DeviceError& error) {
  const std::string file = error.target;
  if (error.code == kFileInUse) {
    return file + " is in use by another program; try again when it is done";
  }
  return "cannot " + error.operation + " " + file + ": " + failureReason(error);
}

void warnAfterDone(std::ostream& err, std::string_view what) {
  // Written in pieces, so that it needs no memory of its own (it may say that memory ran out).
  writeErrorLine(err, {"warning: ", what, "; the change is made all the same"});
}

}  // namespace talveron
