/*
 * Works out how long a caller may stay, and ends the call when that time is used up. WarnOfEvent
 * settles the limits and RecomputeSessionMinutes turns them into SessionAllowedSeconds.
 * ComputeMinutesLeft sets the elapsed time against that allowance and shortens it for a coming
 * event, HandleTimeUp acts on the result, and TimeBank moves minutes between the allowance and the
 * balance. Session time comes from Timer, which is anchored once and then runs on the monotonic
 * clock, while the daily event goes by the wall clock. StartSessionClock must run before elapsed
 * time is asked for.
 */
#include "core/time_accounting.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "callers/logon_checks.h"
#include "callers/number_field.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_record.h"
#include "core/seams.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/voice.h"

namespace morv {
namespace {

constexpr Double SecondsPerDay = 86400.0;
constexpr Double HalfDay = 43200.0;
// The last moment at which the event may start: 23:59:00.
constexpr Double LastEventStart = 86340.0;
// Extra days of each month over 28 days a month, before the month begins.
constexpr const char* MonthExtraDays = "000303060811131619212426";

// The remainder keeps the text to two digits for values from 0 up: 105 gives "05".
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// Sets ModeWord -1 (the caller's time is up) unless a negative outcome is already there.
void EndCall(Node& node) {
  if (!node.gone()) node.cycle.ModeWord = -1;
}

int16_t ClampMinutes(Double minutes) {
  return ToInteger<int16_t>(minutes);
}

int MonthExtra(int month) {
  // Each month has two digits in the table. April reads "06": three months of 28 days make 84, and
  // 6 more make the 90 days before 1 April in a common year. The month must be 1 to 12, or the
  // index leaves the table.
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
  // Hours before noon are padded with a zero and hours after it with a space, so the text is eight
  // characters wide: "00:05 AM", "12:05 PM", " 1:05 PM". Midnight shows as 00, not 12.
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

std::string DosDateLongText(uint16_t word) { return DosDateLongText(DecodeDosDate(word)); }

std::string DosDateLongText(const DosDate& date) {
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

Double ElapsedSince(Double now, Double stored) {
  // A stored time may lie past midnight, as a start time plus a duration does, and is first
  // brought back by one day.
  if (stored >= SecondsPerDay) stored -= SecondsPerDay;
  Double result = now - stored;
  // A negative difference means midnight came in between: stored 86300 and now 100 give -86200,
  // which becomes 200 seconds.
  if (result < 0) result += SecondsPerDay;
  return result;
}

Double SecondsUntil(Double now, Double stored) {
  if (stored >= SecondsPerDay) stored -= SecondsPerDay;
  Double result = stored - now;
  // The nearer side of midnight is taken, so the result stays within half a day either way. At
  // 86300 a stored 100 is 200 seconds ahead; at 100 a stored 86300 is 200 seconds past, given as
  // -200.
  if (result > HalfDay) result -= SecondsPerDay;
  if (result < -HalfDay) result += SecondsPerDay;
  return result;
}

Double Timer(Node& node) {
  CoreState& core = node.cycle.core;
  Clock& clock = *node.platform.clock;
  int64_t millis = clock.MonotonicMillis();
  // The wall clock is read only at the anchor. Later changes to the system time therefore do not
  // lengthen or shorten a session.
  if (!core.TimerAnchored) {
    core.TimerAnchored = true;
    core.TimerAnchorMillis = millis;
    core.TimerAnchorSeconds = clock.Now().SecondsSinceMidnight();
  }
  Double seconds = core.TimerAnchorSeconds + Double(millis - core.TimerAnchorMillis) / 1000.0;
  // The result wraps at midnight as a time of day does: an anchor of 86390 and 20 seconds run give
  // 10. ElapsedSince and SecondsUntil allow for that wrap.
  return Fmod(seconds, SecondsPerDay);
}

Double SecondsSince(Node& node, Double stored, int mode) {
  Double now = Timer(node);
  // Mode 2 gives the time gone by and leaves ModeWord alone. Other modes give the time still to go
  // and also report it in ModeWord, 1 for not yet past and 2 for past, unless the caller is gone.
  if (mode == 2) return ElapsedSince(now, stored);
  Double result = SecondsUntil(now, stored);
  if (!node.gone()) node.cycle.ModeWord = result >= 0 ? 1 : 2;
  return result;
}

void WaitSeconds(Node& node, Double seconds) {
  // Waits of less than a second, zero and negative ones included, return at once.
  if (seconds < 1) return;
  Clock& clock = *node.platform.clock;
  // The end is fixed beforehand on the monotonic clock, so slices that oversleep do not add up.
  int64_t end = clock.MonotonicMillis() + LRound(seconds * 1000);
  for (;;) {
    int64_t left = end - clock.MonotonicMillis();
    if (left <= 0) return;
    // Short slices keep the node responsive to a multitasker the way the original's idle
    // loop did; the real clock sleeps, a test clock just moves on.
    clock.SleepMillis(std::min<int64_t>(left, 100));
  }
}

void StartSessionClock(Node& node) {
  // The session's clock starts from the wall clock at logon, so that the logon time kept in
  // texts and records and SessionStartTimer agree; from here on it runs monotonic.
  node.cycle.core.TimerAnchored = false;
  node.cycle.core.SessionStartTimer = Timer(node);
}

Double SessionSeconds(Node& node) { return SecondsSince(node, node.cycle.core.SessionStartTimer, 2); }

// ---- Day numbers --------------------------------------------------------------------------

Double DateToDayNumber(int year, int month, int day) {
  // A month outside 1 to 12 counts as January, which also keeps MonthExtra inside its table.
  if (month < 1 || month > 12) month = 1;
  // For 1 March 2024 this is 738760 for the years, 505 leap days before 2024, 56 for two months of
  // 28 days, 3 extra and 1 for the day, so 739325. The line below adds 2024's own leap day, giving
  // 739326. Years divisible by four count as leap years, here and in DayNumberToDate.
  Double result = Double(year) * 365.0 + Floor(Double(year - 1) / 4.0) + Double(month - 1) * 28.0 + MonthExtra(month) + day;
  if (month > 2 && year % 4 == 0) result += 1;
  return result;
}

std::string DayNumberToDate(Double dayNumber, Double offset) {
  static constexpr int CommonEnds[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  static constexpr int LeapEnds[11] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  Double total = dayNumber + offset;
  // Four years have 1461 days, so total / 1461 takes out about one leap day for each four years
  // before the division by 365. Day 739326 gives 2024.16, so the year is 2024.
  int year = ToInteger<int>(Floor((total - total / 1461.0) / 365.0));
  bool leap = year % 4 == 0;
  long long dayOfYear = RoundHalfEven(total - (Double(year) * 365.0 + Floor(Double(year - 1) / 4.0)));
  int month = 1;
  // The month goes up by one for each month end already passed. Day 61 of a leap year is beyond 31
  // and 60 but not 91, so it falls in March.
  for (int end : leap ? LeapEnds : CommonEnds) {
    if (dayOfYear > end) ++month;
  }
  long long day = dayOfYear - ((month - 1) * 28 + MonthExtra(month));
  // The extra days in MonthExtra are those of a common year. Day 61 less 59 is 2, and taking off
  // the leap day gives 1 March.
  if (leap && month > 2) day -= 1;
  // The second remainder keeps the two-digit year from 0 to 99 even when the year is negative.
  int yy = ((year % 100) + 100) % 100;
  return TwoDigits(month) + "/" + TwoDigits(static_cast<int>(day)) + "/" + TwoDigits(yy);
}

// ---- The daily event ----------------------------------------------------------------------

Double EventSecondsOf(int eventTime) {
  // The time is written as hours and minutes in one number: 230 is 2 hours and 30 minutes, so 9000
  // seconds. Zero or less gives 0, which EventAhead and EventIsDue take as no event.
  if (eventTime <= 0) return 0;
  int hours = eventTime / 100;
  int minutes = eventTime - hours * 100;
  return Double(hours) * 3600.0 + Double(minutes) * 60.0;
}

Double SecondsToEvent(Double now, Double eventSeconds) {
  Double wait = SecondsUntil(now, eventSeconds);
  if (wait < -60) wait = HalfDay - wait;
  return wait;
}

// ---- The caller's minutes -----------------------------------------------------------------

int AllowedMinutes(int sessionMinutes, int dailyMinutesLimit, int minutesUsedToday) {
  // Without a daily limit the minutes used today play no part. With a session of 60 and a daily
  // limit of 90, 45 used leave 45, and 10 used would leave 80 but are cut to 60. With -20 used the
  // result is 110, which is not cut. A daily limit below the session limit is raised to it.
  int minutes = sessionMinutes;
  if (dailyMinutesLimit > 0) minutes = std::max(dailyMinutesLimit, sessionMinutes) - minutesUsedToday;
  // Withdrawals from the bank leave the minutes used today negative; only then may the call
  // run past the session limit.
  if (minutes > sessionMinutes && minutesUsedToday >= 0) minutes = sessionMinutes;
  return minutes;
}

void PrepareTimeAccounting(Node& node, const DosDate& lastEventDay) {
  CoreState& core = node.cycle.core;
  core.EventSeconds = EventSecondsOf(node.config.EventTime);
  // Kept in the same form as LongDateText, because the event checks compare the two as text.
  core.LastEventDate = DosDateLongText(lastEventDay);
  SaveConfiguredTimeLimits(node);
}

void RecomputeSessionMinutes(Node& node) {
  CoreState& core = node.cycle.core;
  int minutes = AllowedMinutes(node.config.SessionMinutes, node.config.DailyMinutesLimit,
                               core.MinutesUsedToday);
  // Uncounted seconds are added on top, so that time which is not to be charged does not shorten
  // the call: 60 minutes and 120 such seconds allow 3720.
  core.SessionAllowedSeconds = Double(minutes) * 60.0 + core.UncountedSeconds;
}

void SaveConfiguredTimeLimits(Node& node) {
  CoreState& core = node.cycle.core;
  core.ConfiguredSessionMinutes = node.config.SessionMinutes;
  core.ConfiguredDailyMinutesLimit = node.config.DailyMinutesLimit;
  core.ConfiguredTimeBankMax = node.config.TimeBankMax;
  core.ConfiguredLimitsSaved = true;
}

void WarnOfEvent(Node& node) {
  CoreState& core = node.cycle.core;
  // The configured limits must be saved before a password entry or a handed-over event overwrites
  // them, or they could not be brought back below.
  if (!core.ConfiguredLimitsSaved) SaveConfiguredTimeLimits(node);
  bool entryApplied = ApplyPasswordFileLimits(node);
  if (!entryApplied) {
    node.config.SessionMinutes = core.ConfiguredSessionMinutes;
    node.config.DailyMinutesLimit = core.ConfiguredDailyMinutesLimit;
    node.config.TimeBankMax = core.ConfiguredTimeBankMax;
  }
  // A front end's event. -1 stands for more than a day: no limit at all.
  if (core.HandedOverMinutes > 0 && core.HandedOverMinutes < node.config.SessionMinutes) {
    // With 20 minutes handed over and a session limit of 60, the session limit becomes 20.
    // RecomputeSessionMinutes has to follow for the allowance to change.
    node.config.SessionMinutes = core.HandedOverMinutes;
    SendLine(node, "Mail/Maintenance event scheduled to start in " + IntegerText(core.HandedOverMinutes) + " Minutes.");
    SendLine(node, "Shortened your time on for this call");
    // HandleTimeUp reads this to tell the caller why the call was short.
    core.EventShortened = true;
  }
  RecomputeSessionMinutes(node);
}

namespace {

// True when the daily event is set and has not run today; `wait` then holds the seconds
// until it by the wall clock.
bool EventAhead(Node& node, Double& wait) {
  const CoreState& core = node.cycle.core;
  if (core.EventSeconds == 0) return false;
  LocalTime now = node.platform.clock->Now();
  // An event that already ran today sets no limit for the rest of the day. `wait` is then left as
  // it was, so it may be used only when the result is true.
  if (LongDateText(now) == core.LastEventDate) return false;
  wait = SecondsToEvent(now.SecondsSinceMidnight(), core.EventSeconds);
  return true;
}

}  // namespace

int ComputeMinutesLeft(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.TimeCheckSuspended) {
    // While the check is suspended the full allowance is reported and the elapsed seconds are not
    // updated.
    core.MinutesLeft = ClampMinutes(static_cast<Double>(RoundHalfEven(core.SessionAllowedSeconds / 60)));
    return core.MinutesLeft;
  }
  core.SessionElapsedSeconds = SessionSeconds(node);
  Double wait = 0;
  // With 3600 seconds allowed, 600 gone and the event 1200 away, the 3000 left exceed the wait.
  // The allowance becomes 1800, which leaves 20 minutes.
  if (EventAhead(node, wait) && core.SessionAllowedSeconds - core.SessionElapsedSeconds > wait) {
    core.SessionAllowedSeconds = core.SessionElapsedSeconds + wait;
    // The allowance may be shortened again on later calls, but the caller is told only once until
    // the flag is cleared.
    if (!core.EventNoticeShown) {
      core.EventNoticeShown = true;
      SendLine(node, "Shortened session time to" + IntegerText(ToInteger<long long>(Floor(wait / 60))) +
                         " min for scheduled event");
    }
  }
  // Rounded down, so 59 seconds left count as 0 minutes and HandleTimeUp treats the time as used
  // up. Past the allowance the result is negative.
  core.MinutesLeft = ClampMinutes(Floor((core.SessionAllowedSeconds - core.SessionElapsedSeconds) / 60));
  return core.MinutesLeft;
}

void ShowMinutesLeft(Node& node) {
  int minutes = ComputeMinutesLeft(node);
  SendLine(node, IntegerText(minutes) + " min left");
}

int LimitExternalTime(Node& node, int minutes) {
  if (minutes <= 0) return 0;
  CoreState& core = node.cycle.core;
  core.SessionElapsedSeconds = SessionSeconds(node);
  Double left = core.SessionAllowedSeconds - core.SessionElapsedSeconds;
  Double wait = 0;
  // The request counts on top of what is left. With 1800 seconds left, the event in 2000 and 10
  // minutes asked for, 2400 exceeds 2000, and the spare 200 seconds round to 3 minutes. When the
  // event comes before the present time runs out, the answer is 0.
  if (EventAhead(node, wait) && Double(minutes) * 60.0 + left > wait) {
    minutes = static_cast<int>(std::max<long long>(0, RoundHalfEven((wait - left) / 60)));
    SendLine(node, "Extension reduced to" + IntegerText(minutes) + " due to Scheduled Event");
  }
  // -1 stands for more than a day handed over: no limit.
  if (core.HandedOverMinutes > 0 && core.HandedOverMinutes < node.config.SessionMinutes + minutes) {
    // With 65 minutes handed over and a session limit of 60, a request for 10 is cut to 5. Once
    // WarnOfEvent has lowered the session limit to the handed-over minutes, nothing is left to
    // give.
    minutes = std::max(0, core.HandedOverMinutes - node.config.SessionMinutes);
    SendLine(node, "Extension reduced to" + IntegerText(minutes) + " due to External Event");
  }
  return minutes;
}

void AccountExternalTime(Node& node, int mode) {
  CoreState& core = node.cycle.core;
  // Called for the fresh SessionElapsedSeconds it leaves behind, which both modes below read.
  ComputeMinutesLeft(node);
  if (mode == 1) {
    core.ExternalTimeMark = core.SessionElapsedSeconds;
  } else if (mode == 2) {
    // Mode 1 must have set the mark before. A mark at 600 and a return at 780 add 180 uncounted
    // seconds, which enter the allowance when RecomputeSessionMinutes next runs.
    core.UncountedSeconds += core.SessionElapsedSeconds - core.ExternalTimeMark;
  }
}

void HandleTimeUp(Node& node) {
  CoreState& core = node.cycle.core;
  int minutes = ComputeMinutesLeft(node);
  if (core.TimeCheckSuspended || node.gone()) return;
  if (minutes >= 1) {
    // LastAlertMinutes holds back a repeat within the same minute, as this may run many times
    // while the count stands at 3, 2 or 1. Nonstop output is not interrupted.
    if (minutes <= 3 && !node.cycle.terminal.NonStopOutput && minutes != core.LastAlertMinutes) {
      node.cycle.OutputLine = "ALERT: Auto-Disconnect in (" + IntegerText(minutes) + ") min.!";
      SendAlertLine(node);
      WaitSeconds(node, 1);
      core.LastAlertMinutes = static_cast<int16_t>(minutes);
    }
    return;
  }
  bool ended = true;
  if (node.cycle.caller.StoredBankMinutes > 0) {
    // Asking for one minute tests whether an event leaves room for an extension at all, before the
    // bank is offered.
    int extension = LimitExternalTime(node, 1);
    if (extension <= 0 || core.TimeBankDisabled) {
      SendLine(node, " Your Time has Expired");
      SendLine(node, "Bank Unavailable at this time");
    } else if (!CallerGone(node)) {
      node.cycle.OutputLine = " Your Time has Expired - Use Time Bank ([Y],N) ";
      GetNextAnswer(node);
      if (node.gone()) return;
      if (!node.cycle.terminal.OutputStopped) {
        TimeBank(node);
        if (node.gone()) return;
        // Opening the bank is not enough: the call goes on only if at least one full minute is
        // left afterwards.
        ended = ComputeMinutesLeft(node) < 1;
      }
    } else {
      return;
    }
  }
  if (!ended) return;
  if (core.EventShortened) {
    SendLine(node, "Sorry " + node.cycle.caller.CallerFirstName + " Board Access Restricted During Current Hours");
  }
  EndCall(node);
}

ElapsedParts SplitSeconds(Double elapsed) {
  ElapsedParts parts;
  // The parts are rounded, not cut, so a part can come out too high and the next one negative. For
  // 3590 seconds they are 1 hour, 0 minutes and -10 seconds.
  parts.hours = static_cast<int>(RoundHalfEven(elapsed / 3600));
  parts.minutes = static_cast<int>(RoundHalfEven((elapsed - Double(parts.hours) * 3600.0) / 60));
  parts.seconds = static_cast<int>(RoundHalfEven(elapsed - Double(parts.hours) * 3600.0 - Double(parts.minutes) * 60.0));
  // Seconds borrow first, because that can push the minutes below zero: 1, 0, -10 becomes 1, -1,
  // 50 and then 0 hours, 59 minutes, 50 seconds.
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

void SplitElapsedTime(Node& node) {
  ElapsedParts parts = SplitSeconds(SessionSeconds(node));
  CoreState& core = node.cycle.core;
  core.SessionHours = static_cast<int16_t>(parts.hours);
  core.SessionMinutesPart = static_cast<int16_t>(parts.minutes);
  core.SessionSecondsPart = static_cast<int16_t>(parts.seconds);
}

// ---- Commands ----------------------------------------------------------------------------

void ShowClock(Node& node) {
  if (CallerGone(node)) return;
  LocalTime now = node.platform.clock->Now();
  // Rounded once before the split, so minutes and seconds agree: 125.6 becomes 126, shown as 2
  // mins and 6 secs.
  long long seconds = RoundHalfEven(SessionSeconds(node));
  SendLineEnds(node, 1);
  SendLine(node, "It's Now: " + LongDateText(now) + " at " + ClockTimeText(now));
  SendLine(node, "Time On:" + IntegerText(seconds / 60) + " mins," + IntegerText(seconds % 60) + " secs");
  SpeakPhrase(node, 7);
}

namespace {

void ShowBankStatistics(Node& node) {
  SendLineEnds(node, 1);
  SendLine(node, "Time Bank Statistics:");
  SendLineEnds(node, 1);
  SendLine(node, "  Maximum Allowable:    " + IntegerText(node.config.TimeBankMax) + " Mins");
  SendLine(node, "  Current Bank Balance: " + IntegerText(node.cycle.core.TimeBankBalance) + " Mins");
  SendLineEnds(node, 1);
}

// One deposit or withdrawal; back to the bank's prompt in every case.
void BankTransaction(Node& node, bool withdraw) {
  CoreState& core = node.cycle.core;
  int most = 0;
  if (withdraw) {
    if (core.TimeBankDisabled) {
      SendLineEnds(node, 1);
      SendLine(node, "Time Bank Withdrawal In-Active at this Time");
      SendLineEnds(node, 1);
      return;
    }
    most = core.TimeBankBalance;
  } else {
    // The balance is one byte of the caller's record: it can never hold more than 255.
    most = std::min<int>(node.config.TimeBankMax, 255) - core.TimeBankBalance;
    if (most <= 0) {
      SendLine(node, "Already deposited max of" + IntegerText(node.config.TimeBankMax));
      node.cycle.terminal.WordLimit = 0;
      return;
    }
    // A deposit cannot exceed the time left. TimeBank recomputes MinutesLeft before each prompt,
    // so the value is current here.
    most = std::min<int>(most, core.MinutesLeft);
  }
  if (most <= 0) return;
  const std::string action = withdraw ? "Withdraw" : "Deposit";
  std::optional<int> answer = EditNumberField(node, {action + " how many mins", 0, 0, most});
  // No answer and an answer of 0 both leave the balance as it is, with nothing logged.
  if (!answer || *answer == 0) return;
  int minutes = *answer;
  WriteCallersLog(node, action + " " + IntegerText(minutes) + " mins.", LogKind::Untimed);
  if (withdraw) {
    // A withdrawal may be cut to fit a coming event, and only the granted minutes are taken from
    // the balance.
    minutes = LimitExternalTime(node, minutes);
    if (minutes == 0) return;
  } else {
    // From here on a positive number is time gained by the call. Depositing 10 makes it -10: the
    // allowance loses 600 seconds, while the minutes used today and the balance each go up by 10.
    minutes = -minutes;
  }
  core.SessionAllowedSeconds += Double(minutes) * 60.0;
  // Without a daily limit AllowedMinutes ignores the minutes used today, so the change is also
  // kept in UncountedSeconds; otherwise the next RecomputeSessionMinutes would drop it. With a
  // daily limit MinutesUsedToday carries it, and adding it here would count it twice.
  if (node.config.DailyMinutesLimit == 0) core.UncountedSeconds += Double(minutes) * 60.0;
  core.MinutesUsedToday = static_cast<int16_t>(core.MinutesUsedToday - minutes);
  core.TimeBankBalance = static_cast<int16_t>(std::clamp(core.TimeBankBalance - minutes, 0, 255));
}

}  // namespace

void TimeBank(Node& node) {
  TerminalState& terminal = node.cycle.terminal;
  // The statistics are skipped when words are still stacked, as the caller has then already typed
  // ahead.
  if (terminal.WordLimit <= terminal.WordIndex) ShowBankStatistics(node);
  for (;;) {
    if (node.gone()) return;
    // Recomputed on every round, since a transaction changes the allowance and time runs on at the
    // prompt.
    int minutes = ComputeMinutesLeft(node);
    std::string prompt = IntegerText(minutes) + " mins left.  D)eposit, ";
    if (!node.cycle.core.TimeBankDisabled) prompt += "W)ithdraw, ";
    prompt += "B)alance, H)elp, [Q]uit";
    node.cycle.OutputLine = prompt;
    GetNextAnswer(node);
    if (node.gone()) return;
    std::string answer = UpperCase(terminal.TypedLine);
    // An empty answer leaves the bank, as the default [Q] in the prompt says.
    if (terminal.InputWordCount < 1 || answer.empty()) return;
    switch (answer[0]) {
      case 'Q':
        return;
      case 'B':
        ShowBankStatistics(node);
        break;
      case '?':
      case 'H':
        ShowDisplayFile(
            node, node.config.HelpFilePrefix + "UB" + node.config.HelpFileExtension,
            DisplayStyle::Stoppable);
        break;
      case 'D':
        BankTransaction(node, false);
        break;
      case 'W':
        // Still accepted when the prompt leaves withdrawals out; BankTransaction then tells the
        // caller they are not active.
        BankTransaction(node, true);
        break;
      default:
        break;
    }
  }
}

// ---- The daily event ----------------------------------------------------------------------

bool EventIsDue(Node& node) {
  const CoreState& core = node.cycle.core;
  if (core.EventSeconds <= 0) return false;
  LocalTime now = node.platform.clock->Now();
  if (LongDateText(now) == core.LastEventDate) return false;
  Double seconds = now.SecondsSinceMidnight();
  // The event may start late, but only on the same day and before 23:59:00. An event set for 2:30
  // is due from second 9000 up to, but not including, 86340.
  return seconds >= core.EventSeconds && seconds < LastEventStart;
}

std::string EventMarkerLine(std::string_view markerName) {
  // Names under three characters give an empty line; from longer ones at most seven characters are
  // taken, starting at the third.
  if (markerName.size() < 3) return std::string();
  return std::string(markerName.substr(2, 7));
}

void WriteEventMarkerFile(Node& node) {
  CoreState& core = node.cycle.core;
  LocalTime now = node.platform.clock->Now();
  auto today = [&](NodeRecord& record) { record.SetLastEventDate(DosDate{now.year, now.month, now.day}); };
  // Today goes into this node's record, so that the event runs once a day. Each node writes
  // only its own record: when the message-file lock cannot be had the date is written all the
  // same, or the restarted node would run the event again and again.
  int16_t mode = node.cycle.ModeWord;
  if (UpdateNodeRecord(node, today) == NodeRecordUpdate::kLockFailed) {
    // The failed lock must not count as the end of a call, so the earlier ModeWord is put back
    // before the date is written without the lock.
    node.cycle.ModeWord = mode;
    UpdateNodeRecordInOpenFile(node, today);
  }

  std::string name = DosDirectoryPart(node.config.CallersLogName) + "MVTM" + core.commandLine.NodeText + ".DEF";
  OpenFileForOutput(node, name);
  if (node.cycle.ErrorCode == 0) WriteTextLine(node, 2, EventMarkerLine(name), false);
  NodeFiles(node).Close(2);

  // A node with a modem leaves the line ready for the event's own use of it.
  bool localOnly = !node.config.PortName.empty() && node.config.PortName.back() < '1';
  // A port named COM0 ends in a digit below 1 and counts as local, so no modem is reset for it. An
  // empty port name does not count as local here.
  if (!localOnly) ResetLineAfterCall(node);
}

}  // namespace morv
