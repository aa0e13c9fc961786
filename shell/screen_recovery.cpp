#include "shell/screen_recovery.h"

#include "recovery/messages.h"
#include "screen/keys.h"
#include "screen/program_exit.h"
#include "text/dos_path.h"

namespace talveron {

// The reason first, whole, as a sentence, then a short note on the way back: kept short so that
// the words of a print command's complaint fit beside it. Only a reason longer than the room
// the note leaves is cut.
std::string hintFor(const DeviceError& error) {
  constexpr std::string_view kWayBack = " ESCAPE: back to menu.";
  std::string reason = failureReason(error);
  if (!reason.ends_with('.')) reason += '.';
  const size_t room = kColumns - 1 - kWayBack.size();
  if (reason.size() > room) reason.resize(room);
  return " " + reason + std::string(kWayBack);
}

bool confirmGoingBack(Kit& kit, int row, std::string_view atStake) {
  if (atStake.empty()) return true;
  const std::string question =
      " Going back loses " + std::string(atStake) + ". Go back anyway (Y/N)? ";
  kit.showOverRow(row, question, Role::kNotice);
  kit.answerAt(row, static_cast<int>(question.size()));
  const bool yes = kit.waitKey().isOneOf("Yy");
  kit.liftOverRow();
  return yes;
}

// The file is locked by another program: ENTER tries again, ESCAPE gives the operation up.
void ScreenRecovery::waitForTheOtherProgram(const DeviceError& error, std::string_view atStake) {
  kit_.writeLine(fileInUseMessage(error.target));
  for (;;) {
    const Key key = kit_.waitKey();
    if (key == keys::kEnter) return;
    if (key == keys::kEscape && confirmGoingBack(kit_, kRows, atStake)) throw OperationAbandoned{};
    if (key != keys::kEscape) kit_.beep();
  }
}

std::optional<std::string> ScreenRecovery::meet(const DeviceError& error, std::string_view atStake,
                                                Stage /*stage*/) {
  if (error.code == kFileInUse) {
    waitForTheOtherProgram(error, atStake);
    return std::nullopt;
  }
  const std::optional<RecoveryMessage> message = recoveryMessage(error.code);
  if (!message) throw FatalError{fatalReport(error)};
  // The hint takes the bottom row, or the row above when the message itself stands there.
  const int hintRow = kit_.screen().row() == kRows ? kRows - 1 : kRows;
  kit_.showOverRow(hintRow, hintFor(error), Role::kNotice);
  const Kit::QuestionMark mark =
      message->questionMark ? Kit::QuestionMark::kWith : Kit::QuestionMark::kWithout;
  std::optional<std::string> reply = kit_.readReply(message->text, mark);
  while (!reply && !confirmGoingBack(kit_, hintRow, atStake)) {
    kit_.showOverRow(hintRow, hintFor(error), Role::kNotice);
    reply = kit_.readReply("", Kit::QuestionMark::kWithout);
  }
  kit_.liftOverRow();
  if (!reply) throw OperationAbandoned{};
  if (message->questionMark && !reply->empty()) return hostPath(*reply);
  return std::nullopt;
}

}  // namespace talveron
