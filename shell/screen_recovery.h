// How the program meets a failed file or device step on the screen: the message at the cursor
// and the user's reply. While the reply is typed, the bottom row says why the step failed and
// that ESCAPE on an empty reply goes back to the menu; it is put back as the reply ends. A failure
// the program does not know ends it with a report.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "recovery/recovery.h"
#include "screen/kit.h"

namespace talveron {

class ScreenRecovery : public FailureHandler {
 public:
  explicit ScreenRecovery(Kit& kit) : kit_(kit) {}
  // For the two NEW FILE NAME messages a reply with text is the host name to try instead.
  // Going back throws OperationAbandoned, after asking when `atStake` would be lost.
  // After the work is done nothing is at stake, and the message is met as any other.
  std::optional<std::string> meet(const DeviceError& error, std::string_view atStake,
                                  Stage stage) override;

 private:
  void waitForTheOtherProgram(const DeviceError& error, std::string_view atStake);

  Kit& kit_;
};

// Asked on a row laid over the screen when going back would lose `atStake` (what the user typed);
// true to go back (at once when nothing is at stake).
bool confirmGoingBack(Kit& kit, int row, std::string_view atStake);

// The bottom row's text while a reply is typed: why the step failed and the way back, within the
// width of the screen.
std::string hintFor(const DeviceError& error);

}  // namespace talveron
