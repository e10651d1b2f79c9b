/*
 * Reads the system's monotonic and real-time clocks, and blocks until time is up or a descriptor
 * is ready. Both waits carry on after an interrupted call, the sleep with its remainder and the
 * input wait against a monotonic deadline. A stop signal ends only the input wait early.
 */
#include "platform/clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/stop_signal.h"

namespace morv {

int64_t SystemClock::MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

LocalTime SystemClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &parts);
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  // A leap second shows as :59 held a moment longer, never as :60.
  local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  // Truncates, so 987654321 ns gives 98 and the value stays within 0-99.
  local.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  local.weekday = parts.tm_wday;
  return local;
}

void SystemClock::SleepMillis(int64_t millis) {
  if (millis <= 0) return;
  // nanosleep refuses a full second of nanoseconds, hence the split: 2500 ms becomes 2 s and
  // 500000000 ns.
  timespec wait{static_cast<time_t>(millis / 1000), static_cast<long>((millis % 1000) * 1000000)};
  timespec left{};
  while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

void SystemClock::WaitForInput(std::span<const int> fds, int64_t millis) {
  if (StopSignalReceived() != 0) return;
  std::vector<pollfd> watched;
  watched.reserve(fds.size() + 1);
  for (int fd : fds) {
    if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
  }
  if (StopWakeDescriptor() >= 0) watched.push_back(pollfd{StopWakeDescriptor(), POLLIN, 0});
  const int64_t deadline = MonotonicMillis() + (millis > 0 ? millis : 0);
  for (;;) {
    const int64_t left = deadline - MonotonicMillis();
    if (left <= 0) return;
    // poll takes an int, so long waits go in rounds: 5400000 ms becomes 3600000, then about
    // 1800000.
    const int timeout = left > 3600000 ? 3600000 : static_cast<int>(left);
    int ready = poll(watched.data(), watched.size(), timeout);
    if (ready > 0 || StopSignalReceived() != 0) return;
    if (ready < 0 && errno != EINTR) return;
  }
}

}  // namespace morv
