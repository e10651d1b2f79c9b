/*
 * Checks the two clocks against the same calls. The real SystemClock can only be held to ranges
 * and to never running backwards, while FakeClock is set to a chosen local time and then moved, so
 * its results are compared exactly. Moving the fake clock, by Advance or by a sleep, shifts both
 * the calendar time and the monotonic count.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"

namespace morv {
namespace {

TEST(SystemClock, GivesPlausibleTimes) {
  SystemClock clock;
  int64_t first = clock.MonotonicMillis();
  // Zero and negative sleeps must both return and leave the monotonic count no lower than before.
  clock.SleepMillis(0);
  clock.SleepMillis(-5);
  EXPECT_GE(clock.MonotonicMillis(), first);
  LocalTime now = clock.Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_TRUE(now.second >= 0 && now.second <= 59);
  EXPECT_TRUE(now.hundredths >= 0 && now.hundredths <= 99);
  EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
}

TEST(FakeClock, AdvanceCarriesOverMidnightAndYearEnd) {
  FakeClock clock;
  clock.SetLocalTime(2025, 12, 31, 23, 59, 59, 50);
  EXPECT_EQ(clock.Now().weekday, 3);  // a Wednesday
  int64_t start = clock.MonotonicMillis();
  // 23:59:59.50 plus 0.75 s is 00:00:00.25 on 1 January, hence 25 hundredths, while the monotonic
  // count grows by a plain 750.
  clock.Advance(0.75);
  LocalTime now = clock.Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 25);
  EXPECT_EQ(now.weekday, 4);
  EXPECT_DOUBLE_EQ(now.SecondsSinceMidnight(), 0.25);
  EXPECT_EQ(clock.MonotonicMillis() - start, 750);

  clock.SetLocalTime(2024, 2, 28, 12, 0, 0);
  clock.Advance(86400);
  EXPECT_EQ(clock.Now().day, 29);  // leap day
  clock.Advance(-2 * 86400.0);
  EXPECT_EQ(clock.Now().month, 2);
  EXPECT_EQ(clock.Now().day, 27);
}

TEST(FakeClock, SleepAdvancesAndRunsTheHook) {
  FakeClock clock;
  clock.SetLocalTime(2026, 3, 1, 10, 0, 0);
  int calls = 0;
  int64_t seen = 0;
  clock.SetSleepHook([&] {
    ++calls;
    seen = clock.MonotonicMillis();
    clock.SleepMillis(1);  // a nested sleep moves time but does not re-enter the hook
  });
  int64_t start = clock.MonotonicMillis();
  clock.SleepMillis(500);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, start + 500);  // the hook sees the time already moved
  EXPECT_EQ(clock.MonotonicMillis(), start + 501);
  // The nested sleep counts too: two sleeps, 500 + 1 = 501 ms.
  EXPECT_EQ(clock.SleepCount(), 2);
  EXPECT_EQ(clock.SleptMillis(), 501);
  EXPECT_EQ(clock.Now().second, 0);
  EXPECT_EQ(clock.Now().hundredths, 50);
}

}  // namespace
}  // namespace morv
