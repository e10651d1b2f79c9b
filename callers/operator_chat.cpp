#include "callers/operator_chat.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/command_loop.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "messages/line_editor.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/caller_text.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

constexpr char Esc = 27;
constexpr int FirstRow = 2;
constexpr int LastRow = 23;
constexpr int LowerZoneRow = 14;
constexpr int HalfWidth = 38;
constexpr int SeparatorColumn = 40;
constexpr std::size_t WordLimit = 38;
// The line chat's width.
constexpr int LineChatWidth = 72;

// The layout of one half.
struct Half {
  int first;                  // first column
  int last;                   // last column
  bool caller;                // the caller's half (erased with ESC [K)
  ChatSide& (*side)(Node&);
  const std::string& (*colour)(Node&);
};

ChatSide& SysopSide(Node& node) { return node.cycle.caller.SysopChat; }
ChatSide& CallerSide(Node& node) { return node.cycle.caller.CallerChat; }
const std::string& SysopColour(Node& node) { return node.cycle.terminal.HighlightColor[6]; }
const std::string& CallerColour(Node& node) { return node.cycle.terminal.HighlightColor[9]; }

const Half SysopHalf{1, HalfWidth, false, SysopSide, SysopColour};
const Half CallerHalf{42, 79, true, CallerSide, CallerColour};

void Send(Node& node, const std::string& text) { SendLineWithEnds(node, text, 0); }

void ClearZone(Node& node, const Half& half, int from, int to) {
  for (int row = from; row <= to && !node.gone(); ++row) {
    SendCursorPosition(node, row, half.first);
    Send(node, half.caller ? std::string("\x1b[K") : std::string(HalfWidth, ' '));
  }
}

// The side's cursor moves to the start of its next line; reaching the middle clears the
// lower zone ahead of it, passing the bottom clears the upper zone and starts there again.
void NewChatLine(Node& node, const Half& half) {
  ChatSide& side = half.side(node);
  side.Column = static_cast<int16_t>(half.first);
  ++side.Row;
  if (side.Row == 12) ClearZone(node, half, LowerZoneRow, LastRow);
  if (side.Row > LastRow) {
    ClearZone(node, half, FirstRow, LowerZoneRow - 1);
    side.Row = FirstRow;
  }
  SendCursorPosition(node, side.Row, side.Column);
}

void FlushWord(Node& node, const Half& half, const std::string& text) {
  ChatSide& side = half.side(node);
  SendCursorPosition(node, side.Row, side.Column);
  Send(node, half.colour(node) + text);
  side.Column = static_cast<int16_t>(side.Column + static_cast<int>(text.size()));
}

void WriteChatChar(Node& node, const Half& half, const std::string& text, bool backspace) {
  if (node.gone()) return;
  ChatSide& side = half.side(node);
  if (backspace) {
    if (!side.Word.empty()) side.Word.pop_back();
    --side.Column;
    SendCursorPosition(node, side.Row, side.Column);
    Send(node, " ");
    SendCursorPosition(node, side.Row, side.Column);
    return;
  }
  if (side.Word.size() >= WordLimit) {
    side.Word.clear();
    NewChatLine(node, half);
  }
  const bool blank = text == " ";
  if (blank) {
    side.Word.clear();
  } else {
    side.Word += text;
  }
  if (blank && side.Column >= half.last) {
    NewChatLine(node, half);
    return;
  }
  if (side.Column > half.last) {
    // The word does not fit: the part drawn goes, and the whole word starts the next line.
    const int length = static_cast<int>(side.Word.size());
    const int from = std::max(half.first, half.last + 1 - length);
    SendCursorPosition(node, side.Row, from);
    Send(node, std::string(static_cast<std::size_t>(half.last + 1 - from + 1), ' '));
    NewChatLine(node, half);
    FlushWord(node, half, side.Word);
    return;
  }
  FlushWord(node, half, text);
}

// One key for a half, as typed at its keyboard: backspace, tab, Enter or a character.
void TypeChatKey(Node& node, const Half& half, unsigned char key) {
  ChatSide& side = half.side(node);
  switch (key) {
    case 8:
    case 127:
      if (side.Column > half.first) WriteChatChar(node, half, "", true);
      return;
    case 9:
      side.Column = static_cast<int16_t>(side.Column + 5 > half.last ? half.last : side.Column + 4);
      WriteChatChar(node, half, " ", false);
      return;
    case 13:
      side.Column = static_cast<int16_t>(half.last);
      WriteChatChar(node, half, " ", false);
      return;
    default:
      WriteChatChar(node, half, std::string(1, static_cast<char>(key)), false);
  }
}

// A caller's character: the editing keys act; everything else passes the caller-text filter
// first, so that a sequence the terminal would act on by itself never reaches either screen,
// while a colour change goes through without taking a column.
void TypeCallerByte(Node& node, CallerTextFilter& filter, unsigned char byte) {
  if (byte == 8 || byte == 127 || byte == 9 || byte == 13) {
    filter.Reset();
    TypeChatKey(node, CallerHalf, byte);
    return;
  }
  const std::string passed = filter.Filter(std::string(1, static_cast<char>(byte)));
  if (passed.empty()) return;
  if (passed[0] == Esc) {
    Send(node, passed);
    return;
  }
  for (const char c : passed) {
    if (static_cast<unsigned char>(c) >= 32) TypeChatKey(node, CallerHalf, static_cast<unsigned char>(c));
  }
}

void RestartKeyboardDeadline(Node& node) {
  node.cycle.terminal.InputDeadline = node.platform.clock->MonotonicMillis() +
                                      static_cast<int64_t>(node.config.KeyboardTimeout) * 1000;
}

// The column where a text of `length` is centred on `centre`, never left of column 1.
int CentredColumn(Double column) { return std::max(1, static_cast<int>(RoundHalfEven(column))); }

// Both sides type into the line editor's first line; a word its wrap carries waits in the
// second line and starts the next one.
void RunLineChat(Node& node) {
  std::vector<std::string>& lines = node.cycle.messages.MessageLines;
  for (;;) {
    const LineReadEnd end = ReadMessageLine(node, lines, 0, LineChatWidth);
    if (end == LineReadEnd::Escape || end == LineReadEnd::Gone || node.gone()) return;
    if (end == LineReadEnd::TimedOut) {
      // A chat has no keyboard time-out: a quiet line goes on where it stopped.
      node.cycle.terminal.ShortDeadlinePending = false;
      continue;
    }
    lines[0].clear();
    if (lines.size() > 1 && !lines[1].empty()) {
      Send(node, lines[1]);
      lines[0] = lines[1];
      lines[1].clear();
    }
  }
}

}  // namespace

void SendCursorPosition(Node& node, int row, int column) {
  Send(node, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ClearChatScreen(Node& node) {
  Send(node, "\x1b[2J\x1b[0m");
  RedrawStatusLine(node);
  SendCursorPosition(node, 1, 1);
}

void ClearSysopChatTop(Node& node) { ClearZone(node, SysopHalf, FirstRow, LowerZoneRow - 1); }
void ClearSysopChatBottom(Node& node) { ClearZone(node, SysopHalf, LowerZoneRow, LastRow); }
void ClearCallerChatTop(Node& node) { ClearZone(node, CallerHalf, FirstRow, LowerZoneRow - 1); }
void ClearCallerChatBottom(Node& node) { ClearZone(node, CallerHalf, LowerZoneRow, LastRow); }

void WriteSysopChatChar(Node& node, const std::string& text, bool backspace) {
  WriteChatChar(node, SysopHalf, text, backspace);
}
void WriteCallerChatChar(Node& node, const std::string& text, bool backspace) {
  WriteChatChar(node, CallerHalf, text, backspace);
}
void FlushSysopChatWord(Node& node, const std::string& text) { FlushWord(node, SysopHalf, text); }
void FlushCallerChatWord(Node& node, const std::string& text) { FlushWord(node, CallerHalf, text); }

void DrawChatFrame(Node& node) {
  const TerminalState& t = node.cycle.terminal;
  const NodeConfig& config = node.config;
  const std::string bar(78, static_cast<char>(177));
  SendCursorPosition(node, 1, 1);
  Send(node, t.HighlightColor[1] + bar);
  SendCursorPosition(node, 24, 1);
  Send(node, bar);
  SendCursorPosition(node, 1, 1);
  Send(node, t.HighlightColor[3] + "Tattlo v1.5" + static_cast<char>(225));
  const std::string board = " >>> " + config.BoardName + " <<< ";
  SendCursorPosition(node, 1, CentredColumn(SeparatorColumn - static_cast<Double>(board.size()) / 2));
  Send(node, board);
  for (int row = FirstRow; row <= LastRow && !node.gone(); ++row) {
    SendCursorPosition(node, row, SeparatorColumn);
    Send(node, t.HighlightColor[6] + static_cast<char>(186));
  }
  const std::string sysop = config.SysopFirstName + " " + config.SysopLastName;
  SendCursorPosition(node, 24, CentredColumn((SeparatorColumn - static_cast<Double>(sysop.size())) / 2));
  Send(node, t.EmphasisColor + sysop);
  const std::string& caller = node.cycle.caller.CallerName;
  SendCursorPosition(node, 24,
                     CentredColumn((SeparatorColumn - static_cast<Double>(caller.size())) / 2 + 40));
  Send(node, caller + t.NormalColor);
  RedrawStatusLine(node);
  SendCursorPosition(node, FirstRow, 1);
}

void RunChatLoop(Node& node) {
  TerminalState& t = node.cycle.terminal;
  CallerState& caller = node.cycle.caller;
  caller.SysopChat = ChatSide{FirstRow, static_cast<int16_t>(SysopHalf.first), {}};
  caller.CallerChat = ChatSide{FirstRow, static_cast<int16_t>(CallerHalf.first), {}};
  std::string greeting = "Hi, " + caller.CallerFirstName + ".  Go Ahead...";
  if (greeting.size() > WordLimit) greeting.resize(WordLimit);
  WriteSysopChatChar(node, greeting, false);
  caller.SysopChat = ChatSide{4, static_cast<int16_t>(SysopHalf.first), {}};
  SendCursorPosition(node, caller.CallerChat.Row, caller.CallerChat.Column);
  t.TimedOut = false;
  CallerTextFilter filter;
  for (;;) {
    RestartKeyboardDeadline(node);
    if (CallerGone(node)) return;
    PollSysopKeys(node);
    if (node.gone()) return;
    if (!t.ChatActive) {
      // A chat opened by a sysop key inside this one has ended: this one goes on.
      t.KeyPressed.clear();
      t.ChatActive = true;
      continue;
    }
    if (t.KeyPressed.size() == 1) {
      const unsigned char key = static_cast<unsigned char>(t.KeyPressed[0]);
      t.KeyPressed.clear();
      if (key == Esc) return;
      TypeChatKey(node, SysopHalf, key);
      continue;
    }
    t.KeyPressed.clear();
    const bool local = IsLocalLogon(node);
    if (!local) {
      if (t.TypeAhead.size() > 1) {
        const std::string ahead = FilterCallerText(t.TypeAhead.substr(0, t.TypeAhead.size() - 1));
        if (!ahead.empty()) WriteCallerChatChar(node, ahead, false);
      }
      t.TypeAhead.clear();
      if (PeekCallerInput(node) >= 0) {
        const int c = ReadCallerChar(node);
        if (node.gone()) return;
        if (c >= 0) {
          RestartKeyboardDeadline(node);
          TypeCallerByte(node, filter, static_cast<unsigned char>(c));
        }
        continue;
      }
    }
    // Nothing typed on either side: asleep until one types or the carrier needs a look.
    WaitForInput(node, CarrierCheckMillis, !local, true, PollMillis);
  }
}

void RunSplitScreenChat(Node& node) {
  ClearChatScreen(node);
  DrawChatFrame(node);
  RunChatLoop(node);
  if (node.gone()) return;
  ClearChatScreen(node);
  SendLineEnds(node, 1);
}

void RunOperatorChat(Node& node, ChatMode mode) {
  if (node.gone()) return;
  TerminalState& t = node.cycle.terminal;
  CallerState& caller = node.cycle.caller;
  std::vector<std::string>& lines = node.cycle.messages.MessageLines;
  // A chat may open while the caller types a message: the message waits aside.
  const std::vector<std::string> kept = lines;
  t.ChatActive = true;
  const Double start = Timer(node);
  ++caller.ChatDepth;
  node.cycle.ModeWord = 1;
  RedrawStatusLine(node);
  lines.assign(2, std::string());
  if (mode == ChatMode::Line) {
    RunLineChat(node);
  } else {
    RunSplitScreenChat(node);
  }
  t.ChatActive = false;
  --caller.ChatDepth;
  // Only the outermost chat gives the time back: a chat inside it is part of its span.
  if (caller.ChatDepth <= 0) {
    caller.ChatDepth = 0;
    node.cycle.core.SessionAllowedSeconds += SecondsSince(node, start, 2);
  }
  lines = kept;
  if (!IsLocalLogon(node)) RestartKeyboardDeadline(node);
  if (t.KeyPressed == std::string(1, Esc)) t.KeyPressed.clear();
  SendLineWithEnds(node, ChatOverText, 2);
}

Entry RunPageChatEntry(Node& node) {
  const TerminalState& t = node.cycle.terminal;
  if (t.RipEnabled) SendLine(node, RipResetText);
  if ((t.GraphicsDetected || t.GraphicsMode > 1) && !node.cycle.core.ForceLineChat &&
      node.config.LocalScreenAnsi != 0) {
    RunOperatorChat(node, ChatMode::SplitScreen);
  } else {
    SendLineEnds(node, 1);
    SendLine(node, "SysOp in!  " + node.cycle.caller.CallerFirstName + ", this is " +
                       node.config.SysopFirstName + " " + node.config.SysopLastName + ", go ahead!");
    RunOperatorChat(node, ChatMode::Line);
  }
  return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
}

}  // namespace morv
