/*
 * Text leaves here by two paths: SendToCaller writes to the caller's line and WriteLocalText to
 * the local screen. EmitOutputLine sits above both: it acts on waiting keys, may drop the line,
 * and otherwise prints the shared OutputLine. ModeWord holds the output mode and, when negative,
 * marks the caller as gone, so helpers save and restore it and many steps are followed by a
 * node.gone() test. SendLineEnds feeds the line counts that PauseForMore compares with PageLength.
 * BuildLineEnd and AskMoreYesNo must have run before their texts are used.
 */
#include "terminal/output.h"

#include <algorithm>
#include <cctype>

#include "core/node.h"
#include "core/node_stop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/input.h"
#include "terminal/serial_line.h"
#include "terminal/voice.h"
#include "callers/status_line.h"
#include "callers/sysop_keys.h"

namespace morv {

namespace {

TerminalState& Term(Node& node) { return node.cycle.terminal; }

int64_t NowMillis(Node& node) {
  return node.platform.clock->MonotonicMillis();
}

// The characters the caller would see of a prompt: escape sequences take no columns.
int VisibleLength(std::string_view text) {
  int length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "\x1b[1mMore" counts as 4: the scan starts after the bracket, stops on the closing "m", and
    // the loop step moves past it. A sequence with no closing character takes the rest of the text
    // with it.
    if (text[i] == 27 && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      continue;
    }
    ++length;
  }
  return length;
}

// Waits while the caller holds output with XOFF. False when the caller is gone.
bool WaitOutXoff(Node& node) {
  TerminalState& t = Term(node);
  if (!t.XoffPending) return true;
  RedrawStatusLine(node);
  Port& port = *node.platform.port;
  // The limit is set once, when the wait begins, so keys dropped in strict mode do not extend it.
  const int64_t deadline = NowMillis(node) + OutputStallMillis;
  bool strict = node.config.StrictXon != 0;
  for (;;) {
    // Peek leaves the byte in the port. That is how a key that ends the pause can still reach
    // TypeAhead at a later EmitOutputLine.
    int c = port.Peek();
    if (c >= 0) {
      if (c == XonChar) {
        port.ReadByte(0);
        break;
      }
      if (!strict) break;  // any character ends the pause; it is read as usual later
      port.ReadByte(0);    // strict: only XON resumes, the rest is dropped
      continue;
    }
    if (CallerGone(node)) return false;
    if (NowMillis(node) >= deadline) {
      // XoffPending stays set on this path; the negative ModeWord is what stops further output.
      node.cycle.ModeWord = -1;
      return false;
    }
    IdlePause(node);
  }
  t.XoffPending = false;
  RedrawStatusLine(node);
  return true;
}

}  // namespace

bool IsLocalLogon(const Node& node) {
  return node.cycle.core.LocalSession || node.platform.port->IsLocal();
}

bool CallerGone(Node& node) {
  // The stop signal is tested before the local logon exit, so it ends a local session too,
  // although that has no carrier to test.
  if (NoticeStopSignal(node)) return true;
  if (node.gone()) return true;
  if (IsLocalLogon(node)) return false;
  // The carrier test works through ModeWord, which may hold an output mode at this point. The old
  // value is put back only when the caller is still there; otherwise the negative value must stay.
  int16_t entry = node.cycle.ModeWord;
  TestCarrierAndLog(node);
  if (node.gone()) return true;
  node.cycle.ModeWord = entry;
  return false;
}

int PollSysopKeys(Node& node) {
  TerminalState& t = Term(node);
  int16_t entry = node.cycle.ModeWord;
  const int key = HandleSysopKey(node);
  // Only ordinary keys are handed on as typed; an extended key nobody acted on is dropped.
  if (t.KeyPressed.size() != 1) t.KeyPressed.clear();
  // A handler that ended the call has left a negative ModeWord, and restoring the old value would
  // bring the caller back to life.
  if (!node.gone()) node.cycle.ModeWord = entry;
  // A stop signal ends the node as the sysop's exit key would.
  NoticeStopSignal(node);
  // A poll that finds no sysop key leaves the last number in place.
  if (key != 0) t.LastSysopKey = static_cast<int16_t>(key);
  return key;
}

void RedrawStatusLine(Node& node) {
  int16_t entry = node.cycle.ModeWord;
  // The status line is drawn with ModeWord at 1 and the old value comes back afterwards, so a
  // redraw in the middle of an output call does not change its mode. A negative value is left
  // alone.
  if (entry >= 0) node.cycle.ModeWord = 1;
  ShowStatusLine(node);
  if (!node.gone()) node.cycle.ModeWord = entry;
}

void IdlePause(Node& node) {
  node.platform.clock->SleepMillis(PollMillis);
}

std::string UpperAscii(std::string_view text) { return UpperCase(std::string(text)); }

void WriteLocalText(Node& node, std::string_view text) {
  if (text.empty()) return;
  Console& console = *node.platform.console;
  console.Write(text);
  // The cursor position is read back after the write, because control characters and wrapping move
  // it in ways the text length does not tell.
  Term(node).LocalCursorRow = static_cast<int16_t>(console.CursorRow());
  Term(node).LocalCursorColumn = static_cast<int16_t>(console.CursorColumn());
}

void WriteLocalLine(Node& node, std::string_view text, int newLines) {
  TerminalState& t = Term(node);
  if (!t.LocalDisplayOn) return;
  WriteLocalText(node, text);
  if (node.config.VoiceType > 0 && t.VoiceEcho && !text.empty()) {
    SpeakPhrase(node, VoiceTextPhrase, std::string(text));
  }
  for (int i = 0; i < newLines; ++i) WriteLocalText(node, "\r\n");
}

void WriteLocalTextNumber(Node& node, std::string_view text, long number) {
  if (!Term(node).LocalDisplayOn) return;
  // The CR puts the cursor back at the start of the row, so repeated calls overwrite the same
  // counter in place.
  WriteLocalText(node, "\r" + std::string(text) + IntegerText(number));
}

void BuildLineEnd(Node& node) {
  TerminalState& t = Term(node);
  // NullText has to be set first, since LineEndText is built from it. Call this again after a
  // change of LocalSession, NullsOn or LineFeedsOn, or the old line end stays in use.
  t.NullText = t.NullsOn ? std::string(5, '\0') : std::string();
  t.LineEndText = (node.cycle.core.LocalSession ? "" : "\r") + t.NullText + (t.LineFeedsOn ? "\n" : "");
}

void SetKeyCheckedOutput(Node& node) {
  // Upper-casing is done in EmitOutputLine and not on the direct path of SendLineWithEnds, so
  // UpperCaseOnly needs this flag for SendLine to obey it.
  Term(node).KeyCheckedOutput = node.config.StrictXon != 0 || Term(node).UpperCaseOnly;
}

void SendToCaller(Node& node, std::string_view text) {
  if (IsLocalLogon(node)) return;
  if (CallerGone(node)) return;
  // This comes before the loop, so even an empty text waits out a pending XOFF. FlushOutputLine
  // can therefore block for as long as the caller holds the output.
  if (!WaitOutXoff(node)) return;
  TerminalState& t = Term(node);
  t.CtsTrouble = false;
  Port& port = *node.platform.port;
  int64_t deadline = NowMillis(node) + OutputStallMillis;
  while (!text.empty()) {
    WriteResult result = port.Write(text);
    // The port may take only part of the text. The min keeps remove_prefix within the view, as
    // removing more than its size is undefined.
    text.remove_prefix(std::min(result.written, text.size()));
    // Each byte taken starts the limit afresh: a line that accepts one byte per write is slow but
    // never times out, while one that takes nothing for 30000 ms does.
    if (result.written > 0) deadline = NowMillis(node) + OutputStallMillis;
    if (text.empty()) break;
    switch (result.status) {
      case WriteStatus::Done:
      case WriteStatus::Refused:
        break;
      case WriteStatus::CtsTimeout:
        // The flag lets the status line be redrawn once per call and not at each poll of a blocked
        // line.
        if (!t.CtsTrouble) {
          t.CtsTrouble = true;
          RedrawStatusLine(node);
        }
        break;
      case WriteStatus::Failed:
        // A line that fails outright (the peer closed it) has no caller behind it.
        if (!CallerGone(node)) node.cycle.ModeWord = -1;
        return;
    }
    if (CallerGone(node)) return;
    if (NowMillis(node) >= deadline) {
      // Nobody takes the output: the caller counts as gone, as after a held XOFF.
      node.cycle.ModeWord = -1;
      return;
    }
    IdlePause(node);
  }
}

void SendLineEnds(Node& node, int count) {
  TerminalState& t = Term(node);
  for (int i = 0; i < count; ++i) {
    SendToCaller(node, t.LineEndText);
    if (t.LocalDisplayOn) WriteLocalText(node, "\r\n");
  }
  if (count > 0) {
    // Lines are counted in a local logon as well, where nothing goes to the port, so paging works
    // the same there. The logon file has its own count beside the page count.
    t.LinesOnPage = static_cast<int16_t>(t.LinesOnPage + count);
    if (t.LogonFileShowing) t.LogonFileLines = static_cast<int16_t>(t.LogonFileLines + count);
  }
}

void SendLineWithEnds(Node& node, std::string_view text, int lineEnds) {
  if (node.gone()) return;
  if (Term(node).KeyCheckedOutput) {
    // Moving a new string into OutputLine would leave a view of its old text dangling, hence the
    // copy before the assignment.
    std::string copy(text);  // the text may be OutputLine itself
    node.cycle.OutputLine = std::move(copy);
    // The text goes out without a line end because lineEnds may be any number; the ends follow
    // separately below.
    EmitOutputLine(node, OutputMode::NoLineEnd);
    if (node.gone()) return;
    SendLineEnds(node, lineEnds);
    return;
  }
  SendToCaller(node, text);
  WriteLocalLine(node, text, 0);
  SendLineEnds(node, lineEnds);
}

void SendLine(Node& node, std::string_view text) { SendLineWithEnds(node, text, 1); }

void EmitOutputLine(Node& node, OutputMode mode) {
  if (node.gone()) return;
  node.cycle.ModeWord = static_cast<int16_t>(mode);
  EmitOutputLine(node);
}

void EmitOutputLine(Node& node) {
  if (node.gone()) return;
  TerminalState& t = Term(node);
  const int number = node.cycle.ModeWord;
  const OutputMode mode =
      number < 1 || number > 7 ? OutputMode::LineEndsAround : static_cast<OutputMode>(number);
  // This leaves before any key is read, so a waiting stop key is kept for the next line.
  if (mode == OutputMode::LineEndOnly) {
    SendLineEnds(node, 1);
    return;
  }
  const bool local = IsLocalLogon(node);
  bool stop = false;
  // Each pass takes at most one character. XOFF and XON go round again, so an XOFF directly
  // followed by XON cancels itself before SendToCaller would wait; any other character ends the
  // loop.
  for (;;) {
    // Step 1: the sysop's keys (not during chat, not WithoutSysopKeys).
    t.OutputInterrupted = false;
    if (!t.ChatActive && mode != OutputMode::WithoutSysopKeys) {
      PollSysopKeys(node);
      if (node.gone()) return;
    }
    // Set again on each pass, because the polls work through ModeWord as well.
    node.cycle.ModeWord = static_cast<int16_t>(mode);
    // Step 2: the character to act on.
    int c = -1;
    // A local key is handled like one from the caller and goes first. It is taken out of
    // KeyPressed so that it acts only once.
    if (mode != OutputMode::WithoutSysopKeys && t.KeyPressed.size() == 1) {
      c = static_cast<unsigned char>(t.KeyPressed[0]);
      t.KeyPressed.clear();
    } else if (!local) {
      if (node.platform.port->Peek() >= 0) {
        c = node.platform.port->ReadByte(0);
      } else if (CallerGone(node)) {
        return;
      }
    }
    if (c < 0) break;
    // Step 3: what the character does.
    if (c == ControlKeys[0] || c == ControlKeys[1]) {  // Ctrl-K, Ctrl-X
      // The stop key has been read and is lost; the line is printed as if nothing had been typed.
      if (t.OutputUnstoppable) break;
      t.TypeAhead.clear();
      // Text already handed to the port would go on appearing after the stop, so both port buffers
      // are emptied.
      if (node.config.FossilInUse && !local) {
        node.platform.port->PurgeOutput();
        node.platform.port->PurgeInput();
      }
      stop = true;
      break;
    }
    if (c == XoffChar) {
      t.XoffPending = true;
      continue;
    }
    if (c == XonChar) {
      t.XoffPending = false;
      continue;
    }
    if (c == '\r') {
      // Enter stops output only after other typing. With "R" in TypeAhead, Enter makes "R\r" and
      // stops; with TypeAhead empty, or already ending in Enter, it is stored and the line is
      // still printed.
      bool bareEnter = t.TypeAhead.empty() || t.TypeAhead.back() == '\r';
      t.TypeAhead.push_back('\r');
      if (t.OutputUnstoppable || bareEnter) break;
      stop = true;  // Enter ending typed-ahead text: the caller wants the prompt
      break;
    }
    // Character 127 and those above it are dropped, yet they still use up this line's one key.
    if (c < 127) t.TypeAhead.push_back(static_cast<char>(c));
    // While a single-key prompt is active, any such key sets the flag that makes EmitMultiLineText
    // give up. The current line is still printed.
    if (t.PromptTurboKey != 0) t.OutputInterrupted = true;
    break;
  }

  const std::string& line = node.cycle.OutputLine;
  if (stop) {
    // Step 5: the line is not printed.
    if (!line.empty()) SendLineEnds(node, 1);
    t.OutputUnstoppable = false;
    t.OutputInterrupted = true;
    t.OutputStopped = true;
    t.NonStopOutput = false;
    return;
  }
  // Step 4: print.
  if (mode == OutputMode::LineEndsAround || mode == OutputMode::AlertLineEndsAround) {
    SendLineEnds(node, 1);
    if (node.gone()) return;
  }
  WriteLocalLine(node, line, 0);
  // With GraphicsMode 2 the text may hold colour sequences, and upper-casing would turn their
  // final "m" into "M". The local screen has already received the text in its own case.
  if (t.UpperCaseOnly && t.GraphicsMode != 2) {
    SendToCaller(node, UpperAscii(line));
  } else {
    SendToCaller(node, line);
  }
  if (node.gone()) return;
  if (mode != OutputMode::NoLineEnd) SendLineEnds(node, 1);
}

void FlushOutputLine(Node& node) {
  // With an empty line, EmitOutputLine does its key handling and prints nothing; whatever
  // OutputLine held before is lost.
  node.cycle.OutputLine.clear();
  EmitOutputLine(node, OutputMode::NoLineEnd);
}

void EmitMultiLineText(Node& node, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    if (node.gone()) return;
    std::size_t end = text.find("\r\n", start);
    bool ended = end != std::string_view::npos;
    // "one\r\ntwo" gives "one", which gets a line end, and "two", which does not. A text that ends
    // in CR LF yields no empty last piece. The text must not be a view of OutputLine, which each
    // piece overwrites.
    std::string_view piece = text.substr(start, ended ? end - start : std::string_view::npos);
    node.cycle.OutputLine.assign(piece);
    EmitOutputLine(node, OutputMode::NoLineEnd);
    if (node.gone()) return;
    // After a stop, EmitOutputLine has already sent one line end for the dropped piece, so another
    // here would leave an empty line.
    if (Term(node).OutputInterrupted) return;
    if (ended) SendLineEnds(node, 1);
    start = ended ? end + 2 : text.size();
  }
}

void PrintMarkedLine(Node& node) {
  ExpandHighlightMarkers(node, node.cycle.OutputLine);
  std::string line = node.cycle.OutputLine;
  SendLine(node, line);
}

void SendAlertLine(Node& node) {
  TerminalState& t = Term(node);
  // A local logon rings on the local screen and a caller's session only at the caller's end, so
  // the sysop's machine stays quiet during calls.
  auto bell = [&]() {
    if (IsLocalLogon(node)) {
      WriteLocalText(node, "\a");
    } else {
      SendToCaller(node, "\a");
    }
  };
  bell();
  // OutputLine keeps the added colours after the call.
  node.cycle.OutputLine = t.EmphasisColor + node.cycle.OutputLine + t.NormalColor;
  EmitOutputLine(node, OutputMode::AlertLineEndsAround);
  bell();
}

void PauseForMore(Node& node, std::string_view prompt, bool keepLine, bool onlyWhenFull,
                  bool anyKey) {
  int16_t unused = 0;
  PauseForMore(node, prompt, keepLine, onlyWhenFull, unused, anyKey);
}

void PauseForMore(Node& node, std::string_view prompt, bool keepLine, bool onlyWhenFull,
                  int16_t& abortCounter, bool anyKey) {
  if (node.gone()) return;
  TerminalState& t = Term(node);
  const bool expert = node.cycle.caller.ExpertMode;
  // Step 1.
  t.OutputStopped = false;
  if (onlyWhenFull) {
    int16_t lines = t.LogonFileShowing ? t.LogonFileLines : t.LinesOnPage;
    // With PageLength 23, 22 lines go on and 23 lines pause; PageLength 0 turns the test off. The
    // word count is cleared so that code looking for an answer finds none.
    if (lines < t.PageLength || t.PageLength == 0) {
      t.InputWordCount = 0;
      return;
    }
  }
  if (t.LogonFileShowing) t.LogonFileLines = 0;
  // Step 2: non-stop output pauses only when someone typed.
  if (t.PendingNonStop) {
    // The pending form still asks this once; NonStopOutput then holds for the pauses that follow.
    t.PendingNonStop = false;
    t.NonStopOutput = true;
  } else if (t.NonStopOutput) {
    t.LinesOnPage = 0;
    if (CallerGone(node)) return;
    PollSysopKeys(node);
    if (node.gone()) return;
    // All three places where a key can wait are checked: stored type-ahead, the local key and the
    // port. The key itself is left there for GetNextAnswer to read as the answer.
    bool typed = !t.TypeAhead.empty() || !t.KeyPressed.empty() ||
                 (!IsLocalLogon(node) && node.platform.port->Peek() >= 0);
    if (!typed) {
      t.InputWordCount = 0;
      return;
    }
    t.NonStopOutput = false;
  }
  // Step 3: the prompt.
  SendToCaller(node, t.NormalColor);
  std::string text;
  if (anyKey) {
    text = t.EmphasisColor + "Press any key to continue";
    t.AnyKeyPrompt = true;
  } else {
    std::string jump;
    if (t.JumpAllowed) {
      if (t.LastJumpText.empty()) {
        jump = expert ? ",J" : ",J)ump";
      } else {
        jump = (expert ? ",J,R=" : ",J)ump,R)ejump=") + t.LastJumpText;
      }
    }
    // The expert text from AskMoreYesNo leaves its bracket open so that choices can be added. With
    // a last jump of "OLD" it becomes "More ([Y],N,C,A,J,R=OLD)".
    text = t.MorePromptText + jump + std::string(prompt) + (expert ? ")" : "") + t.NormalColor;
  }
  // Step 4: read the answer.
  const int visible = VisibleLength(text) + 2;
  t.KeepPromptLine = keepLine;
  RedrawStatusLine(node);
  if (anyKey) {
    t.PromptTurboKey = 2;
  } else if (prompt.empty() && t.CallerTurboKey) {
    // One key is enough only when no extra choices were passed in.
    t.PromptTurboKey = 1;
  }
  node.cycle.OutputLine = text;
  node.cycle.ModeWord = 1;
  // This must be worked out before GetNextAnswer, which uses up stacked words and so changes what
  // the comparison would say.
  const bool stacked = t.WordLimit > t.WordIndex;  // answered from the stack: no prompt shown
  GetNextAnswer(node);
  if (node.gone()) return;
  if (stacked) t.KeepPromptLine = false;
  // Step 5: the first answer.
  std::string first;
  // The index is checked against the array, and an empty answer leaves first empty, which counts
  // as Yes.
  if (t.InputWordCount > 0 && t.WordIndex >= 1 && t.WordIndex < static_cast<int>(t.InputWords.size())) {
    first = UpperAscii(t.InputWords[t.WordIndex]);
  }
  const int typedLength = static_cast<int>(t.TypedLine.size());
  if (first == "C") {
    t.NonStopOutput = true;
    t.InputWordCount = 0;
  } else if (first == "A") {
    // Setting WordLimit to 0 drops the stacked words still waiting, so they cannot answer a later
    // prompt.
    t.WordLimit = 0;
    abortCounter = 32000;
  }
  // Q is accepted here though the More prompt does not list it.
  if (first == "N" || first == "NO" || first == "A" || first == "Q") t.OutputStopped = true;
  // Step 6: erase the prompt and the answer (when they were shown).
  if (!stacked) EraseCallerLine(node, visible + typedLength);
  // The prompt switched the caller to NormalColor, so the colour of the interrupted text is sent
  // again.
  if (t.GraphicsMode == 2 && !t.CurrentColour.empty()) SendToCaller(node, t.CurrentColour);
  // Step 7.
  if (anyKey) {
    // Any key means go on, even an N that was taken as a stop above.
    t.OutputStopped = false;
    return;
  }
  // Keys typed ahead of the stop belonged to the text just ended and must not answer the next
  // prompt.
  if (t.OutputStopped) {
    t.TypeAhead.clear();
    t.KeyPressed.clear();
  }
  // Step 8: J)ump and R)ejump.
  if (!t.JumpAllowed) return;
  std::string jumpText;
  if (first == "J") {
    // "J foo" has its text on the stack, so no question is shown; a lone "J" asks for it.
    if (t.WordLimit <= t.WordIndex) node.cycle.OutputLine = "Jump to what text ([ENTER] quits)";
    else node.cycle.OutputLine.clear();
    node.cycle.ModeWord = 1;
    GetNextAnswer(node);
    if (node.gone() || t.InputWordCount == 0) return;
    jumpText = t.TypedLine;
    if (jumpText.empty()) return;
  } else if (first == "R") {
    jumpText = t.LastJumpText;
    if (jumpText.empty()) return;
  } else {
    return;
  }
  t.JumpText = UpperAscii(jumpText);
  t.JumpPending = true;
  // Remembering the text is what makes the next pause offer R)ejump.
  t.LastJumpText = t.JumpText;
}

void AskMoreYesNo(Node& node, bool showMarked, int markedCount) {
  TerminalState& t = Term(node);
  const bool expert = node.cycle.caller.ExpertMode;
  if (showMarked) {
    std::string count = IntegerText(markedCount);
    // IntegerText puts a blank in the sign position, which would show as "- 12 Marked-".
    count.erase(std::remove(count.begin(), count.end(), ' '), count.end());
    t.MorePromptText = t.HighlightColor[5] + "-" + count + " Marked-" + t.NormalColor + " More ";
  } else {
    t.MorePromptText = "More ";
  }
  t.MorePromptText += expert ? "([Y],N,C,A" : "[Y]es,N)o,C)ont,A)bort";
  t.QuitHint = expert ? " ([ENTER] quits)" : " (Press [ENTER] to quit)";
}

void ShowContinuePrompt(Node& node) {
  TerminalState& t = Term(node);
  const bool expert = node.cycle.caller.ExpertMode;
  node.cycle.OutputLine = t.MorePromptText + (expert ? ">" : "") + (t.CallerTurboKey ? ": " : "? ");
  EmitOutputLine(node, OutputMode::NoLineEnd);
  t.AnyKeyPrompt = true;
  t.KeepPromptLine = true;
  // The page starts afresh here, as this prompt does not pass through PauseForMore.
  t.LinesOnPage = 0;
  t.TypedLine.clear();
}

void EraseCallerLine(Node& node, int width) {
  TerminalState& t = Term(node);
  // Wider lines, and callers who need nulls after a CR, get a new line; the blanks below are sent
  // with bare CRs.
  if (width > 79 || t.NullsOn) {
    SendLineEnds(node, 1);
    return;
  }
  std::string blanks(static_cast<std::size_t>(std::max(width, 0)), ' ');
  SendToCaller(node, "\r" + blanks + "\r");
  if (t.LocalDisplayOn) WriteLocalText(node, "\r" + blanks + "\r");
}

void ShowSpinner(Node& node, int16_t& state) {
  TerminalState& t = Term(node);
  const std::string chars = node.config.SpinnerCharacters.substr(0, 4);
  const int64_t interval = chars.empty() ? 1000 : 500;
  const int64_t now = NowMillis(node);
  // State 0 steps at once, whatever time the last spinner left in SpinnerLastStep.
  if (state != 0 && now - t.SpinnerLastStep < interval) return;
  t.SpinnerLastStep = now;
  std::string out;
  if (!chars.empty()) {
    if (state == 0) out = "  ";
    // Four backspaces and three blanks move the cursor one column left in all, and the new
    // character moves it back, so the spinner turns in place. The two blanks of the first step
    // give it room.
    out += "\b \b \b \b";
    out += chars[static_cast<std::size_t>(state) % chars.size()];
  } else {
    // Dots grow to four, then shrink to none, then grow again.
    out = (state % 8) < 4 ? "." : "\b \b";
  }
  // The count wraps to 8 and not to 0, since 0 would count as a first step and print the leading
  // blanks again.
  state = static_cast<int16_t>(state >= 32000 ? 8 : state + 1);
  SendToCaller(node, out);
  WriteLocalText(node, out);
}

// There is one slot, so a second save before the restore overwrites the first.
void SaveInputState(Node& node) {
  TerminalState& t = Term(node);
  t.SavedInputState.InputWordCount = t.InputWordCount;
  t.SavedInputState.TypedLine = t.TypedLine;
  t.SavedInputState.MessageLineCount = node.cycle.messages.MessageLineCount;
  t.SavedInputState.NonStopOutput = t.NonStopOutput;
  t.SavedInputState.WorkCounter1 = t.WorkCounter1;
  t.SavedInputState.WorkCounter2 = t.WorkCounter2;
}

void RestoreInputState(Node& node) {
  TerminalState& t = Term(node);
  t.InputWordCount = t.SavedInputState.InputWordCount;
  t.TypedLine = t.SavedInputState.TypedLine;
  node.cycle.messages.MessageLineCount = t.SavedInputState.MessageLineCount;
  t.NonStopOutput = t.SavedInputState.NonStopOutput;
  t.WorkCounter1 = t.SavedInputState.WorkCounter1;
  t.WorkCounter2 = t.SavedInputState.WorkCounter2;
  // KillAnswer is not part of the saved state; it is cleared whatever it was before.
  t.KillAnswer = false;
}

void WrapOutputLine(Node& node, std::string& carry) {
  std::string& line = node.cycle.OutputLine;
  const int directoryWidth = node.config.DescriptionWidth + 33;
  for (;;) {
    // A DescriptionWidth of 10 gives 43 columns for a line that starts with a blank and 37 for one
    // that does not.
    const int width = directoryWidth - (!line.empty() && line[0] == ' ' ? 0 : 6);
    // Widths below 8 are left uncut, which keeps the forced cut at width - 6 at 2 or more. After a
    // cut at a blank the second pass ends here, since the line now fits.
    if (width < 8 || static_cast<int>(line.size()) <= width) return;
    std::size_t blank = line.rfind(' ', static_cast<std::size_t>(width - 1));
    std::string rest;
    // A blank at position 0 is only the indent; cutting there would leave an empty line.
    if (blank != std::string::npos && blank > 0) {
      rest = line.substr(blank + 1);
      line.erase(blank);
    } else {
      // A cut inside a colour sequence would send the caller half a sequence, which then
      // swallows the text after it: the whole sequence stays on this line (it takes no
      // column), and the line is then done.
      std::size_t cut = static_cast<std::size_t>(width - 6);
      // A line that keeps a whole colour sequence can still be longer than width, and another pass
      // would cut it again, so this flag ends the loop.
      bool done = false;
      const std::size_t esc = line.rfind('\x1b', cut - 1);
      if (esc != std::string::npos && esc + 1 < line.size() && line[esc + 1] == '[') {
        std::size_t end = esc + 2;
        while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) ++end;
        // When the sequence closes before the cut, the cut stays where it is.
        if (end >= cut) {
          if (end < line.size() && line[end] == 'm') {
            cut = end + 1;
            done = true;
          } else if (esc > 0) {
            cut = esc;  // an unfinished sequence goes on with the rest
          }
        }
      }
      rest = line.substr(cut);
      line.erase(cut);
      if (done) {
        if (!rest.empty()) carry = carry.empty() ? rest : rest + " " + carry;
        return;
      }
    }
    // The rest goes in front of carry, because it comes earlier in the text than what was carried
    // before.
    carry = carry.empty() ? rest : rest + " " + carry;
  }
}

}  // namespace morv
