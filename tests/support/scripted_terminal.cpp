/*
 * Feeds a run under test from a queue of keys and from a clock that moves only by its pauses;
 * either one ends the run by throwing ScriptExhausted.
 */
#include "tests/support/scripted_terminal.h"

#include "text/cp437.h"

namespace talveron {

void ScriptedTerminal::addKeys(std::initializer_list<Key> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void ScriptedTerminal::type(std::string_view text) {
  for (const char c : text) keys_.push_back(Key::character(c));
}

void ScriptedTerminal::typeCharacters(std::u32string_view text) {
  for (const char32_t c : text) {
    const int byte = byteOf(c);
    keys_.push_back(byte < 0 ? Key::foreign(c)
                             : Key::character(static_cast<char>(byte)).typedAs(c));
  }
}

void FakeClock::sleepMs(int milliseconds) {
  pausedMs_ += milliseconds;
  nowMs_ += milliseconds;
  // The count rises first, so a stop at 1 throws in the first pause, with its time already added;
  // the default 0 matches no pause.
  if (++pauses_ == stopAtPause_) throw ScriptExhausted{};
}

std::optional<Key> ScriptedTerminal::readKey() {
  // The replier comes before the empty check, so it can still answer once the script has run out.
  if (replier_ && lastScreen_ != nullptr) {
    if (std::optional<Key> reply = replier_(*lastScreen_)) return reply;
  }
  if (keys_.empty()) throw ScriptExhausted{};
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace talveron
