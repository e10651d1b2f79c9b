#include "core/time_accounting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/node.h"
#include "platform/clock.h"
#include "platform/numbers.h"

namespace morv {
namespace {

constexpr double SecondsPerDay = 86400;
constexpr double HalfDay = 43200;
// The last moment at which the event may start: 23:59:00.
constexpr double LastEventStart = 86340;
// Extra days of each month over 28 days a month, before the month begins.
constexpr const char* MonthExtraDays = "000303060811131619212426";

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

int MonthExtra(int month) {
  return (MonthExtraDays[(month - 1) * 2] - '0') * 10 + (MonthExtraDays[(month - 1) * 2 + 1] - '0');
}

}  // namespace

// ---- Clock texts --------------------------------------------------------------------------

std::string ShortDateText(const LocalTime& time) {
  return TwoDigits(time.month) + "-" + TwoDigits(time.day) + "-" + TwoDigits(time.year % 100);
}

std::string TimeOfDayText(const LocalTime& time) {
  std::string hours;
  std::string half;
  if (time.hour < 12) {
    hours = TwoDigits(time.hour);
    half = " AM";
  } else if (time.hour == 12) {
    hours = "12";
    half = " PM";
  } else {
    int twelve = time.hour - 12;
    hours = twelve < 10 ? " " + std::to_string(twelve) : std::to_string(twelve);
    half = " PM";
  }
  return hours + ":" + TwoDigits(time.minute) + half;
}

std::string LongDateText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.month, time.day, time.year);
  return text;
}

std::string ClockTimeText(const LocalTime& time) {
  return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

std::string DosDateLongText(uint16_t word) {
  DosDate date = DecodeDosDate(word);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

void MakeClockText(Node& node) {
  LocalTime now = node.platform.clock->Now();
  node.cycle.core.ShortDateText = ShortDateText(now);
  node.cycle.core.TimeOfDayText = TimeOfDayText(now);
}

// ---- Seconds since midnight ---------------------------------------------------------------

double ElapsedSince(double now, double stored) {
  if (stored >= SecondsPerDay) stored -= SecondsPerDay;
  double result = now - stored;
  if (result < 0) result += SecondsPerDay;
  return result;
}

double SecondsUntil(double now, double stored) {
  if (stored >= SecondsPerDay) stored -= SecondsPerDay;
  double result = stored - now;
  if (result > HalfDay) result -= SecondsPerDay;
  if (result < -HalfDay) result += SecondsPerDay;
  return result;
}

double Timer(Node& node) {
  CoreState& core = node.cycle.core;
  Clock& clock = *node.platform.clock;
  int64_t millis = clock.MonotonicMillis();
  if (!core.TimerAnchored) {
    core.TimerAnchored = true;
    core.TimerAnchorMillis = millis;
    core.TimerAnchorSeconds = clock.Now().SecondsSinceMidnight();
  }
  double seconds = core.TimerAnchorSeconds + (millis - core.TimerAnchorMillis) / 1000.0;
  return std::fmod(seconds, SecondsPerDay);
}

double SecondsSince(Node& node, double stored, int mode) {
  double now = Timer(node);
  if (mode == 2) return ElapsedSince(now, stored);
  double result = SecondsUntil(now, stored);
  if (!node.gone()) node.cycle.ModeWord = result >= 0 ? 1 : 2;
  return result;
}

void WaitSeconds(Node& node, double seconds) {
  if (seconds < 1) return;
  Clock& clock = *node.platform.clock;
  int64_t end = clock.MonotonicMillis() + static_cast<int64_t>(std::llround(seconds * 1000));
  for (;;) {
    int64_t left = end - clock.MonotonicMillis();
    if (left <= 0) return;
    // Short slices keep the node responsive to a multitasker the way the original's idle
    // loop did; the real clock sleeps, a test clock just moves on.
    clock.SleepMillis(std::min<int64_t>(left, 100));
  }
}

void StartSessionClock(Node& node) { node.cycle.core.SessionStartTimer = Timer(node); }

double SessionSeconds(Node& node) { return SecondsSince(node, node.cycle.core.SessionStartTimer, 2); }

// ---- Day numbers --------------------------------------------------------------------------

double DateToDayNumber(int year, int month, int day) {
  if (month < 1 || month > 12) month = 1;
  double result = year * 365.0 + std::floor((year - 1) / 4.0) + (month - 1) * 28.0 + MonthExtra(month) + day;
  if (month > 2 && year % 4 == 0) result += 1;
  return result;
}

std::string DayNumberToDate(double dayNumber, double offset) {
  static constexpr int CommonEnds[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  static constexpr int LeapEnds[11] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  double total = dayNumber + offset;
  int year = static_cast<int>(std::floor((total - total / 1461.0) / 365.0));
  bool leap = year % 4 == 0;
  long long dayOfYear = RoundHalfEven(total - (year * 365.0 + std::floor((year - 1) / 4.0)));
  int month = 1;
  for (int end : leap ? LeapEnds : CommonEnds) {
    if (dayOfYear > end) ++month;
  }
  long long day = dayOfYear - ((month - 1) * 28 + MonthExtra(month));
  if (leap && month > 2) day -= 1;
  int yy = ((year % 100) + 100) % 100;
  return TwoDigits(month) + "/" + TwoDigits(static_cast<int>(day)) + "/" + TwoDigits(yy);
}

// ---- The daily event ----------------------------------------------------------------------

double EventSecondsOf(int eventTime) {
  if (eventTime <= 0) return 0;
  int hours = eventTime / 100;
  int minutes = eventTime - hours * 100;
  return hours * 3600.0 + minutes * 60.0;
}

double SecondsToEvent(double now, double eventSeconds) {
  double wait = SecondsUntil(now, eventSeconds);
  if (wait < -60) wait = HalfDay - wait;
  return wait;
}

// ---- The caller's minutes -----------------------------------------------------------------

int AllowedMinutes(int sessionMinutes, int dailyMinutesLimit, int minutesUsedToday) {
  int minutes = sessionMinutes;
  if (dailyMinutesLimit > 0) minutes = std::max(dailyMinutesLimit, sessionMinutes) - minutesUsedToday;
  // Withdrawals from the bank leave the minutes used today negative; only then may the call
  // run past the session limit.
  if (minutes > sessionMinutes && minutesUsedToday >= 0) minutes = sessionMinutes;
  return minutes;
}

ElapsedParts SplitSeconds(double elapsed) {
  ElapsedParts parts;
  parts.hours = static_cast<int>(RoundHalfEven(elapsed / 3600));
  parts.minutes = static_cast<int>(RoundHalfEven((elapsed - parts.hours * 3600.0) / 60));
  parts.seconds = static_cast<int>(RoundHalfEven(elapsed - parts.hours * 3600.0 - parts.minutes * 60.0));
  if (parts.seconds < 0) {
    parts.seconds += 60;
    parts.minutes -= 1;
  }
  if (parts.minutes < 0) {
    parts.minutes += 60;
    parts.hours -= 1;
  }
  return parts;
}

}  // namespace morv
