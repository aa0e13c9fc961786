// How the program meets a failed file or device step on the screen: the message at the cursor
// and the user's reply; a failure it does not know ends the program with a report.
#pragma once

#include <optional>
#include <string>

#include "io/recovery.h"
#include "screen/kit.h"

namespace talveron {

class ScreenRecovery : public FailureHandler {
 public:
  explicit ScreenRecovery(Kit& kit) : kit_(kit) {}
  // For the two NEW FILE NAME messages a reply with text is the host name to try instead.
  std::optional<std::string> meet(const DeviceError& error) override;

 private:
  Kit& kit_;
};

}  // namespace talveron
