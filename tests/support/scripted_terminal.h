// A terminal without a terminal, for tests: keys come from a script, and beeps and repaints are
// counted. When the script runs out, reading a key throws ScriptExhausted, which ends the run
// under test. FakeClock is its clock: set by hand, and pauses take no time.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "clock/clock.h"
#include "screen/terminal.h"

namespace talveron {

struct ScriptExhausted {};

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;

  // Keys in order (keys::kEnter, Key::character('a'), Key::scan(keys::kLeft)).
  void addKeys(std::initializer_list<Key> keys);
  // Each character of the text is one key; "\r" included.
  void type(std::string_view text);
  // Unicode characters as the key decoder gives them: a code page 437 character as its byte,
  // typed as the character, and one the code page lacks as a key of its own.
  void typeCharacters(std::u32string_view text);
  size_t keysLeft() const { return keys_.size(); }

  // Asked before every scripted key with the screen as last painted: a key it returns is given
  // instead, and the script waits (a test answering every message as it comes).
  void replyWhen(std::function<std::optional<Key>(const ScreenModel&)> replier) {
    replier_ = std::move(replier);
  }

  void present(const ScreenModel& screen, const HardwareCursor& cursor) override {
    ++presents_;
    lastScreen_ = &screen;
    cursor_ = cursor;
  }
  std::optional<Key> readKey() override;
  void beep() override { ++beeps_; }
  int pendingSignal() override { return signal_; }

  void raiseSignal(int signal) { signal_ = signal; }
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  // The hardware cursor as last painted.
  HardwareCursor cursor() const { return cursor_; }

 private:
  std::deque<Key> keys_;
  std::function<std::optional<Key>(const ScreenModel&)> replier_;
  const ScreenModel* lastScreen_ = nullptr;
  HardwareCursor cursor_;
  int beeps_ = 0;
  int presents_ = 0;
  int signal_ = 0;
};

// Time that moves only when the program sleeps.
class FakeClock : public Clock {
 public:
  int64_t monotonicMs() override { return nowMs_; }
  void sleepMs(int milliseconds) override;
  TimeOfDay timeOfDay() override { return time_; }

  void setTime(TimeOfDay time) { time_ = time; }
  // Ends the run (ScriptExhausted) at the given pause, to look at a screen mid-way.
  void stopAtPause(int count) { stopAtPause_ = count; }
  int64_t pausedMs() const { return pausedMs_; }

 private:
  TimeOfDay time_{12, 0, 0, 0};
  int64_t nowMs_ = 0;
  int64_t pausedMs_ = 0;
  int pauses_ = 0;
  int stopAtPause_ = 0;
};

}  // namespace talveron
