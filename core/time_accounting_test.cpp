#include "core/time_accounting.h"

#include <gtest/gtest.h>

#include <ctime>

namespace morv {
namespace {

LocalTime At(int hour, int minute, int second = 0) {
  LocalTime time;
  time.year = 2026;
  time.month = 3;
  time.day = 7;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

TEST(ClockTexts, TimeOfDayTextIsTwelveHour) {
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {
      {0, 5, "00:05 AM"}, {11, 59, "11:59 AM"}, {12, 30, "12:30 PM"},
      {13, 5, " 1:05 PM"}, {21, 0, " 9:00 PM"}, {22, 15, "10:15 PM"}, {23, 59, "11:59 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeOfDayText(At(c.hour, c.minute)), c.text) << c.hour << ":" << c.minute;
  }
}

TEST(ClockTexts, DatesAndTimes) {
  LocalTime time = At(7, 4, 9);
  time.year = 2005;
  time.month = 1;
  time.day = 2;
  EXPECT_EQ(ShortDateText(time), "01-02-05");
  EXPECT_EQ(LongDateText(time), "01-02-2005");
  EXPECT_EQ(ClockTimeText(time), "07:04:09");
  // The node record keeps the event's day as a DOS date word.
  EXPECT_EQ(DosDateLongText(((2026 - 1980) << 9) | (12 << 5) | 17), "12-17-2026");
}

TEST(SecondsSinceMidnight, ElapsedCrossesMidnight) {
  EXPECT_DOUBLE_EQ(ElapsedSince(100, 40), 60);
  EXPECT_DOUBLE_EQ(ElapsedSince(30, 86370), 60);           // 23:59:30 to 00:00:30
  EXPECT_DOUBLE_EQ(ElapsedSince(86399, 86399), 0);
  EXPECT_DOUBLE_EQ(ElapsedSince(30, 86400 + 10), 20);      // a deadline beyond midnight
}

TEST(SecondsSinceMidnight, UntilIsFoldedIntoHalfADay) {
  EXPECT_DOUBLE_EQ(SecondsUntil(3600, 7200), 3600);
  EXPECT_DOUBLE_EQ(SecondsUntil(7200, 3600), -3600);
  EXPECT_DOUBLE_EQ(SecondsUntil(86000, 400), 800);         // tomorrow, shortly after midnight
  EXPECT_DOUBLE_EQ(SecondsUntil(400, 86000), -800);        // yesterday, shortly before it
  EXPECT_DOUBLE_EQ(SecondsUntil(86000, 86400 + 400), 800);
}

TEST(DayNumbers, LeapYearSpacing) {
  EXPECT_EQ(DateToDayNumber(2025, 3, 1) - DateToDayNumber(2024, 3, 1), 365);
  EXPECT_EQ(DateToDayNumber(2024, 3, 1) - DateToDayNumber(2023, 3, 1), 366);
  EXPECT_EQ(DateToDayNumber(2024, 13, 5), DateToDayNumber(2024, 1, 5));
  EXPECT_EQ(DayNumberToDate(DateToDayNumber(2024, 2, 28), 2), "03/01/24");
}

TEST(DayNumbers, RoundTripEveryDayFrom1980To2099) {
  std::tm day{};
  day.tm_year = 80;
  day.tm_mon = 0;
  day.tm_mday = 1;
  day.tm_hour = 12;
  int checked = 0;
  for (;;) {
    std::tm norm = day;
    std::mktime(&norm);
    int year = norm.tm_year + 1900;
    if (year > 2099) break;
    char expected[48];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d", norm.tm_mon + 1, norm.tm_mday, year % 100);
    double number = DateToDayNumber(year, norm.tm_mon + 1, norm.tm_mday);
    ASSERT_EQ(DayNumberToDate(number, 0), expected) << year;
    ++checked;
    day.tm_mday += 1;
  }
  EXPECT_EQ(checked, 43830);  // 120 years, 30 of them leap years
}

TEST(Event, SecondsOfEventTime) {
  EXPECT_EQ(EventSecondsOf(0), 0);
  EXPECT_EQ(EventSecondsOf(-5), 0);
  EXPECT_EQ(EventSecondsOf(2330), 23 * 3600 + 30 * 60);
  EXPECT_EQ(EventSecondsOf(5), 300);
}

TEST(Event, PassedMoreThanAMinuteAgoIsFarAway) {
  EXPECT_DOUBLE_EQ(SecondsToEvent(1000, 1600), 600);
  EXPECT_DOUBLE_EQ(SecondsToEvent(1030, 1000), -30);
  EXPECT_DOUBLE_EQ(SecondsToEvent(1100, 1000), 43300);
}

TEST(Allowance, DailyLimitAndBankedMinutes) {
  struct Case {
    int session, daily, used, minutes;
  } cases[] = {
      {60, 0, 50, 60},     // no daily limit: the session limit
      {60, 90, 50, 40},    // the daily limit leaves less than a session
      {60, 90, 10, 60},    // never more than a session ...
      {60, 90, -20, 110},  // ... unless withdrawals left the day's minutes negative
      {60, 30, 0, 60},     // a daily limit below the session limit counts as the session limit
      {60, 90, 100, -10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllowedMinutes(c.session, c.daily, c.used), c.minutes) << c.session << " " << c.daily << " " << c.used;
  }
}

TEST(Allowance, SplitSecondsBorrows) {
  struct Case {
    double elapsed;
    int h, m, s;
  } cases[] = {
      {0, 0, 0, 0}, {1799, 0, 29, 59}, {1800, 0, 30, 0}, {5400, 1, 30, 0},
      {3599.6, 1, 0, 0}, {7322, 2, 2, 2}, {59.4, 0, 0, 59},
  };
  for (const Case& c : cases) {
    ElapsedParts parts = SplitSeconds(c.elapsed);
    EXPECT_EQ(parts.hours, c.h) << c.elapsed;
    EXPECT_EQ(parts.minutes, c.m) << c.elapsed;
    EXPECT_EQ(parts.seconds, c.s) << c.elapsed;
  }
}

}  // namespace
}  // namespace morv
