/*
 * Checks the time accounting on a fake platform whose clock moves only when a test moves it. The
 * first tests feed the pure conversions plain numbers: clock texts, seconds since midnight, day
 * numbers, event seconds, allowance and the hour split. The later ones run on a logged-on call
 * that starts at 13:00 with 60 minutes, advance the clock, queue the caller's keys before the call
 * that reads them, and then read the captured output and the node's fields. The last two write the
 * event's day into a real message file in a scratch directory and look at the bytes.
 */
#include "core/time_accounting.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "messages/message_file.h"
#include "terminal/modem.h"
#include "tests/support/fake_platform.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The date is fixed at 7 March 2026, so a table case needs to give only the time of day.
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

// The cases sit on the edges of the conversion: midnight keeps "00" instead of becoming 12, 12:30
// turns to PM without losing its 12, and from 13:00 on 12 is taken off with a blank in place of a
// leading zero, so 13:05 gives " 1:05 PM".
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

// Day, month, hour and minute are all single digits here, so a missing leading zero would show.
// The packed word holds the years since 1980 above bit 9, the month in bits 5 to 8 and the day in
// the low five bits: 46, 12 and 17 give 12-17-2026.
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

// A negative difference gets one day added: 30 - 86370 is -86340, and with 86400 that makes 60.
// The deadline of 86410 goes the same way, 30 - 86410 + 86400 = 20.
TEST(SecondsSinceMidnight, ElapsedCrossesMidnight) {
  EXPECT_DOUBLE_EQ(ElapsedSince(100, 40), 60);
  EXPECT_DOUBLE_EQ(ElapsedSince(30, 86370), 60);           // 23:59:30 to 00:00:30
  EXPECT_DOUBLE_EQ(ElapsedSince(86399, 86399), 0);
  EXPECT_DOUBLE_EQ(ElapsedSince(30, 86400 + 10), 20);      // a deadline beyond midnight
}

// The difference is moved by a day when it leaves the half-day range. From 86000 to 400 it is
// -85600, which becomes 800; from 400 to 86000 it is 85600, which becomes -800. The last case is
// already 800 and needs no folding.
TEST(SecondsSinceMidnight, UntilIsFoldedIntoHalfADay) {
  EXPECT_DOUBLE_EQ(SecondsUntil(3600, 7200), 3600);
  EXPECT_DOUBLE_EQ(SecondsUntil(7200, 3600), -3600);
  EXPECT_DOUBLE_EQ(SecondsUntil(86000, 400), 800);         // tomorrow, shortly after midnight
  EXPECT_DOUBLE_EQ(SecondsUntil(400, 86000), -800);        // yesterday, shortly before it
  EXPECT_DOUBLE_EQ(SecondsUntil(86000, 86400 + 400), 800);
}

// 29 February 2024 lies between the March days of 2023 and 2024, hence 366, and not between those
// of 2024 and 2025, hence 365. For the same reason two days after 28 February 2024 is 1 March.
TEST(DayNumbers, LeapYearSpacing) {
  EXPECT_EQ(DateToDayNumber(2025, 3, 1) - DateToDayNumber(2024, 3, 1), 365);
  EXPECT_EQ(DateToDayNumber(2024, 3, 1) - DateToDayNumber(2023, 3, 1), 366);
  EXPECT_EQ(DateToDayNumber(2024, 13, 5), DateToDayNumber(2024, 1, 5));
  EXPECT_EQ(DayNumberToDate(DateToDayNumber(2024, 2, 28), 2), "03/01/24");
}

// The C library serves as the independent calendar. Only tm_mday of `day` grows, far past 31, and
// mktime turns a copy of it into a real date. Noon is used so that a shift of an hour for daylight
// saving cannot move the result to another day.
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
    // The text has a two-digit year, so this proves month, day and year within the century only.
    // ASSERT stops at the first wrong day instead of reporting thousands.
    ASSERT_EQ(DayNumberToDate(number, 0), expected) << year;
    ++checked;
    day.tm_mday += 1;
  }
  EXPECT_EQ(checked, 43830);  // 120 years, 30 of them leap years
}

// The number is read as hours times 100 plus minutes, so 5 means 00:05 and gives 300 seconds, not
// five hours.
TEST(Event, SecondsOfEventTime) {
  EXPECT_EQ(EventSecondsOf(0), 0);
  EXPECT_EQ(EventSecondsOf(-5), 0);
  EXPECT_EQ(EventSecondsOf(2330), 23 * 3600 + 30 * 60);
  EXPECT_EQ(EventSecondsOf(5), 300);
}

// Thirty seconds late stays negative, so the event still counts as now. A hundred seconds late is
// past the one-minute grace and comes back as 43300, more than half a day ahead, which keeps a
// missed event from ending calls.
TEST(Event, PassedMoreThanAMinuteAgoIsFarAway) {
  EXPECT_DOUBLE_EQ(SecondsToEvent(1000, 1600), 600);
  EXPECT_DOUBLE_EQ(SecondsToEvent(1030, 1000), -30);
  EXPECT_DOUBLE_EQ(SecondsToEvent(1100, 1000), 43300);
}

// With a daily limit the result is the smaller of the session limit and what the day has left, 90
// - 50 = 40. Negative used minutes are banked time and lift the cap: 90 + 20 = 110. An overdrawn
// day gives a negative number, 90 - 100 = -10, and is not raised to 0.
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

// Rounding to whole seconds comes before the split, so 3599.6 gives 1:00:00 and never a part of
// 60. The pair 1799 and 1800 would expose a minute or hour that is rounded up instead of cut off.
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

// The search resumes one character after each hit, so overlapping matches count too. Tests use it
// where a notice must appear exactly once, which a plain find could not show.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A caller on line since 13:00 on 7 March 2026 with 60 minutes a call.
struct CallFixture : TerminalFixture {
  // The order matters: the clock is set before the session start is taken from it, and the limits
  // are set before they are saved, since WarnOfEvent later restores the saved copy. The allowance
  // comes last because it is worked out from these limits.
  CallFixture() {
    clock->SetLocalTime(2026, 3, 7, 13, 0, 0);
    node.config.SessionMinutes = 60;
    node.config.TimeBankMax = 30;
    SaveConfiguredTimeLimits(node);
    StartSessionClock(node);
    RecomputeSessionMinutes(node);
  }
  std::string Output() { return port->output(); }
  // Both fields must change together. The seconds are derived from EventTime during node set-up,
  // which this fixture does not run; setting only the HHMM value would leave the old seconds in
  // force.
  void SetEvent(int hhmm) {
    node.config.EventTime = static_cast<int16_t>(hhmm);
    node.cycle.core.EventSeconds = EventSecondsOf(hhmm);
  }
};

// The call starts 30 seconds before midnight and the clock then runs 90 seconds, to 00:01:00. A
// plain subtraction would give a large negative time from here on; each expected value needs the
// day change taken into account.
TEST(SessionClock, ElapsedAcrossMidnight) {
  CallFixture f;
  f.clock->SetLocalTime(2026, 3, 7, 23, 59, 30);
  f.node.cycle = CycleState{};  // a new cycle takes the clock afresh
  // SecondsSince leaves a negative ModeWord alone, so the new cycle gets the value of a caller who
  // is present before mode 1 is tried.
  f.node.cycle.ModeWord = 1;
  StartSessionClock(f.node);
  EXPECT_DOUBLE_EQ(f.node.cycle.core.SessionStartTimer, 86370);
  f.clock->Advance(90);
  EXPECT_DOUBLE_EQ(SessionSeconds(f.node), 90);
  EXPECT_DOUBLE_EQ(SecondsSince(f.node, 86370, 2), 90);
  // Mode 1 says in ModeWord whether the time is still ahead ...
  EXPECT_DOUBLE_EQ(SecondsSince(f.node, 100, 1), 40);
  EXPECT_EQ(f.node.cycle.ModeWord, 1);
  // It is now 60 seconds past midnight, and 86390 was 70 seconds ago: 86390 - 60 is 86330, which
  // folds to -70 and makes ModeWord 2.
  EXPECT_DOUBLE_EQ(SecondsSince(f.node, 86390, 1), -70);
  EXPECT_EQ(f.node.cycle.ModeWord, 2);
  // ... but never overwrites a caller who is gone.
  f.node.cycle.ModeWord = -1;
  // The returned seconds do not matter here; the call is made for what it does to ModeWord.
  SecondsSince(f.node, 100, 1);
  EXPECT_EQ(f.node.cycle.ModeWord, -1);
}

// Ten minutes really pass, and then the wall clock is set back and forward without any time
// passing. Both readings must still be 60 - 10 = 50 minutes; a session time taken from the wall
// clock would be wrong by an hour each way.
TEST(SessionClock, ClockStepsChargeNothing) {
  CallFixture f;
  f.clock->Advance(600);
  // Daylight saving ends: the wall clock goes back an hour; then it jumps forward two.
  f.clock->SetLocalTime(2026, 3, 7, 12, 10, 0);
  EXPECT_DOUBLE_EQ(SessionSeconds(f.node), 600);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 50);
  f.clock->SetLocalTime(2026, 3, 7, 14, 10, 0);
  f.clock->AdvanceMillis(0);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 50);
  // Waits run on the monotonic clock too.
  int64_t before = f.clock->MonotonicMillis();
  WaitSeconds(f.node, 3);
  EXPECT_EQ(f.clock->MonotonicMillis() - before, 3000);
  // Less than a second returns at once, so the total since `before` stays at 3000.
  WaitSeconds(f.node, 0.5);
  EXPECT_EQ(f.clock->MonotonicMillis() - before, 3000);
}

// 3723 seconds are 3600 + 120 + 3, so each part has a different value and a mix-up would show.
// Mark 1 and mark 2 work as a pair: the 150 seconds between them are added to UncountedSeconds.
TEST(SessionClock, SplitElapsedTimeAndUncountedStretches) {
  CallFixture f;
  f.clock->Advance(3723);
  SplitElapsedTime(f.node);
  EXPECT_EQ(f.node.cycle.core.SessionHours, 1);
  EXPECT_EQ(f.node.cycle.core.SessionMinutesPart, 2);
  EXPECT_EQ(f.node.cycle.core.SessionSecondsPart, 3);
  AccountExternalTime(f.node, 1);
  f.clock->Advance(150);
  AccountExternalTime(f.node, 2);
  EXPECT_DOUBLE_EQ(f.node.cycle.core.UncountedSeconds, 150);
}

// The event is 600 seconds away, so the first reading cuts the allowance from 3600 to 600. A
// minute later 540 seconds are left, and because the allowance already fits the event there is no
// second notice.
TEST(Event, ShortensTheCallOnceWithOneNotice) {
  CallFixture f;
  f.SetEvent(1310);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 10);
  EXPECT_DOUBLE_EQ(f.node.cycle.core.SessionAllowedSeconds, 600);
  f.clock->Advance(60);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 9);
  EXPECT_EQ(Count(f.Output(), "Shortened session time to 10 min for scheduled event"), 1);
  // The shorter text also catches a second notice with another figure, such as 9 min, which the
  // line above would miss.
  EXPECT_EQ(Count(f.Output(), "Shortened"), 1);
}

// LastEventDate is compared with today's date in the "mm-dd-yyyy" form. It is cleared before the
// second half so that the event time of 0 alone is what leaves the call at 60 minutes.
TEST(Event, AlreadyRunTodayOrNoneLeavesTheCallAlone) {
  CallFixture f;
  f.SetEvent(1310);
  f.node.cycle.core.LastEventDate = "03-07-2026";
  EXPECT_EQ(ComputeMinutesLeft(f.node), 60);
  f.SetEvent(0);
  f.node.cycle.core.LastEventDate.clear();
  EXPECT_EQ(ComputeMinutesLeft(f.node), 60);
  EXPECT_EQ(f.Output(), "");
}

// Setting the wall clock adds nothing to the session time, so without the event a full 60 minutes
// would be left. The event is 30 seconds past, inside the one-minute grace, and brings the rest
// below one minute.
TEST(Event, PassedHalfAMinuteAgoEndsTheCallNow) {
  CallFixture f;
  f.clock->SetLocalTime(2026, 3, 7, 13, 10, 30);
  f.SetEvent(1310);
  EXPECT_LT(ComputeMinutesLeft(f.node), 1);
}

// The start of the window belongs to it and the end does not: an event at 23:30 is due from
// 23:30:00 on, and 23:59:00, which is second 86340, is already too late.
TEST(Event, DueTest) {
  struct Case {
    int eventTime, hour, minute, second;
    const char* lastRun;
    bool due;
  } cases[] = {
      {2330, 23, 45, 0, "", true},
      {2330, 23, 30, 0, "", true},
      {2330, 23, 29, 59, "", false},
      {2330, 23, 59, 30, "", false},   // 86340 is the last moment
      {2359, 23, 59, 0, "", false},    // so an event at 23:59 never runs
      {2359, 23, 59, 59, "", false},
      {2330, 23, 45, 0, "03-07-2026", false},  // ran today already
      {2330, 23, 45, 0, "03-06-2026", true},
      {0, 12, 0, 0, "", false},
  };
  for (const Case& c : cases) {
    // Each case gets its own call, so neither the clock nor any state from an earlier case carries
    // over.
    CallFixture f;
    f.clock->SetLocalTime(2026, 3, 7, c.hour, c.minute, c.second);
    f.SetEvent(c.eventTime);
    f.node.cycle.core.LastEventDate = c.lastRun;
    EXPECT_EQ(EventIsDue(f.node), c.due) << c.eventTime << " at " << c.hour << ":" << c.minute << ":" << c.second;
  }
}

// The 24 checks run from 0 to 230 seconds, so the last one sees 70 of the 300 seconds left, which
// is still one minute. Several checks in a row fall in the same minute, and yet each alert may
// appear just once.
TEST(TimeUp, AlertsAtThreeTwoAndOneMinuteEachOnce) {
  CallFixture f;
  f.node.config.SessionMinutes = 5;
  RecomputeSessionMinutes(f.node);
  for (int step = 0; step < 24; ++step) {  // 4 minutes in 10-second steps, 1 minute left
    HandleTimeUp(f.node);
    f.clock->Advance(10);
  }
  EXPECT_EQ(Count(f.Output(), "ALERT: Auto-Disconnect in ( 3) min.!"), 1);
  EXPECT_EQ(Count(f.Output(), "ALERT: Auto-Disconnect in ( 2) min.!"), 1);
  EXPECT_EQ(Count(f.Output(), "ALERT: Auto-Disconnect in ( 1) min.!"), 1);
  EXPECT_EQ(Count(f.Output(), "ALERT"), 3);
  EXPECT_FALSE(f.node.gone());
}

// One second more than the 3600 allowed is enough. With nothing in the bank the caller is not
// asked about it.
TEST(TimeUp, WithoutBankedMinutesTheCallEnds) {
  CallFixture f;
  f.clock->Advance(3601);
  HandleTimeUp(f.node);
  EXPECT_EQ(f.node.cycle.ModeWord, -1);
  EXPECT_EQ(Count(f.Output(), "Time Bank"), 0);
}

// The banked minutes are the same as in the next test; the withdrawal switch alone turns the offer
// into a refusal and ends the call.
TEST(TimeUp, BankUnavailableWhenWithdrawalsAreOff) {
  CallFixture f;
  f.node.cycle.caller.StoredBankMinutes = 10;
  f.node.cycle.core.TimeBankBalance = 10;
  f.node.cycle.core.TimeBankDisabled = true;
  f.clock->Advance(3601);
  HandleTimeUp(f.node);
  EXPECT_EQ(f.node.cycle.ModeWord, -1);
  EXPECT_EQ(Count(f.Output(), " Your Time has Expired\r\nBank Unavailable at this time"), 1);
}

TEST(TimeUp, BankedMinutesExtendTheCall) {
  CallFixture f;
  f.node.cycle.caller.StoredBankMinutes = 10;
  f.node.cycle.core.TimeBankBalance = 10;
  f.clock->Advance(3601);
  // The first Return takes the default Yes to the bank question, then come the withdrawal, its 5
  // minutes and the quit from the bank.
  f.port->QueueInput("\rW\r5\rQ\r");
  HandleTimeUp(f.node);
  EXPECT_EQ(f.node.cycle.ModeWord, 1);
  EXPECT_NE(f.Output().find(" Your Time has Expired - Use Time Bank ([Y],N) "), std::string::npos);
  EXPECT_NE(f.Output().find("Withdraw how many mins ( 0 - 10, [Q]uit)"), std::string::npos);
  EXPECT_EQ(f.node.cycle.core.TimeBankBalance, 5);
  EXPECT_EQ(f.node.cycle.core.MinutesUsedToday, -5);
  // The withdrawal raises the allowance to 65 minutes, or 3900 seconds. After 3601 seconds 299 are
  // left, and only whole minutes count, so 4.
  EXPECT_EQ(ComputeMinutesLeft(f.node), 4);
}

// EventShortened is set by hand, so the refusal ends with the text about restricted hours,
// addressed by first name.
TEST(TimeUp, DecliningTheBankEndsTheCall) {
  CallFixture f;
  f.node.cycle.caller.StoredBankMinutes = 10;
  f.node.cycle.core.TimeBankBalance = 10;
  f.node.cycle.core.EventShortened = true;
  f.node.cycle.caller.CallerFirstName = "JOHN";
  f.clock->Advance(3601);
  f.port->QueueInput("N\r");
  HandleTimeUp(f.node);
  EXPECT_EQ(f.node.cycle.ModeWord, -1);
  EXPECT_NE(f.Output().find("Sorry JOHN Board Access Restricted During Current Hours"), std::string::npos);
}

// A negative count sets no limit at all: the session limit, the extension and the output stay as
// they would be without a front end.
TEST(HandedOverMinutes, MoreThanADayIsNoLimit) {
  CallFixture f;
  f.node.cycle.core.HandedOverMinutes = -1;
  WarnOfEvent(f.node);
  EXPECT_EQ(f.node.config.SessionMinutes, 60);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 60);
  EXPECT_EQ(LimitExternalTime(f.node, 10), 10);
  EXPECT_FALSE(f.node.cycle.core.EventShortened);
  EXPECT_EQ(f.Output(), "");
}

// 45 minutes are fewer than the configured 60, so WarnOfEvent overwrites the session limit itself.
// The second WarnOfEvent gets back to 60 only because the fixture saved the limits beforehand.
TEST(HandedOverMinutes, AShorterHandOverShortensTheCall) {
  CallFixture f;
  f.node.cycle.core.HandedOverMinutes = 45;
  WarnOfEvent(f.node);
  EXPECT_EQ(f.node.config.SessionMinutes, 45);
  EXPECT_TRUE(f.node.cycle.core.EventShortened);
  EXPECT_NE(f.Output().find("Mail/Maintenance event scheduled to start in  45 Minutes.\r\n"
                            "Shortened your time on for this call"), std::string::npos);
  EXPECT_EQ(LimitExternalTime(f.node, 10), 0);
  EXPECT_NE(f.Output().find("Extension reduced to 0 due to External Event"), std::string::npos);
  // The next call on the same configuration starts from the configured limits again.
  f.node.cycle.core.HandedOverMinutes = 0;
  WarnOfEvent(f.node);
  EXPECT_EQ(f.node.config.SessionMinutes, 60);
}

// The room for an extension is the time to the event less the minutes left, here 10 - 60 = -50,
// and it must come out as 0. The event is then switched off so that the handed-over 30 minutes
// decide alone.
TEST(LimitExternalTime, NeverTurnsAnExtensionIntoADeduction) {
  CallFixture f;
  f.SetEvent(1310);  // ten minutes away, while the allowance still says an hour
  EXPECT_EQ(LimitExternalTime(f.node, 5), 0);
  EXPECT_NE(f.Output().find("Extension reduced to 0 due to Scheduled Event"), std::string::npos);
  f.SetEvent(0);
  f.node.cycle.core.HandedOverMinutes = 30;  // below the 60 configured minutes
  EXPECT_EQ(LimitExternalTime(f.node, 5), 0);
  EXPECT_EQ(LimitExternalTime(f.node, -5), 0);
}

// 30 minutes to the event less the 20 left give room for 10, so 15 is cut to 10 while 8 passes
// unchanged.
TEST(LimitExternalTime, ShortensToTheEvent) {
  CallFixture f;
  f.node.config.SessionMinutes = 20;
  RecomputeSessionMinutes(f.node);
  f.SetEvent(1330);  // 30 minutes away, 20 left
  EXPECT_EQ(LimitExternalTime(f.node, 15), 10);
  EXPECT_NE(f.Output().find("Extension reduced to 10 due to Scheduled Event"), std::string::npos);
  EXPECT_EQ(LimitExternalTime(f.node, 8), 8);
}

// The configured maximum of 300 would allow 50 more minutes, but the balance must fit a byte, so
// only 255 - 250 = 5 are offered. The 9 is refused with the range and asked again. At 255 the bank
// counts as full, though the message names the configured 300.
TEST(TimeBankCommand, DepositStopsAtWhatOneByteHolds) {
  CallFixture f;
  f.node.config.TimeBankMax = 300;
  f.node.cycle.core.TimeBankBalance = 250;
  f.port->QueueInput("D\r9\r5\rQ\r");
  TimeBank(f.node);
  EXPECT_NE(f.Output().find("Deposit how many mins ( 0 - 5, [Q]uit)"), std::string::npos);
  EXPECT_NE(f.Output().find("Min  0, Max  5"), std::string::npos);
  EXPECT_EQ(f.node.cycle.core.TimeBankBalance, 255);
  EXPECT_EQ(f.node.cycle.core.MinutesUsedToday, 5);
  EXPECT_DOUBLE_EQ(f.node.cycle.core.SessionAllowedSeconds, 55 * 60);
  // Full: the bank says so and asks nothing.
  f.port->TakeOutput();
  f.port->QueueInput("D\rQ\r");
  TimeBank(f.node);
  EXPECT_NE(f.Output().find("Already deposited max of 300"), std::string::npos);
  EXPECT_EQ(f.Output().find("Deposit how many"), std::string::npos);
}

TEST(TimeBankCommand, StatisticsPromptAndLoggedWithdrawal) {
  CallFixture f;
  f.node.config.CallersLogName = "C:\\CALLERS.LOG";
  OpenCallersLog(f.node);
  f.node.cycle.core.TimeBankBalance = 12;
  f.port->QueueInput("W\r7\rQ\r");
  TimeBank(f.node);
  std::string out = f.Output();
  EXPECT_NE(out.find("Time Bank Statistics:\r\n\r\n  Maximum Allowable:     30 Mins\r\n"
                     "  Current Bank Balance:  12 Mins\r\n"), std::string::npos);
  EXPECT_NE(out.find(" 60 mins left.  "), std::string::npos);
  EXPECT_NE(out.find("eposit"), std::string::npos);
  EXPECT_NE(out.find("ithdraw"), std::string::npos);
  EXPECT_EQ(f.node.cycle.core.TimeBankBalance, 5);
  EXPECT_EQ(ComputeMinutesLeft(f.node), 67);
  EXPECT_EQ(f.dir.Read("CALLERS.LOG").substr(0, 25), "     Withdraw  7 mins.   ");
  // Withdrawals switched off: the prompt leaves W out and W is refused.
  f.port->TakeOutput();
  f.node.cycle.core.TimeBankDisabled = true;
  f.port->QueueInput("W\rQ\r");
  TimeBank(f.node);
  // The comma matters: it matches the choice in the prompt, while the refusal expected next also
  // contains "ithdraw", followed by "al".
  EXPECT_EQ(f.Output().find("ithdraw,"), std::string::npos);
  EXPECT_NE(f.Output().find("Time Bank Withdrawal In-Active at this Time"), std::string::npos);
  EXPECT_EQ(f.node.cycle.core.TimeBankBalance, 5);
}

TEST(ClockCommand, DateTimeAndTimeOn) {
  CallFixture f;
  f.clock->Advance(125);
  ShowClock(f.node);
  EXPECT_NE(f.Output().find("It's Now: 03-07-2026 at 13:02:05\r\nTime On: 2 mins, 5 secs"), std::string::npos);
}

// The node is number 2 but owns record 3 of the message file, so the two must not be confused: the
// record number finds the date columns, and the node's text names the marker file.
struct EventMarkerFixture : CallFixture {
  fixtures::MessageFileFixture messages{4};
  EventMarkerFixture() {
    messages.WriteTo(dir / "MESSAGES");
    dir.MakeDir("LOGS");
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageFileName = "MESSAGES";
    node.cycle.core.NodeRecordNumber = 3;
    node.config.NodeCount = 4;
    node.cycle.core.commandLine.NodeText = "2";
    node.config.CallersLogName = "C:\\LOGS\\CALLERS.LOG";
    node.config.PortName = "COM2";
  }
  // Columns 77-78 of this node's record.
  uint16_t EventDay() {
    // Record 3 starts at byte 256, and column 77 counted from 1 is offset 76 within it, so the two
    // bytes are at 332 and 333.
    std::string bytes = dir.Read("MESSAGES").substr(2 * 128 + 76, 2);
    // The low byte comes first. Going through uint8_t keeps a byte of 128 or more from turning
    // negative and filling the upper bits.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
  }
};

TEST(EventMarker, RecordsTheDayAndLeavesTheMarker) {
  EventMarkerFixture f;
  WriteEventMarkerFile(f.node);
  EXPECT_EQ(f.EventDay(), EncodeDosDate(DosDate{2026, 3, 7}));
  EXPECT_EQ(f.dir.Read("LOGS/MVTM2.DEF"), "\\LOGS\\M\r\n");
  EXPECT_EQ(f.port->opens, 1) << "the line is made ready for the event";
  EXPECT_EQ(DosDateLongText(f.EventDay()), "03-07-2026");
  // The rest of the message file is as it was.
  std::string want = f.messages.Bytes();
  std::string got = f.dir.Read("MESSAGES");
  // The two date bytes are put back to their old values, so the comparison of the whole file finds
  // a change anywhere else.
  got.replace(2 * 128 + 76, 2, want.substr(2 * 128 + 76, 2));
  EXPECT_EQ(got, want);
}

TEST(EventMarker, DayIsRecordedEvenWhenTheLockIsHeldElsewhere) {
  EventMarkerFixture f;
  f.node.config.PortName = "COM0";  // local only: the line is left alone
  f.node.config.NetworkType = 3;
  // The second node works in the same scratch directory, so its lock on the message file stands in
  // the way of the first one.
  Node other(FakePlatform(f.dir.path()));
  other.config.NetworkType = 3;
  other.cycle.messages.MessageFileName = "MESSAGES";
  // ASSERT is used because without this lock the rest of the test would prove nothing.
  ASSERT_EQ(NodeLock(other, LockAction::LockMessageFile), LockOutcome::Done);
  OpenMessageFile(f.node);  // as node set-up left it
  WriteEventMarkerFile(f.node);
  EXPECT_EQ(f.EventDay(), EncodeDosDate(DosDate{2026, 3, 7}));
  EXPECT_EQ(f.node.cycle.ModeWord, 1);
  EXPECT_TRUE(f.dir.Exists("LOGS/MVTM2.DEF"));
  EXPECT_EQ(f.port->opens, 0);
}

}  // namespace
}  // namespace morv
