/*
 * Asks the system clocks anew at each call and keeps no state, turning seconds and nanoseconds
 * into the units callers use.
 */
#include "clock/clock.h"

#include <time.h>

namespace talveron {

int64_t Clock::monotonicMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Clock::sleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait {
    // Split because nanosleep takes less than a full second of nanoseconds: 1500 becomes 1 and
    // 500000000.
    milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000
  };
  ::nanosleep(&wait, nullptr);
}

TimeOfDay Clock::timeOfDay() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace talveron
