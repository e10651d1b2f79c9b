/*
 * Replaces marker-and-code sequences in text with current values, applying each code's side effect
 * on the way. ExpandSmartText scans from left to right, turns a code's place in SmartTextCodes
 * into a number, and CodeValue maps that number to a value or a change of terminal state. Fixed
 * width, trimming, the chosen colour and a cut-off marker stay in TerminalState between calls, so
 * texts must be expanded in the order they are sent. The case numbers depend on the order of
 * SmartTextCodes: inserting a code there shifts every later one.
 */
#include "terminal/smart_text.h"

#include <cstdio>
#include <string_view>

#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace morv {

namespace {

// A number as digits: no sign blank, a minus sign kept.
std::string Digits(long long value) { return std::to_string(value); }

// The whole part of a count as digits, however large (never an exponent form).
std::string WholeDigits(Double value) {
  // Infinity and NaN have no digits to show.
  if (!IsFinite(value)) return "0";
  return FixedText(Floor(value), 0);
}

// Pads on the left only; values of 100 or more keep all their digits.
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

const std::string& Colour(Node& node, int n) {
  TerminalState& t = node.cycle.terminal;
  // TextColor is 1-based and HighlightColor 0-based, so n = 4 is the last text colour and n = 5 is
  // HighlightColor[0].
  return n <= 4 ? t.TextColor[n] : t.HighlightColor[n - 5];
}

// Minutes on line today: the minutes of the record's day when the last call was today and
// the caller's entry counts them, else only this call's.
std::string TimeOnLineToday(Node& node, Double seconds) {
  CallerState& caller = node.cycle.caller;
  CoreState& core = node.cycle.core;
  // Rounded before it is split, so 119.6 seconds gives 2:00 and not 1:60.
  const long long rounded = RoundHalfEven(seconds < 0 ? 0 : seconds);
  // The first eight characters of the last-call text are its date. Without the length check two
  // empty texts would compare equal and count as today.
  if (caller.Limits.TimeLockExempt != 0 && caller.CallerLastOnText.size() >= 8 &&
      caller.CallerLastOnText.compare(0, 8, core.ShortDateText) == 0) {
    const long long minutes = rounded / 60 + caller.UserRecordBuffer.UserRecTimeUsed();
    return Digits(minutes) + ":" + TwoDigits(static_cast<int>(rounded % 60));
  }
  return MinutesSecondsText(seconds);
}

// The value of code n, after its effect.
std::string CodeValue(Node& node, int n) {
  TerminalState& t = node.cycle.terminal;
  CallerState& caller = node.cycle.caller;
  CoreState& core = node.cycle.core;
  const NodeConfig& config = node.config;
  const bool sysop = caller.SysopSessionFlag != 0;
  // Numbers are places in SmartTextCodes: SL starts at offset 15, and 15 / 3 + 1 = 6.
  switch (n) {
    case 1:  // CS
      t.LinesOnPage = 0;
      return "";
    case 2:  // PB
      // A full line count makes the next page check pause. Non-stop output would suppress that
      // pause, so it is switched off here and remembered in PendingNonStop.
      t.LinesOnPage = t.PageLength;
      if (t.NonStopOutput) {
        t.NonStopOutput = false;
        t.PendingNonStop = true;
      }
      t.AnyKeyPrompt = true;
      return "";
    case 3:  // NS
      t.NonStopOutput = true;
      return "";
    case 4:  // FN
      return ProperCase(sysop ? config.SysopFirstName : caller.CallerFirstName);
    case 5:  // LN
      return ProperCase(sysop ? config.SysopLastName : caller.CallerLastName);
    case 6:  // SL
      return Digits(caller.CallerSecurity);
    case 7: {  // DT
      if (!node.platform.clock) return "";
      const LocalTime now = node.platform.clock->Now();
      return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year);
    }
    case 8:  // TM
      MakeClockText(node);
      return core.TimeOfDayText;
    case 9:  // TR
      // Brings MinutesLeft and SessionElapsedSeconds up to date; without it TR, TE and LT would
      // show figures from an earlier call.
      ComputeMinutesLeft(node);
      return Digits(core.MinutesLeft);
    case 10:  // TE
      ComputeMinutesLeft(node);
      return MinutesSecondsText(core.SessionElapsedSeconds);
    case 11:  // TL
      return MinutesSecondsText(caller.Limits.TimeLockSeconds);
    case 12:  // RP
      return Digits(config.RegistrationDays);
    case 13:  // RR
      return Digits(caller.DaysLeft);
    case 14:  // CT
      return TrimBlanks(caller.UserRecordBuffer.UserRecCity());
    case 15: case 16: case 17: case 18:  // C1-C4
      t.CurrentColour = Colour(node, n - 14);
      return t.CurrentColour;
    case 19: case 20: case 21: case 22:  // C5-C8: highlight colours 0-3
      t.CurrentColour = t.HighlightColor[n - 19];
      return t.CurrentColour;
    case 23:  // C0
      // Returns the normal colour but remembers none, so CurrentColour is empty after C0.
      t.CurrentColour.clear();
      return t.NormalColor;
    case 24:
      return WholeDigits(caller.TodayDownloads);
    case 25:
      return WholeDigits(caller.TodayDownloadBytes);
    case 26:
      return WholeDigits(caller.CallerDownloadBytes);
    case 27:
      return WholeDigits(caller.CallerUploadBytes);
    case 28:
      return Digits(caller.CallerDownloads);
    case 29:
      return Digits(caller.CallerUploads);
    case 30:
      return t.WorkFileName;
    case 31:
      // Takes effect on this very code, because the caller looks at the flag after CodeValue
      // returns: VY itself becomes three blanks, while VN disappears unless fixed width was also
      // asked for by argument.
      t.SmartTextFixedWidth = true;
      return "";
    case 32:
      t.SmartTextFixedWidth = false;
      return "";
    case 33:
      t.SmartTextTrim = true;
      return "";
    case 34:
      t.SmartTextTrim = false;
      return "";
    case 35:
      return config.BoardName;
    case 36:
      return core.commandLine.NodeId;
    case 37:
      return ProperCase(config.SysopFirstName);
    case 38:
      return ProperCase(config.SysopLastName);
    case 39:
      return node.cycle.conference.ConferenceName;
    case 40:
      return Digits(caller.DroppedCarrierCount);
    default:
      break;
  }
  if (n >= 41 && n <= 55) {  // C9, CA-CF, G0-G7: highlight colours 4-18
    // Code 41 gives index 4 and code 55 gives 18, the last element of the array.
    t.CurrentColour = t.HighlightColor[n - 37];
    return t.CurrentColour;
  }
  switch (n) {
    case 56:
      return t.ListingChoiceWord;
    case 57:
      return t.ListingScanHeader;
    case 58:
      return t.ListingDescription;
    case 59:
      ComputeMinutesLeft(node);
      return TimeOnLineToday(node, core.SessionElapsedSeconds);
    case 60:
      // Unlike Digits, this form keeps a leading sign blank, as in " 2400"; the TY code removes
      // it.
      return NumberText(t.ConnectSpeed);
    case 61:
      return IntegerText(core.TimeBankBalance);
    case 62:
      return caller.DefaultProtocol;
    default:
      return "";
  }
}

}  // namespace

std::string MinutesSecondsText(Double seconds) {
  const long long rounded = RoundHalfEven(seconds < 0 ? 0 : seconds);
  // Minutes are not carried into hours: 3600 seconds gives "60:00".
  return Digits(rounded / 60) + ":" + TwoDigits(static_cast<int>(rounded % 60));
}

void ExpandSmartText(Node& node, std::string& text, bool completeLine, bool fixedWidth) {
  TerminalState& t = node.cycle.terminal;
  const std::string& markerText = node.cycle.core.SmartTextMarker;
  // An empty marker setting makes the NUL character the marker.
  const char marker = markerText.empty() ? '\0' : markerText[0];
  if (!t.SmartTextCarry.empty()) {
    // Put back before the search, so a code cut in two is whole again: "{F" and "N, welcome"
    // become "{FN, welcome".
    text.insert(0, t.SmartTextCarry);
    t.SmartTextCarry.clear();
  }
  const std::string_view codes(SmartTextCodes);
  std::size_t p = text.find(marker);
  // Needs two characters behind the marker. When they are missing the loop ends with p still at
  // the marker, which the carry step below relies on.
  while (p != std::string::npos && p + 2 < text.size()) {
    const std::string_view code(text.data() + p + 1, 2);
    // Codes holding a blank are refused first, since the list's separators would otherwise match,
    // as " F" does. Two non-blank neighbours in the list are always one whole code, so a match
    // starts at a multiple of 3.
    const std::size_t at = code.find(' ') == std::string_view::npos ? codes.find(code)
                                                                      : std::string_view::npos;
    if (at == std::string_view::npos) {
      // Moves on by one character only, so that in "{XX{FN" the second marker is still found.
      p = text.find(marker, p + 1);
      continue;
    }
    std::string value = CodeValue(node, static_cast<int>(at / 3) + 1);
    if (t.SmartTextTrim) value = TrimBlanks(std::move(value));
    // How many characters of the text the value replaces. In fixed width a longer value also
    // covers the text behind the code, and a shorter one is padded to three.
    std::size_t width = 3;
    if (fixedWidth || t.SmartTextFixedWidth) {
      if (value.size() >= 3) {
        width = value.size();
      } else {
        value.resize(3, ' ');
      }
    }
    // Held at the end of the text, because a long value may reach past it and substr throws for a
    // start beyond the end.
    const std::size_t rest = p + width < text.size() ? p + width : text.size();
    text = text.substr(0, p) + value + text.substr(rest);
    // Resumes behind the inserted value, so a marker within the value is not expanded.
    p = text.find(marker, p + value.size());
  }
  if (p != std::string::npos && !completeLine) {
    // At most two characters are carried: the marker and perhaps one letter.
    t.SmartTextCarry = text.substr(p);
    text.resize(p);
  }
}

}  // namespace morv
