// Time accounting: the clock texts, the caller's minutes, the time bank, the daily event.
//
// Two clocks are used on purpose. Durations (the session's elapsed time, the marks around
// uncharged stretches, waits) come from `Timer`, which advances with the monotonic clock, so a
// clock step or a daylight-saving change never charges a caller an hour. Wall-clock time is
// kept for the texts, the event test and the fields that are stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/numbers.h"

namespace morv {

struct Node;

// ---- Clock texts --------------------------------------------------------------------------

// "mm-dd-yy".
std::string ShortDateText(const LocalTime& time);
// Twelve-hour time of 8 characters: "00:05 AM", "12:30 PM", " 1:05 PM".
std::string TimeOfDayText(const LocalTime& time);
// "mm-dd-yyyy".
std::string LongDateText(const LocalTime& time);
// "hh:mm:ss", 24-hour.
std::string ClockTimeText(const LocalTime& time);
// "mm-dd-yyyy" of a packed DOS date word (the node record keeps the event's last day so).
std::string DosDateLongText(uint16_t word);
std::string DosDateLongText(const DosDate& date);

// Refreshes the shared `ShortDateText` and `TimeOfDayText` from the wall clock.
void MakeClockText(Node& node);

// ---- Seconds since midnight ---------------------------------------------------------------

// Seconds from `stored` to `now`, 0 to below 86400: a stored time later than now counts as
// yesterday's. A stored time of 86400 or more is the same moment of the next day.
Double ElapsedSince(Double now, Double stored);
// Seconds from `now` until `stored`, folded into -43200..43200.
Double SecondsUntil(Double now, Double stored);

// The node's running clock in seconds since midnight. It starts from the wall clock the first
// time it is read in a call cycle and then advances with the monotonic clock only.
Double Timer(Node& node);

// Mode 2: the seconds elapsed since `stored` (a `Timer` value). Any other mode: the seconds
// from now until `stored`, and `ModeWord` := 1 when that is 0 or more, 2 when negative, unless
// `ModeWord` is negative already (a caller who is gone stays gone).
Double SecondsSince(Node& node, Double stored, int mode);

// Waits `seconds` (1 or more; less returns at once) on the monotonic clock, giving up the
// processor while it waits.
void WaitSeconds(Node& node, Double seconds);

// Takes the session's start now (the logon). The running clock restarts from the wall clock.
void StartSessionClock(Node& node);
// Seconds since `SessionStartTimer`.
Double SessionSeconds(Node& node);

// ---- The caller's minutes -----------------------------------------------------------------

// Node set-up, at every cycle start and again after a conference read its configuration:
// the event's seconds since midnight, the day it last ran (node record columns 77-78) and
// the configuration's session limits.
void PrepareTimeAccounting(Node& node, const DosDate& lastEventDay);
// Minutes of the allowance before `UncountedSeconds` (step 1 and 2 of the allowance).
int AllowedMinutes(int sessionMinutes, int dailyMinutesLimit, int minutesUsedToday);
// `SessionAllowedSeconds` from the session and daily limits and the minutes used today.
void RecomputeSessionMinutes(Node& node);
// Keeps the configuration's session limits so that `WarnOfEvent` can restore them (node
// set-up calls it every cycle, and again after a conference read its own configuration).
void SaveConfiguredTimeLimits(Node& node);
// At logon and after a conference or door changed the limits: the limits of the
// configuration (or the password-file entry), a front end's event, then the allowance.
void WarnOfEvent(Node& node);

// Refreshes `SessionElapsedSeconds`, shortens the allowance before the daily event and
// returns (and sets) `MinutesLeft`.
int ComputeMinutesLeft(Node& node);
// ComputeMinutesLeft, then " n min left" to the caller.
void ShowMinutesLeft(Node& node);
// The check before each command prompt: alerts at 3, 2 and 1 minutes, the time bank or the
// end of the call (`ModeWord` -1) when the time is up.
void HandleTimeUp(Node& node);
// Shortens an extension of `minutes` so that it neither runs into the event nor past the
// minutes a front end handed over; never below 0.
int LimitExternalTime(Node& node, int minutes);
// 1 marks the start, 2 the end of a stretch whose time is not charged to the daily time.
void AccountExternalTime(Node& node, int mode);

struct ElapsedParts {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};
ElapsedParts SplitSeconds(Double elapsed);
// `SessionHours`, `SessionMinutesPart`, `SessionSecondsPart` from the seconds since logon.
void SplitElapsedTime(Node& node);

// ---- Commands ----------------------------------------------------------------------------

// Command 27: deposits into and withdrawals from the caller's time bank.
void TimeBank(Node& node);
// Command 28: the date, the time and the time on line.
void ShowClock(Node& node);

// ---- Day numbers --------------------------------------------------------------------------

// Day number of a date (full year); a month outside 1-12 counts as 1.
Double DateToDayNumber(int year, int month, int day);
// "mm/dd/yy" of a day number plus an offset of days.
std::string DayNumberToDate(Double dayNumber, Double offset);

// ---- The daily event ----------------------------------------------------------------------

// `EventTime` (HHMM) as seconds since midnight; 0 or negative means no event.
Double EventSecondsOf(int eventTime);
// Seconds until the event from the wall clock, a passed event counting as far away once it
// is more than a minute late.
Double SecondsToEvent(Double now, Double eventSeconds);
// True when the event is set, has not run today, and the time of day is at or after it and
// before 23:59.
bool EventIsDue(Node& node);
// The marker file's one line: the seven characters from the third of its own full name.
std::string EventMarkerLine(std::string_view markerName);
// Records today as the event's day in the node record and leaves the marker file for the
// batch file that runs the node.
void WriteEventMarkerFile(Node& node);

}  // namespace morv
