// A clock for tests: local time and monotonic time move only when the test says so, and a
// wait advances them instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/clock.h"

namespace morv {

class FakeClock : public Clock {
 public:
  // Starts at 1 January 2026 12:00:00.00 local and monotonic time 1,000,000 ms.
  FakeClock();

  int64_t MonotonicMillis() override { return monotonic_millis_; }
  LocalTime Now() override;
  // Advances both times by the given span and then runs the sleep hook, if any.
  void SleepMillis(int64_t millis) override;

  // Sets the local date and time (the weekday is worked out from the date).
  void SetLocalTime(const LocalTime& time);
  void SetLocalTime(int year, int month, int day, int hour, int minute, int second,
                    int hundredths = 0);
  void SetMonotonicMillis(int64_t millis) { monotonic_millis_ = millis; }

  // Moves both times forward (a negative span moves them back); local time carries over
  // midnight, month and year ends.
  void Advance(double seconds);
  void AdvanceMillis(int64_t millis);

  // Runs after every SleepMillis, once the time has moved: the place for a test to type a
  // key or drop the carrier while the code under test is polling. A hook that itself
  // sleeps on this clock does not run again from inside itself.
  void SetSleepHook(std::function<void()> hook) { sleep_hook_ = std::move(hook); }

  int SleepCount() const { return sleep_count_; }
  int64_t SleptMillis() const { return slept_millis_; }

 private:
  int64_t monotonic_millis_ = 1000000;
  int64_t local_millis_ = 0;  // local wall time as milliseconds since 1970-01-01 00:00 local
  std::function<void()> sleep_hook_;
  bool in_hook_ = false;
  int sleep_count_ = 0;
  int64_t slept_millis_ = 0;
};

}  // namespace morv
