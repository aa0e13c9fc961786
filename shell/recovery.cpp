/*
 * Turns a DeviceError into a decision: wait for the user and let the step run again, go on under
 * another file name, give up with OperationAbandoned, or end with FatalError. A name comes back
 * from recover() only when the message asked for one and the reply had text. meetOnFile() keeps
 * that name in renamed_, nameFor() answers with it, and endOfChoice() forgets it together with the
 * locks.
 */
#include "shell/recovery.h"

#include "screen/keys.h"
#include "screen/program_exit.h"
#include "shell/data_path.h"

namespace talveron {
namespace {

// The file is locked by another program: ENTER tries again, ESCAPE gives the operation up.
void waitForTheOtherProgram(Kit& kit, const DeviceError& error) {
  kit.writeLine(fileInUseMessage(error.target));
  for (;;) {
    const std::string key = kit.waitKey();
    if (key == keys::kEnter) return;
    if (key == keys::kEscape) throw OperationAbandoned{};
    kit.beep();
  }
}

}  // namespace

std::optional<std::string> Recovery::recover(const DeviceError& error) {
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

// An empty reply gives no name, so a replacement made earlier for the same file stays in force.
void Recovery::meetOnFile(const std::string& file, const DeviceError& error) {
  if (std::optional<std::string> replacement = recover(error)) renamed_[file] = *replacement;
}

std::string Recovery::nameFor(const std::string& file) const {
  const auto found = renamed_.find(file);
  return found == renamed_.end() ? file : found->second;
}

void Recovery::endOfChoice() {
  renamed_.clear();
  locks_.releaseAll();
}

}  // namespace talveron
