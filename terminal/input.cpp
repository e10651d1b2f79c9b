#include "terminal/input.h"

#include <algorithm>

#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/node.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/macros.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

TerminalState& Term(Node& node) { return node.cycle.terminal; }

int64_t NowMillis(Node& node) {
  return node.platform.clock->MonotonicMillis();
}

// Where a finished line came from.
enum class LineSource { Typed, TypeAhead, Macro };

// A macro's answer may name a macro in turn; a longer chain (a macro that names itself) ends
// with its name taken as the answer, as nothing else would end the read.
constexpr int MaxMacroChain = 8;

// What reading one line ended with.
enum class LineEnd {
  Line,       // TypedLine holds the line
  Return,     // leave ReadCallerLine now (caller gone, macro ended, sysop key)
  NewPrompt,  // a macro asked a numbered prompt: ask it (OutputLine)
};

// State of one prompt.
struct LineContext {
  bool pausePrompt = false;  // the prompt begins with "More" or "Press "
  bool dotEchoed = false;    // dot echo was on for some of the line
  LineSource source = LineSource::Typed;
  bool countdownShown = false;
  int64_t countdownShownAt = 0;
};

bool IsEraseKey(int c, bool parityCheck) {
  return c == 8 || c == 7 || c == 26 || c == 227 || (c == 127 && !parityCheck);
}

void EchoToCaller(Node& node, std::string_view text) {
  if (Term(node).NodeEchoes && !IsLocalLogon(node)) SendToCaller(node, text);
}

// Echo of one printable key, with the dot echo of passwords.
void EchoKey(Node& node, LineContext& context, char c) {
  TerminalState& t = Term(node);
  if (t.NameLineInput && !t.DotEcho && t.TypedLine.size() > 1) {
    char separator = t.TypedLine.find(';') != std::string::npos ? ';' : ' ';
    long count = std::count(t.TypedLine.begin() + 1, t.TypedLine.end(), separator);
    long wanted = (node.config.IndividualFieldStart > 0 && node.config.IndividualFieldLength > 0) ? 3 : 2;
    // The last-name line starts one word later, so its password word comes one sooner.
    wanted -= t.NameLineStartWord - 1;
    if (count == wanted) t.DotEcho = true;
  }
  if (t.DotEcho) context.dotEchoed = true;
  std::string shown(1, (t.DotEcho && c != ' ' && c != ';') ? '.' : c);
  WriteLocalText(node, shown);
  EchoToCaller(node, shown);
}

void EraseLastKey(Node& node) {
  TerminalState& t = Term(node);
  if (t.TypedLine.empty()) return;
  t.TypedLine.pop_back();
  WriteLocalText(node, "\b \b");
  EchoToCaller(node, "\b \b");
}

// The keyboard time-out and its count-down. False when the caller timed out.
bool TimeCheck(Node& node, LineContext& context) {
  TerminalState& t = Term(node);
  const int64_t now = NowMillis(node);
  const Double secondsLeft = static_cast<Double>(t.InputDeadline - now) / 1000.0;
  if (secondsLeft >= t.AutoLogoffSeconds) return true;
  if (secondsLeft <= 0 || t.AutoLogoffDone == "ALO") {
    SendLineEnds(node, 1);
    node.cycle.ModeWord = -1;
    t.OutputStopped = true;
    t.OutputInterrupted = true;
    t.TimedOut = !t.AutoLogoffRequested;
    if (t.AutoLogoffDone != "ALO") {
      WriteCallersLog(node, t.AutoLogoffRequested ? "Auto-logoff" : "Sleep disconnect",
                      LogKind::TimedIfAllEvents);
    }
    t.AutoLogoffDone = "ALO";
    return false;
  }
  if (!context.countdownShown) {
    const std::string seconds = NumberText(t.AutoLogoffSeconds);
    node.cycle.OutputLine = "Auto-Logoff in " + seconds + " seconds...";
    SendAlertLine(node);
    if (node.gone()) return false;
    SendLineWithEnds(node, "Press Enter to cancel  " + seconds, 0);
    context.countdownShown = true;
    context.countdownShownAt = now;
  } else if (now - context.countdownShownAt > 1000) {
    std::string number = IntegerText(RoundHalfEven(secondsLeft));
    if (number.size() > 2) number = number.substr(number.size() - 2);
    SendLineWithEnds(node, "\b \b\b \b" + number, 0);
    context.countdownShownAt = now;
  }
  return !node.gone();
}

// How long the prompt may sleep before TimeCheck has something to do: the auto-logoff
// countdown's start, its next second, the keyboard time-out itself; and the next minute of
// the status line's clock.
int64_t MillisToNextTimeCheck(Node& node, const LineContext& context) {
  const TerminalState& t = Term(node);
  const int64_t now = NowMillis(node);
  const int64_t countdown =
      LRound(t.AutoLogoffSeconds * 1000.0f);
  int64_t next = t.InputDeadline - countdown;
  if (next <= now) {
    next = context.countdownShown ? std::min(context.countdownShownAt + 1001, t.InputDeadline)
                                  : now;
  }
  const LocalTime clock = node.platform.clock->Now();
  const int64_t toMinute = 60000 - (clock.second * 1000 + clock.hundredths * 10);
  return std::clamp<int64_t>(std::min(next - now, toMinute), 1, 60000);
}

// A key typed for the line (from the caller, the type-ahead or the local keyboard).
// True when the key ends the line.
bool TakeKey(Node& node, LineContext& context, int c, bool fromCaller) {
  TerminalState& t = Term(node);
  if (fromCaller && t.ParityCheckPending) {
    if (c == 141) {
      // The caller's terminal sends 7 data bits with even parity.
      if (!IsLocalLogon(node)) node.platform.port->SetLine(LineSettings::SevenEvenOne);
      t.EightBitLine = false;
      t.GraphicsMode = 0;
      t.ParityCheckPending = false;
    }
    c &= 0x7f;
  }
  if (t.PromptTurboKey != 0 && !context.pausePrompt && node.config.FossilInUse &&
      !IsLocalLogon(node)) {
    node.platform.port->PurgeOutput();
    SendToCaller(node, t.NormalColor);
    SendToCaller(node, t.NormalColor);
  }
  t.AutoLogoffRequested = false;
  t.AutoLogoffDone.clear();

  if (IsEraseKey(c, t.ParityCheckPending)) {
    EraseLastKey(node);
    return false;
  }
  if (c == '\r') return true;
  if (c < 32 || c == 127 || c == '^') return false;
  const char key = static_cast<char>(c);
  if (t.PromptTurboKey != 0) {
    EchoKey(node, context, key);
    if (key == ' ') {
      t.TypedLine.clear();
      return true;
    }
    if (key == '/') {
      t.PromptTurboKey = 0;
      return false;
    }
    t.TypedLine.assign(1, key);
    return true;
  }
  if (static_cast<int>(t.TypedLine.size()) >= MaxTypedLength) {
    node.cycle.OutputLine = InputTooLongText;
    EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
    return true;
  }
  EchoKey(node, context, key);
  t.TypedLine.push_back(key);
  return false;
}

// A whole line from the type-ahead or a macro: the typed-key rules decide what is echoed
// (and, for type-ahead, what is kept), never the raw bytes.
void TakeWholeLine(Node& node, LineContext& context, const std::string& line, LineSource source) {
  TerminalState& t = Term(node);
  context.source = source;
  std::string text = line;
  if (!text.empty() && text[0] == '/' && !t.CallerTurboKey) text.erase(0, 1);
  const bool echo = source == LineSource::TypeAhead || t.MacroEcho;
  t.TypedLine.clear();
  if (source == LineSource::TypeAhead) {
    t.AutoLogoffRequested = false;
    t.AutoLogoffDone.clear();
  }
  for (char ch : text) {
    int c = static_cast<unsigned char>(ch);
    if (source == LineSource::TypeAhead) {
      if (IsEraseKey(c, t.ParityCheckPending)) {
        EraseLastKey(node);
        continue;
      }
      if (c < 32 || c == 127 || c == '^') continue;
    } else if (c < 32 || c == 127 || c == '^') {
      t.TypedLine.push_back(ch);  // a macro's line is kept as written, only not echoed raw
      continue;
    }
    if (echo) EchoKey(node, context, ch);
    t.TypedLine.push_back(ch);
  }
}

// Steps 1-7: prompt and read one line.
LineEnd ReadOneLine(Node& node, const std::string& prompt, bool resumeWithKey,
                    LineContext& context) {
  TerminalState& t = Term(node);
  // 1.
  if (CallerGone(node)) return LineEnd::Return;
  // 2. The deadline of this prompt.
  const int64_t now = NowMillis(node);
  t.LinesOnPage = 0;
  t.InputDeadline = now + static_cast<int64_t>(node.config.KeyboardTimeout) * 1000;
  if (t.AutoLogoffRequested || t.ShortDeadlinePending) {
    t.ShortDeadlinePending = false;
    if (!t.TransferInProgress) {
      t.InputDeadline = now + LRound(t.AutoLogoffSeconds * 1000.0f);
    }
  }
  // 3.
  t.InputWordCount = 1;
  t.MaxWords = 1;
  t.YesAnswer = false;
  t.TypedLine.clear();
  t.OutputStopped = false;
  t.NonStopOutput = t.PageLength < 1;
  context = LineContext();
  // 4. The prompt.
  if (!prompt.empty() && !resumeWithKey) {
    context.pausePrompt = prompt.rfind("More", 0) == 0 || prompt.rfind("Press ", 0) == 0;
    std::string text;
    if (t.AnswerCheckPending && !t.SavedPrompt.empty()) {
      text = t.SavedPrompt;
    } else {
      text = prompt;
      if (t.DotEcho) text += DotsWillEchoText;
      ExpandHighlightMarkers(node, text);
      text += t.PromptTurboKey == 0 ? "? " : t.PromptTurboKey == 1 ? "! " : "  ";
      t.SavedPrompt = text;
    }
    const bool unstoppable = t.OutputUnstoppable;
    t.OutputUnstoppable = true;
    node.cycle.OutputLine = text;
    // The prompt is sent with the sysop's keys polled; a sysop key there ends the question.
    t.LastSysopKey = 0;
    EmitOutputLine(node, OutputMode::NoLineEnd);
    t.OutputUnstoppable = unstoppable;
    if (node.gone()) return LineEnd::Return;
    if (t.LastSysopKey != 0) return LineEnd::Return;
    if (node.cycle.caller.PromptBellOn) {
      if (IsLocalLogon(node)) WriteLocalText(node, "\a");
      else SendToCaller(node, "\a");
    }
  }
  if (t.AnyKeyPrompt) context.pausePrompt = true;
  // 5. Read until the line ends.
  bool first = true;
  for (;;) {
    if (CallerGone(node)) return LineEnd::Return;
    int key = -1;
    bool fromCaller = false;
    if (first && resumeWithKey && t.KeyPressed.size() == 1) {
      key = static_cast<unsigned char>(t.KeyPressed[0]);
      t.KeyPressed.clear();
    }
    first = false;
    if (key < 0 && !t.TypeAhead.empty()) {
      // b. Typed-ahead text.
      std::size_t cr = t.TypeAhead.find('\r');
      if (cr != std::string::npos) {
        std::string line = t.TypeAhead.substr(0, cr);
        t.TypeAhead.erase(0, cr + 1);
        TakeWholeLine(node, context, line, LineSource::TypeAhead);
        break;
      }
      key = static_cast<unsigned char>(t.TypeAhead[0]);
      t.TypeAhead.erase(0, 1);
      fromCaller = true;
    } else if (key < 0 && t.MacroRunning && t.MacroPromptVariable == 0 && !t.AnyKeyPrompt) {
      // c. A running macro supplies the line.
      RunMacroLines(node);
      if (node.gone()) return LineEnd::Return;
      if (!t.MacroRunning) {
        t.InputWordCount = 0;
        t.WordLimit = 0;
        return LineEnd::Return;
      }
      if (t.MacroPromptVariable > 0) return LineEnd::NewPrompt;
      if (t.MacroTypingPaused || !t.MacroTemplate.empty()) continue;  // the caller answers
      std::string line = node.cycle.OutputLine;
      TakeWholeLine(node, context, line, LineSource::Macro);
      break;
    } else if (key < 0 && !IsLocalLogon(node) && node.platform.port->Peek() >= 0) {
      // d. A key from the caller.
      key = node.platform.port->ReadByte(0);
      fromCaller = true;
    } else if (key < 0) {
      // e. Nothing waiting: the clock, then the sysop's keys.
      if (!TimeCheck(node, context)) return LineEnd::Return;
      PollSysopKeys(node);
      if (node.gone()) return LineEnd::Return;
      if (t.KeyPressed.size() == 1) {
        key = static_cast<unsigned char>(t.KeyPressed[0]);
        t.KeyPressed.clear();
      } else {
        // Asleep until the caller or the sysop types, the clock has work, or a stop signal.
        WaitForInput(node, MillisToNextTimeCheck(node, context), !IsLocalLogon(node), true,
                     PollMillis);
        continue;
      }
    }
    if (TakeKey(node, context, key, fromCaller)) break;
    if (node.gone()) return LineEnd::Return;
  }
  // 7. End of line.
  t.PromptTurboKey = 0;
  if (t.DotEcho) context.dotEchoed = true;
  t.DotEcho = false;
  // The parity test is for the caller's first line only.
  t.ParityCheckPending = false;
  if (t.KeepPromptLine) {
    t.KeepPromptLine = false;
  } else {
    WriteLocalText(node, "\r\n");
    EchoToCaller(node, t.LineFeedsOn ? "\r\n" : "\r");
  }
  return node.gone() ? LineEnd::Return : LineEnd::Line;
}

// 9. Split. (A stacked answer being checked keeps its place: splitting it again would write
// over the answers still pending.)
void SplitTypedLine(Node& node) {
  TerminalState& t = Term(node);
  if (t.TypedLine.empty()) {
    t.InputWordCount = 0;
  } else if (t.WholeLineAnswer) {
    t.InputWords[t.MaxWords] = t.TypedLine;
  } else {
    SplitStackedAnswers(node);
  }
  t.WholeLineAnswer = false;
  t.SplitAtSemicolonOnly = false;
  t.NoContinuousWord = false;
}

// 10. Short answers.
void NoteShortAnswer(TerminalState& t) {
  if (t.TypedLine.size() >= 4) return;
  const std::string x = UpperCase(t.TypedLine.substr(0, 3));
  t.YesAnswer = x == "Y" || x == "YE" || x == "YES";
  t.OutputStopped = x == "N" || x == "NO" || x == "A" || x == "Q";
  if (x == "RE") t.ReadAgainAnswer = true;
  if (x == "K") t.KillAnswer = true;
}

// A running macro takes the accepted answer for itself: into the variable its prompt named,
// or as the key that ends its typing pause. True when it did.
bool MacroTakesAnswer(Node& node, bool wasPause) {
  TerminalState& t = Term(node);
  if (!t.MacroRunning) return false;
  if (t.MacroPromptVariable > 0) {
    const int n = t.MacroPromptVariable;
    if (n < static_cast<int>(t.MacroVariables.size())) t.MacroVariables[n] = t.TypedLine;
    t.MacroPromptVariable = 0;
    return true;
  }
  if (wasPause && (t.MacroTypingPaused || !t.MacroTemplate.empty())) {
    EraseCallerLine(node, 38);
    if (t.OutputStopped) {
      t.MacroTemplate.clear();
      t.MacroTypingPaused = false;
      t.OutputStopped = false;
    }
    return true;
  }
  return false;
}

}  // namespace

void ReadCallerLine(Node& node) {
  if (node.gone()) return;
  TerminalState& t = Term(node);
  const int entryMode = node.cycle.ModeWord;
  bool checkOnly = entryMode == 3;
  bool resumeWithKey = entryMode == 2;
  std::string prompt = node.cycle.OutputLine;
  const std::string askedPrompt = prompt;
  LineContext context;
  t.LastSysopKey = 0;
  // The answer a macro stands in for, once one started: its lines answer in that place.
  int macroWordIndex = 0;
  int macroStarts = 0;
  for (;;) {
    if (checkOnly) {
      context = LineContext();
      t.YesAnswer = false;
    } else {
      LineEnd end = ReadOneLine(node, prompt, resumeWithKey, context);
      resumeWithKey = false;
      if (end == LineEnd::Return) {
        if (node.gone()) t.InputWordCount = 0;
        return;
      }
      if (end == LineEnd::NewPrompt) {
        prompt = node.cycle.OutputLine;
        continue;
      }
      // 8. Over-long lines come only from type-ahead or macro text.
      if (static_cast<int>(t.TypedLine.size()) > MaxLineLength) {
        node.cycle.OutputLine = "Try again, " + node.cycle.caller.CallerFirstName;
        t.LastSysopKey = 0;
        EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
        if (node.gone() || t.LastSysopKey != 0) return;
        prompt = askedPrompt;
        continue;
      }
      // Reading a line starts the answers at the first: a macro's line goes where its name
      // stood, else the name stays the answer in use and starts the macro again.
      if (macroWordIndex > 0) t.MaxWords = static_cast<int16_t>(macroWordIndex);
      macroWordIndex = 0;
      SplitTypedLine(node);
    }
    checkOnly = false;
    NoteShortAnswer(t);
    // 11. The answer check of a macro.
    node.cycle.CheckResult = TrueValue;
    CheckAnswerInRange(node);
    if (node.gone()) return;
    if (node.cycle.CheckResult == FalseValue) {
      SendLine(node, "Invalid answer <" + t.InputWords[1] + ">");
      if (node.gone()) return;
      prompt = t.SavedPrompt.empty() ? askedPrompt : t.SavedPrompt;
      continue;
    }
    // 12. Accepted.
    const bool wasPause = t.AnyKeyPrompt;
    t.SavedPrompt.clear();
    t.AnyKeyPrompt = false;
    if (MacroTakesAnswer(node, wasPause)) {
      prompt.clear();  // reading goes on for the macro
      continue;
    }
    if (t.MacroRunning) {
      t.WordLimit = t.InputWordCount;
      if (MacroFileAtEnd(node)) {
        t.MacroRunning = false;
      }
    }
    // 13. An answer may name a macro; never a password line, never a typed name with a
    // point. The macro unit takes a bare name only: no drive or directory, no wildcard, no
    // device (opening one would reach the device, not a file).
    if (t.WordIndex <= 255 && !context.dotEchoed &&
        !(context.source == LineSource::Typed && t.TypedLine.find('.') != std::string::npos)) {
      int index = wasPause ? 1 : t.WordIndex;
      if (index >= 1 && index < static_cast<int>(t.InputWords.size())) {
        const std::string word = t.InputWords[index];
        if (!word.empty() && macroStarts < MaxMacroChain && TryAnswerAsMacro(node, word)) {
          ++macroStarts;
          t.MaxWords = t.WordIndex;
          macroWordIndex = t.WordIndex;
          prompt.clear();
          continue;
        }
        if (node.gone()) return;
      }
    }
    if (!node.gone()) node.cycle.ModeWord = static_cast<int16_t>(entryMode);
    return;
  }
}

void SplitStackedAnswers(Node& node) {
  TerminalState& t = Term(node);
  std::string line = t.TypedLine;
  char separator = 0;
  bool blankOrComma = false;
  std::string trimmed;
  if (line.find(';') != std::string::npos) {
    separator = ';';
  } else if (t.SplitAtSemicolonOnly) {
    t.SplitAtSemicolonOnly = false;
  } else if (line.find_first_not_of(' ') != std::string::npos) {
    trimmed = TrimBlanks(line);
    line = trimmed;
    for (std::size_t p; (p = line.find("  ")) != std::string::npos;) line.erase(p, 1);
    separator = line.find(' ', 1) != std::string::npos ? ' ' : ',';
    blankOrComma = true;
  }
  auto store = [&](int index, const std::string& word) {
    if (index >= 1 && index < static_cast<int>(t.InputWords.size())) t.InputWords[index] = word;
  };
  if (t.MaxWords < 1) t.MaxWords = 1;
  const std::size_t firstSeparator = separator ? line.find(separator) : std::string::npos;
  if (firstSeparator == std::string::npos || firstSeparator == 0) {
    // One answer.
    std::string upper = UpperCase(line);
    if (upper == "NS") {
      line = "C";
      t.NonStopOutput = true;
    } else if (upper == "C" && !t.NoContinuousWord) {
      t.NonStopOutput = true;
    }
    store(t.MaxWords, line);
  } else {
    store(t.MaxWords, line.substr(0, firstSeparator));
    std::size_t start = firstSeparator + 1;
    while (start <= line.size() && t.InputWordCount < MaxStackedAnswers) {
      std::size_t next = line.find(separator, start);
      std::string piece;
      if (next == std::string::npos) {
        piece = line.substr(start, 128);
      } else {
        piece = line.substr(start, next - start);
      }
      // An empty piece between two separators is an empty answer (the question's default);
      // an empty piece at the end is no answer.
      if (!piece.empty() || next != std::string::npos) {
        if (t.MaxWords + 1 >= static_cast<int>(t.InputWords.size())) break;
        ++t.InputWordCount;
        ++t.MaxWords;
        store(t.MaxWords, piece);
        const std::string upper = UpperCase(piece);
        const bool option = upper == "NS" || upper == "/G" || upper == "C";
        if (upper == "NS") {
          t.NonStopOutput = true;
        } else if (upper == "C") {
          std::string before = UpperCase(t.InputWords[t.MaxWords - 1]);
          if (before == "J") t.NonStopOutput = t.PageLength < 1;
          else if (!t.NoContinuousWord) t.NonStopOutput = true;
        } else if (upper == "/G") {
          t.AutoLogoffRequested = true;
        }
        if (option && t.AutoLogoffRequested) {
          const int16_t code = node.cycle.core.FileSectionCode;
          if (code == 2 || code == 7) SendLineEnds(node, 1);
          SendLine(node, t.EmphasisColor + "Auto-logoff" + " requested" + t.NormalColor);
        }
        if (upper == "NS" || upper == "/G") {
          store(t.MaxWords, "");
          --t.InputWordCount;
          --t.MaxWords;
        }
      }
      if (next == std::string::npos) break;
      start = next + 1;
    }
  }
  if (blankOrComma) t.TypedLine = trimmed;
  t.NoContinuousWord = false;
}

void GetNextAnswer(Node& node) {
  TerminalState& t = Term(node);
  if (CallerGone(node)) {
    t.WordLimit = 0;
    t.InputWordCount = 0;
    return;
  }
  t.InputWordCount = 1;
  bool answered = false;
  while (t.WordLimit > t.WordIndex && t.WordIndex + 1 < static_cast<int>(t.InputWords.size())) {
    ++t.WordIndex;
    t.TypedLine = t.InputWords[t.WordIndex];
    const std::string& context = node.cycle.core.CommandContext;
    if ((t.TypedLine == "C" || t.TypedLine == "c") && t.WordIndex > 1 && context.size() > 1 &&
        context[1] != ' ' && !t.NoContinuousWord) {
      continue;  // taken as the non-stop word already
    }
    t.PromptTurboKey = 0;
    node.cycle.ModeWord = 3;
    ReadCallerLine(node);
    answered = true;
    break;
  }
  if (!answered) {
    t.WordLimit = 0;
    t.WordIndex = 1;
    node.cycle.ModeWord = 1;
    ReadCallerLine(node);
    t.WordLimit = t.InputWordCount;
  }
  if (t.WordLimit >= 1 && t.WordLimit < t.MaxWords) t.WordLimit = t.MaxWords;
  t.NoContinuousWord = false;
  t.WholeLineAnswer = false;
}

void DiscardPendingInput(Node& node) {
  TerminalState& t = Term(node);
  if (!IsLocalLogon(node)) {
    // Bounded: a caller who keeps sending cannot hold the node here.
    std::size_t pending = node.platform.port->Pending();
    for (std::size_t i = 0; i < pending && node.platform.port->ReadByte(0) >= 0; ++i) {
    }
  }
  t.WordLimit = 0;
  std::fill(t.InputWords.begin(), t.InputWords.end(), std::string());
}

void ReadLineNoPrompt(Node& node) {
  if (node.gone()) return;
  node.cycle.OutputLine.clear();
  Term(node).MacroEcho = false;
  node.cycle.ModeWord = 1;
  ReadCallerLine(node);
}

void SaveRestoreAnswers(Node& node, int mode) {
  TerminalState& t = Term(node);
  if (mode == 1) {
    t.SpareWordLimit = t.WordLimit;
    t.SpareWordIndex = t.WordIndex;
    t.SpareAnswers = t.InputWords;
  } else {
    t.WordLimit = t.SpareWordLimit;
    t.WordIndex = t.SpareWordIndex;
    if (!t.SpareAnswers.empty()) t.InputWords = t.SpareAnswers;
  }
}

}  // namespace morv
