// A clock for tests over a real line: every wait counts in full on the node's clock but
// ends as soon as the line has something to read, and never lasts long in real time. So
// waits of seconds (command delays, the goodbye, a DTR drop) cost the test nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace morv {

class LineWakeClock : public Clock {
 public:
  // `line` gives the descriptor to watch (negative: none); `maxRealMillis` bounds one wait.
  LineWakeClock(std::function<int()> line, int maxRealMillis)
      : line_(std::move(line)), maxRealMillis_(maxRealMillis) {}
  int64_t MonotonicMillis() override { return real_.MonotonicMillis() + skipped_; }
  LocalTime Now() override { return real_.Now(); }
  void SleepMillis(int64_t millis) override;

 private:
  std::function<int()> line_;
  int maxRealMillis_;
  SystemClock real_;
  int64_t skipped_ = 0;
};

}  // namespace morv
