// The one clock of the program: monotonic time for time-outs and repaints, sleeping for pauses
// and modem waits, and the time of day for the screens that show it. Tests put a clock of their
// own in its place.
#pragma once

#include <cstdint>

namespace talveron {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t monotonicMs();
  // A termination signal may end the sleep early; the caller notices it afterwards.
  virtual void sleepMs(int milliseconds);
  virtual TimeOfDay timeOfDay();
};

}  // namespace talveron
