#include "tests/support/scripted_terminal.h"

namespace talveron {

void ScriptedTerminal::addKeys(std::initializer_list<std::string> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void ScriptedTerminal::type(std::string_view text) {
  for (const char c : text) keys_.emplace_back(1, c);
}

void FakeClock::sleepMs(int milliseconds) {
  pausedMs_ += milliseconds;
  nowMs_ += milliseconds;
  if (++pauses_ == stopAtPause_) throw ScriptExhausted{};
}

std::string ScriptedTerminal::readKey(int) {
  if (replier_ && lastScreen_ != nullptr) {
    if (std::optional<std::string> reply = replier_(*lastScreen_)) return *reply;
  }
  if (keys_.empty()) throw ScriptExhausted{};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace talveron
