#include "shell/screen_recovery.h"

#include "io/data_path.h"
#include "screen/keys.h"
#include "screen/program_exit.h"

namespace talveron {
namespace {

// The file is locked by another program: ENTER tries again, ESCAPE gives the operation up.
void waitForTheOtherProgram(Kit& kit, const DeviceError& error) {
  kit.writeLine(fileInUseMessage(error.target));
  for (;;) {
    const Key key = kit.waitKey();
    if (key == keys::kEnter) return;
    if (key == keys::kEscape) throw OperationAbandoned{};
    kit.beep();
  }
}

}  // namespace

std::optional<std::string> ScreenRecovery::meet(const DeviceError& error) {
  if (error.code == kFileInUse) {
    waitForTheOtherProgram(kit_, error);
    return std::nullopt;
  }
  const std::optional<RecoveryMessage> message = recoveryMessage(error.code);
  if (!message) throw FatalError{fatalReport(error)};
  const std::string reply = kit_.readText(message->text, message->questionMark);
  if (message->questionMark && !reply.empty()) return hostPath(reply);
  return std::nullopt;
}

}  // namespace talveron
