// Time as the node sees it: monotonic time for durations and waits, local wall-clock
// time for texts, the event test and stored fields.
#pragma once

#include <cstdint>
#include <span>

#include "platform/real.h"

namespace morv {

struct LocalTime {
  int year = 1980;   // full year
  int month = 1;     // 1-12
  int day = 1;       // 1-31
  int hour = 0;      // 0-23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int weekday = 0;   // 0 Sunday .. 6 Saturday

  // Seconds since local midnight, with the hundredths (the original TIMER value).
  Double SecondsSinceMidnight() const {
    return Double(hour) * 3600.0 + Double(minute) * 60.0 + second + Double(hundredths) / 100.0;
  }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t MonotonicMillis() = 0;
  virtual LocalTime Now() = 0;
  // Blocks for the given time (a fake clock advances itself instead).
  virtual void SleepMillis(int64_t millis) = 0;
  // True when WaitForInput really watches descriptors; a clock that does not (a test's)
  // is waited on in the short slices its callers always used.
  virtual bool WatchesDescriptors() const { return false; }
  // Sleeps until one of `fds` has input or a hang-up, `millis` have passed, or a stop
  // signal arrives (platform/stop_signal.h); it may end sooner, so callers look again.
  virtual void WaitForInput(std::span<const int> fds, int64_t millis) { SleepMillis(millis); }
};

class SystemClock : public Clock {
 public:
  int64_t MonotonicMillis() override;
  LocalTime Now() override;
  void SleepMillis(int64_t millis) override;
  bool WatchesDescriptors() const override { return true; }
  void WaitForInput(std::span<const int> fds, int64_t millis) override;
};

}  // namespace morv
