// The one recovery from device and disk errors. A step is one open, read, write, close or delete;
// when it fails with a handled code the recovery writes the message at the cursor, reads the
// user's reply, and the step runs again, for as long as it keeps failing. Any other failure ends
// the program with a report.
#pragma once

#include <optional>
#include <string>

#include "screen/kit.h"
#include "shell/device_error.h"

namespace talveron {

class Recovery {
 public:
  explicit Recovery(Kit& kit) : kit_(kit) {}

  // Meets one failure: the message and the reply, or the end of the program. For the two
  // NEW FILE NAME messages a reply with text is the host name to try instead.
  std::optional<std::string> recover(const DeviceError& error);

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

  // Runs a step on a named file until it succeeds; a new name typed at a NEW FILE NAME message
  // is used for this step only.
  template <class Step>
  auto runOnFile(std::string name, Step&& step) -> decltype(step(name)) {
    for (;;) {
      try {
        return step(name);
      } catch (const DeviceError& error) {
        if (std::optional<std::string> replacement = recover(error)) name = *replacement;
      }
    }
  }

 private:
  Kit& kit_;
};

}  // namespace talveron
