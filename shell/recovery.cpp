#include "shell/recovery.h"

#include "screen/program_exit.h"
#include "shell/data_path.h"

namespace talveron {

std::optional<std::string> Recovery::recover(const DeviceError& error) {
  const std::optional<RecoveryMessage> message = recoveryMessage(error.code);
  if (!message) throw FatalError{fatalReport(error)};
  const std::string reply = kit_.readText(message->text, message->questionMark);
  if (message->questionMark && !reply.empty()) return hostPath(reply);
  return std::nullopt;
}

}  // namespace talveron
