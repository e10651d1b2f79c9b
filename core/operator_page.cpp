#include "core/operator_page.h"

#include <string>
#include <utility>

#include "callers/logon_checks.h"
#include "callers/operator_chat.h"
#include "callers/status_line.h"
#include "core/callers_log.h"
#include "core/command_loop.h"
#include "core/command_translators.h"
#include "core/node.h"
#include "core/seams.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/local_keys.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/output.h"

namespace morv {

namespace {

// The message part's entry of a comment to the sysop (command 3).
constexpr int16_t CommentEntry = 2;
// Where a failed printer bell is handled: the page goes on with the pass it was in.
constexpr int16_t PrinterBellMarker = 4740;
constexpr char BellCharacter = '\x07';
constexpr char EscapeKey[] = "\x1b";

bool IsAltF10(const std::string& key) {
  return key.size() == 2 && key[0] == '\0' &&
         static_cast<unsigned char>(key[1]) == scan::AltF1 + 9;
}

// A page nobody answered, or one refused: the marker for the sysop, the log, and the
// offer of a comment.
Entry OfferComment(Node& node) {
  TerminalState& t = node.cycle.terminal;
  node.cycle.core.PageMarker = "PG!";
  const std::string now = ClockTimeText(node.platform.clock->Now()).substr(0, 5);
  WriteCallersLog(node, "Operator paged " + now, LogKind::Untimed);
  SendLineEnds(node, 1);
  const bool yes = AskYesNo(node,
                            t.TextColor[1] + "Would you like to leave a comment " + t.TextColor[1] +
                                " (Y,[N]" + t.TextColor[1] + ")" + t.NormalColor,
                            false, true);
  if (node.gone()) return Entry::NegativeModeDispatch;
  if (yes) return CallMessageSub(node, CommentEntry).value_or(Entry::CommandLoopTop);
  return Entry::CommandLoopTop;
}

enum class Ringing { Answered, NotAnswered, CallerGone };

// The bell, one pass a second, until the sysop answers at the console or the time is up.
Ringing RingBell(Node& node) {
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  const Double start = Timer(node);
  const bool savedDisplay = t.LocalDisplayOn;
  t.LocalDisplayOn = true;
  ShowStatusLine(node);
  const std::string& bellText = node.config.PageBellText;
  // Even passes repeat the line of the pass before; the first pass of a page may be one.
  std::string bell = bellText + BellCharacter;
  for (;;) {
    WaitSeconds(node, 1);
    // A key the output's poll of the sysop keys took from the console is the next one.
    std::string key = std::exchange(t.KeyPressed, std::string());
    if (key.empty()) key = node.platform.console->ReadKey();
    core.PagePassCount = static_cast<int16_t>(core.PagePassCount + 1);
    if (key == EscapeKey) return Ringing::Answered;
    if (IsAltF10(key)) {
      core.ForceLineChat = true;
      return Ringing::Answered;
    }
    if (core.PagePassCount % 2 != 0) {
      bell = bellText + BellCharacter;
      if (bellText.size() == 3) {
        PrintLogLine(node, std::string(1, BellCharacter));
        if (node.cycle.ErrorCode != 0) {
          // The printer log is off now; the page rings on without it.
          node.cycle.LineMarker = PrinterBellMarker;
          ShowDebugTrap(node);
          node.cycle.ErrorCode = 0;
        }
      }
    }
    node.cycle.OutputLine = bell;
    EmitOutputLine(node, OutputMode::NoLineEnd);
    if (node.gone()) return Ringing::CallerGone;
    if (SecondsSince(node, start, 2) >= PageRingSeconds) break;
  }
  t.LocalDisplayOn = savedDisplay;
  node.cycle.OutputLine = bell;
  EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
  if (node.gone()) return Ringing::CallerGone;
  SendLine(node, t.TextColor[4] + "SysOp unavailable at this time" + t.NormalColor);
  return node.gone() ? Ringing::CallerGone : Ringing::NotAnswered;
}

}  // namespace

Entry PageOperator(Node& node, int16_t) {
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& config = node.config;
  if (!core.SysopAvailable) {
    node.cycle.OutputLine = t.HighlightColor[6] + "Sorry, " + t.TextColor[4] +
                            config.SysopFirstName + t.HighlightColor[6] + " is not available now" +
                            t.NormalColor;
    EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
    if (node.gone()) return Entry::NegativeModeDispatch;
    return OfferComment(node);
  }
  SendLine(node, t.HighlightColor[5] + "Chat with SysOp" + t.NormalColor);
  if (node.gone()) return Entry::NegativeModeDispatch;
  const LocalTime now = node.platform.clock->Now();
  const int time = now.hour * 100 + now.minute;
  const bool inHours = config.SysopHoursFrom < time && time < config.SysopHoursTo;
  if (!inHours && !core.PageAlertOn) {
    node.cycle.OutputLine = t.TextColor[4] + "SysOp is in from" + t.HighlightColor[10] +
                            IntegerText(config.SysopHoursFrom) + t.TextColor[4] + " to" +
                            t.HighlightColor[10] + IntegerText(config.SysopHoursTo) + t.NormalColor;
    EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
    if (node.gone()) return Entry::NegativeModeDispatch;
    return OfferComment(node);
  }
  SendLineEnds(node, 1);
  node.cycle.OutputLine = t.TextColor[1] + "Purpose of Chat" + t.NormalColor;
  AskLine(node);
  if (node.gone()) return Entry::NegativeModeDispatch;
  const std::string purpose = TrimBlanks(t.TypedLine);
  if (t.InputWordCount < 1 || purpose.empty()) return Entry::CommandLoopTop;
  WriteCallersLog(node, "Chat Purpose: " + t.TypedLine.substr(0, 40), LogKind::Untimed);
  ShowDisplayFile(node, core.MessageFileDirectory + "PAGE.TXT", DisplayStyle::NoPauses);
  if (node.gone()) return Entry::NegativeModeDispatch;
  const bool really = AskYesNo(node,
                               t.HighlightColor[7] + "Really Page " + t.HighlightColor[10] +
                                   config.SysopFirstName + t.HighlightColor[7] + " (Y,[N]" +
                                   t.HighlightColor[7] + ")" + t.NormalColor,
                               false, true);
  if (node.gone()) return Entry::NegativeModeDispatch;
  if (!really) return Entry::CommandLoopTop;
  core.ForceLineChat = false;
  SendLineEnds(node, 1);
  SendLineWithEnds(node, "Paging SysOp", 0);
  if (node.gone()) return Entry::NegativeModeDispatch;
  switch (RingBell(node)) {
    case Ringing::CallerGone:
      return Entry::NegativeModeDispatch;
    case Ringing::NotAnswered:
      return OfferComment(node);
    case Ringing::Answered:
      break;
  }
  WriteCallersLog(node, "Paged & chatted with Sysop", LogKind::TimedIfAllEvents);
  core.PageMarker.clear();
  return PageOperatorChat(node);
}

Entry PageOperatorChat(Node& node) {
  // The mark that sent the dispatch here is taken: the chat still speaks to the caller.
  if (node.cycle.ModeWord == -2) node.cycle.ModeWord = 0;
  return RunPageChatEntry(node);
}

}  // namespace morv
