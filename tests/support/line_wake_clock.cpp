/*
 * Waits in poll on the line, then credits the part of the wait not spent to the node's clock.
 */
#include "tests/support/line_wake_clock.h"

#include <poll.h>

#include <algorithm>

namespace morv {

void LineWakeClock::SleepMillis(int64_t millis) {
  if (millis <= 0) return;
  int64_t before = real_.MonotonicMillis();
  pollfd p{line_(), POLLIN, 0};
  poll(&p, p.fd >= 0 ? 1 : 0, static_cast<int>(std::min<int64_t>(millis, maxRealMillis_)));
  // A 5000 ms wait ended after 200 adds 4800; an overrun adds nothing.
  skipped_ += std::max<int64_t>(0, millis - (real_.MonotonicMillis() - before));
}

}  // namespace morv
