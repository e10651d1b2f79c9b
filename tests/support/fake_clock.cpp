/*
 * Keeps local time as one count of milliseconds since 1970 beside a separate monotonic count, and
 * works out a calendar date from the local count only when asked. Setting the date and time
 * replaces the local count alone, while advancing or sleeping adds the same span to both. A sleep
 * moves time, counts itself and then runs the hook, without any real waiting.
 */
#include "tests/support/fake_clock.h"

#include <cmath>

namespace morv {

namespace {

constexpr int64_t kMillisPerDay = 86400000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is counted from March, so a leap day comes last and the month lengths need no
  // leap-year case. 1 January 1970 becomes year 1969, era 4, year_of_era 369 and day_of_year 306;
  // together that is day 719468, and the subtraction yields 0.
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t mp = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(year_of_era + era * 400 + (*month <= 2));
}

}  // namespace

FakeClock::FakeClock() { SetLocalTime(2026, 1, 1, 12, 0, 0); }

LocalTime FakeClock::Now() {
  // Rounds down before 1970 too: -1 ms gives day -1 and in_day 86399999, which is 23:59:59.99 on
  // 31 December 1969.
  int64_t days = local_millis_ >= 0 ? local_millis_ / kMillisPerDay
                                    : (local_millis_ - kMillisPerDay + 1) / kMillisPerDay;
  int64_t in_day = local_millis_ - days * kMillisPerDay;
  LocalTime time;
  CivilFromDays(days, &time.year, &time.month, &time.day);
  time.hour = static_cast<int>(in_day / 3600000);
  time.minute = static_cast<int>(in_day / 60000 % 60);
  time.second = static_cast<int>(in_day / 1000 % 60);
  time.hundredths = static_cast<int>(in_day / 10 % 100);
  // 1970-01-01 was a Thursday.
  time.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
  return time;
}

void FakeClock::SetLocalTime(const LocalTime& time) {
  SetLocalTime(time.year, time.month, time.day, time.hour, time.minute, time.second,
               time.hundredths);
}

void FakeClock::SetLocalTime(int year, int month, int day, int hour, int minute, int second,
                             int hundredths) {
  // The fields are not range-checked but simply added up: hour 24 lands at 00:00 of the next day.
  local_millis_ = DaysFromCivil(year, month, day) * kMillisPerDay + hour * 3600000LL +
                  minute * 60000LL + second * 1000LL + hundredths * 10LL;
}

void FakeClock::Advance(double seconds) {
  AdvanceMillis(static_cast<int64_t>(std::llround(seconds * 1000.0)));
}

void FakeClock::AdvanceMillis(int64_t millis) {
  monotonic_millis_ += millis;
  local_millis_ += millis;
}

void FakeClock::SleepMillis(int64_t millis) {
  // A zero or negative wait leaves time alone but still counts and can run the hook.
  if (millis > 0) {
    AdvanceMillis(millis);
    slept_millis_ += millis;
  }
  ++sleep_count_;
  if (sleep_hook_ && !in_hook_) {
    in_hook_ = true;
    std::function<void()> hook = sleep_hook_;  // the hook may replace itself
    hook();
    in_hook_ = false;
  }
}

}  // namespace morv
