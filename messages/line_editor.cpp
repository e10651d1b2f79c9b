/*
 * Holds the line-by-line message editor: typing with word carry, a menu that lists, inserts,
 * deletes and changes lines, and a re-wrap that keeps quote marks. RunLineEditor builds a
 * LineEditor, which types first if asked and then stays in its menu until a save, an abort or an
 * exit code ends it. Typed lines come through ReadMessageLine, which may leave a carried word in
 * the next slot. The editor works in place on the node's MessageLines, so MessageLineCount has to
 * be brought in step after changes. A caller who is gone is reported upwards as a code or an empty
 * optional.
 */
#include "messages/line_editor.h"

#include <algorithm>

#include "callers/logon_checks.h"
#include "callers/number_field.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "terminal/display_files.h"
#include "messages/message_commands.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/caller_text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

void TrimRight(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The prefix without its blank: what two lines must share to be one paragraph.
std::string PrefixCore(const std::string& prefix) {
  std::string core = prefix;
  TrimRight(core);
  return core;
}

}  // namespace

// Looks for the mark in the third column first, then in the first: "AB> hi" gives "AB> " and ">>
// hi" gives ">> ". The whole run of marks counts, with one blank after it; a line without a mark
// gives an empty prefix.
std::string QuotePrefix(const std::string& line) {
  std::size_t start = std::string::npos;
  if (line.size() >= 3 && line[2] == '>') start = 2;
  else if (!line.empty() && line[0] == '>') start = 0;
  if (start == std::string::npos) return "";
  std::size_t end = start;
  while (end < line.size() && line[end] == '>') ++end;
  if (end < line.size() && line[end] == ' ') ++end;
  return line.substr(0, end);
}

// Takes the last word off a line that is too long, again and again, until it fits. The words
// gather in front of the next line, which the outer loop then measures in turn. At width 20, a
// line of 24 characters ending in " eeee" keeps 19 and hands on "eeee". Short lines are not filled
// up from the line below; they only lose their trailing blanks.
RewrapResult RewrapLines(int width, std::vector<std::string>& lines, std::size_t maxLines) {
  RewrapResult result;
  // At width 1 the hard cut below would keep no text and hand the whole line on.
  if (width < 2) return result;
  const std::size_t w = static_cast<std::size_t>(width);
  // If the last blank lies left of this column, the line is cut inside the word instead of being
  // left very short. Width 72 gives 0.4 * 72 + 1 = 29.8, thus column 30.
  const std::size_t minimumBreak =
      static_cast<std::size_t>(LRound(0.4 * Double(width) + 1.0));  // 1-based column
  if (lines.size() > maxLines) {
    lines.resize(maxLines);
    result.truncated = true;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (;;) {
      // Taken afresh on each pass, because the insert below may move the strings; it must not be
      // used after that insert.
      std::string& line = lines[i];
      TrimRight(line);
      if (line.size() <= w) break;
      const std::string prefix = QuotePrefix(line);
      const std::string core = PrefixCore(prefix);
      // Carried words join the next line only if that line goes on with the paragraph: it has
      // text, no indent of two blanks and the same quote mark. A line inserted on one pass
      // normally meets this on the next, so further words gather there in their right order.
      const bool continues = i + 1 < lines.size() && !lines[i + 1].empty() &&
                             lines[i + 1].rfind("  ", 0) != 0 &&
                             PrefixCore(QuotePrefix(lines[i + 1])) == core;
      std::string carried;
      // The test against the prefix keeps the mark whole: in "> " followed by one long word the
      // last blank is at index 1, below the prefix size of 2, and the word is cut.
      const std::size_t blank = line.find_last_of(' ');
      if (blank != std::string::npos && blank + 1 >= minimumBreak && blank >= prefix.size()) {
        carried = line.substr(blank + 1);
        line.erase(blank);
      } else {
        // Width - 1 characters and the hyphen fill the line exactly, so the next pass ends the
        // loop. At width 20, 19 stay and the text goes on from the 20th.
        carried = line.substr(w - 1);
        line.erase(w - 1);
        line += '-';
      }
      // A prefix that fills the line would come back with every carry: the rest goes on
      // without it.
      const std::string carriedPrefix = prefix.size() + 1 < w - 1 ? prefix : "";
      if (continues) {
        // The next line's own mark comes off before the join, or it would stand in the middle of
        // the text.
        std::string rest = lines[i + 1].substr(QuotePrefix(lines[i + 1]).size());
        lines[i + 1] = carriedPrefix + carried + " " + rest;
      } else if (lines.size() < maxLines) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, carriedPrefix + carried);
      } else {
        result.truncated = true;  // no room for another line: the overflow goes
      }
    }
  }
  return result;
}


// ---------------------------------------------------------------------------------------------
// Typing one line.

namespace {

// A local call has no far end to echo to; on a remote one NodeEchoes decides.
bool Echoing(Node& node) { return node.cycle.terminal.NodeEchoes && !IsLocalLogon(node); }

// What a local call shows on the screen alone, a remote call echoes to the caller too.
void ShowTyped(Node& node, const std::string& text) {
  WriteLocalText(node, text);
  if (Echoing(node)) SendToCaller(node, text);
}

// Some of these codes lie below 32, so ReadMessageLine has to test for them before it drops the
// other control codes.
bool IsEraseByte(int c) { return c == 127 || c == 8 || c == 7 || c == 26 || c == 227; }

}  // namespace

// Reads keys into lines[n] (0-based, created if need be) after any text already there, such as a
// word carried from the line before. The result tells why reading ended; the text typed so far is
// stored in each case. When the line reaches `width` characters its last word moves to lines[n +
// 1], unless `mayCarry` forbids it.
LineReadEnd ReadMessageLine(Node& node, std::vector<std::string>& lines, std::size_t n, int width,
                            bool mayCarry) {
  TerminalState& t = node.cycle.terminal;
  if (lines.size() <= n) lines.resize(n + 1);
  std::string line = lines[n];
  // At least 2, so that a cut at w - 1 leaves one character on the line.
  const std::size_t w = static_cast<std::size_t>(std::max(2, width));
  // Seconds to milliseconds; a setting of zero or less counts as one second, or the first look at
  // the clock would end the line.
  const int64_t timeout = static_cast<int64_t>(std::max<int16_t>(node.config.KeyboardTimeout, 1)) * 1000;
  int64_t deadline = node.platform.clock->MonotonicMillis() + timeout;
  // The text lives in a local copy, so an exit has to go through here or store it itself, as the
  // carry at the end does.
  auto finish = [&](LineReadEnd end) {
    lines[n] = line;
    return end;
  };
  for (;;) {
    if (CallerGone(node)) return finish(LineReadEnd::Gone);
    int key = -1;
    bool local = false;
    // Type-ahead goes first because it was typed before what still waits at the port; the sysop's
    // keyboard is looked at only when both have nothing.
    if (!t.TypeAhead.empty()) {
      key = static_cast<unsigned char>(t.TypeAhead[0]);
      t.TypeAhead.erase(0, 1);
    } else if (!IsLocalLogon(node) && node.platform.port->Peek() >= 0) {
      key = node.platform.port->ReadByte(0);
    } else {
      PollSysopKeys(node);
      if (node.gone()) return finish(LineReadEnd::Gone);
      // Only a single character counts as typed text. A longer key value is left alone here, and
      // the clock is checked as if no key had come.
      if (t.KeyPressed.size() == 1) {
        key = static_cast<unsigned char>(t.KeyPressed[0]);
        t.KeyPressed.clear();
        local = true;
      } else {
        const int64_t now = node.platform.clock->MonotonicMillis();
        if (now >= deadline) {
          t.ShortDeadlinePending = true;  // the menu that follows counts down at once
          return finish(LineReadEnd::TimedOut);
        }
        // Waits a second at most, so that a lost caller and the sysop's keys are noticed again
        // long before the deadline.
        WaitForInput(node, std::min<int64_t>(deadline - now, 1000), !IsLocalLogon(node), true,
                     PollMillis);
        continue;
      }
    }
    if (key < 0) continue;
    // Each key starts the time-out anew, even one that is ignored below.
    deadline = node.platform.clock->MonotonicMillis() + timeout;
    // ESC ends the line only from the sysop's keyboard; from the caller or the type-ahead it falls
    // under the control codes and is skipped.
    if (local && key == 27) return finish(LineReadEnd::Escape);
    if (key == 9) {
      // Blanks up to the column before the next multiple of 5: the next key lands on it.
      do {
        // At least one blank is added. From 2 characters the line grows to 4, so the next key
        // lands in column 5; from 4 it grows to 9. Near the right end it stops at w - 1.
        line += ' ';
        ShowTyped(node, " ");
      } while ((line.size() + 1) % 5 != 0 && line.size() + 1 < w);
    } else if (key == 10 || key == 11 || key == 12) {
      continue;
    } else if (IsEraseByte(key)) {
      // Nothing is sent on an empty line, so erasing cannot run back over the label or into the
      // line above.
      if (!line.empty()) {
        line.pop_back();
        ShowTyped(node, "\b \b");
      }
      continue;
    } else if (key == '\r') {
      WriteLocalText(node, "\r\n");
      // The local screen gets both bytes in any case, the caller a line feed only if LineFeedsOn
      // asks for it.
      if (Echoing(node)) SendToCaller(node, t.LineFeedsOn ? "\r\n" : "\r");
      if (CallerGone(node)) return finish(LineReadEnd::Gone);
      return finish(LineReadEnd::Line);
    } else if (key < 32) {
      continue;
    } else {
      const char ch = static_cast<char>(key);
      // With w at 31 this holds from 27 characters on. The blank itself is not stored.
      if (ch == ' ' && line.size() + 4 >= w) {
        // A blank within the last columns ends the line there.
        WriteLocalText(node, "\r\n");
        if (Echoing(node)) SendToCaller(node, t.LineFeedsOn ? "\r\n" : "\r");
        if (CallerGone(node)) return finish(LineReadEnd::Gone);
        return finish(LineReadEnd::Line);
      }
      line += ch;
      ShowTyped(node, std::string(1, ch));
    }
    if (line.size() < w) continue;
    // The line is full: its last word goes on to the next line.
    if ((!Echoing(node) && !IsLocalLogon(node)) || !mayCarry) {
      // Without echo there is nothing on the caller's screen to rub out, and without `mayCarry`
      // there is no next line to fill. The line then stays as typed, all w characters of it.
      WriteLocalText(node, "\r\n");
      if (Echoing(node)) SendToCaller(node, t.LineFeedsOn ? "\r\n" : "\r");
      if (CallerGone(node)) return finish(LineReadEnd::Gone);
      return finish(LineReadEnd::Line);
    }
    const std::size_t blank = line.find_last_of(' ');
    std::size_t keep;
    std::string carried;
    if (blank == std::string::npos || blank == 0) {
      // With no blank, or only one at the very start, there is no word to move, so just the last
      // character goes on.
      keep = w - 1;
      carried = line.substr(w - 1);
    } else {
      keep = blank;
      carried = line.substr(blank + 1);
    }
    // Counts the blank before the word too: for "the quick brown fox j" with w at 21 the blank is
    // at 19, "j" is carried and 21 - 19 = 2 characters are rubbed out.
    const std::size_t erase = line.size() - keep;
    // Backs up over the word and overwrites it with blanks. The cursor need not go back again, as
    // a line end follows.
    const std::string rub = std::string(erase, '\b') + std::string(erase, ' ');
    ShowTyped(node, rub);
    line.erase(keep);
    WriteLocalText(node, "\r\n");
    if (Echoing(node)) SendToCaller(node, t.LineFeedsOn ? "\r\n" : "\r");
    lines[n] = line;
    if (lines.size() <= n + 1) lines.resize(n + 2);
    // The word goes in front of what the next slot may already hold, and TypeLines shows it there
    // before the next key is read.
    lines[n + 1] = carried + lines[n + 1];
    if (CallerGone(node)) return LineReadEnd::Gone;
    return LineReadEnd::Line;
  }
}

// ---------------------------------------------------------------------------------------------
// The entry loop and the menu.

std::optional<std::string> AskWholeLine(Node& node, const std::string& prompt, bool turbo) {
  TerminalState& t = node.cycle.terminal;
  t.PromptTurboKey = turbo && t.CallerTurboKey ? 1 : 0;
  // Holds for this one question and is cleared before either way out. No value means the caller is
  // gone, an empty string a bare Enter; the two must be kept apart, since an empty replacement in
  // EditMessageLine deletes the text found.
  t.WholeLineAnswer = true;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  t.WholeLineAnswer = false;
  if (node.gone()) return std::nullopt;
  if (t.InputWordCount <= 0) return std::string();
  return CurrentAnswer(node);
}

std::string EditorRuler(int rightMargin) {
  // As wide as the margin: 30 gives 28 dashes between the brackets. Below 2 only the brackets are
  // left.
  return "[" + std::string(static_cast<std::size_t>(std::max(0, rightMargin - 2)), '-') + "]";
}

namespace {

// Differs from 0, which stands for no answer, so callers of AskLineNumber test for it before using
// the number.
constexpr int LineNumberGone = -1;

class LineEditor {
 public:
  LineEditor(Node& node, EditorTarget& target)
      : node_(node), t_(node.cycle.terminal), m_(node.cycle.messages), target_(target) {}

  // A value from TypeLines ends the editor; no value means typing is over and the menu takes its
  // turn.
  EditorResult Run(bool startTyping) {
    if (startTyping) {
      ShowTypingHeading();
      if (node_.gone()) return Gone(message_exit::NegativeMode);
      const std::size_t at = Lines().empty() ? 0 : Lines().size();
      if (const std::optional<EditorResult> left = TypeLines(at, false)) return *left;
    }
    return Menu();
  }

 private:
  std::vector<std::string>& Lines() { return m_.MessageLines; }
  // Kept between 1 and the work array's size whatever the message's own setting says.
  int Limit() const { return std::clamp<int>(m_.MaxMessageLines, 1, WorkArraySize); }
  // A description shows its first line as number 2. The shift belongs to shown and typed numbers
  // only; indexes and the ranges given to the number field are without it.
  int Shift() const { return target_.description ? 1 : 0; }
  bool NumbersShown() { return IsLocalLogon(node_) || t_.NodeEchoes; }
  bool SysopOrLocal() { return node_.cycle.caller.SysopFlag || node_.cycle.core.LocalSession; }

  // Sets the count even on the way out, so it matches the lines left behind.
  EditorResult Gone(int16_t code) {
    m_.MessageLineCount = static_cast<int16_t>(Lines().size());
    return {EditorEnd::Exit, code};
  }

  void ShowTypingHeading() {
    if (!target_.description) {
      SendLine(node_, "Type " + target_.work + IntegerText(Limit()) + " lines max" + t_.QuitHint);
    }
    ShowRuler();
  }
  void ShowRuler() {
    // Four blanks are the width of a label such as " 1: ", so the ruler stands right above the
    // text.
    SendLine(node_, std::string(NumbersShown() ? 4 : 0, ' ') + EditorRuler(node_.cycle.caller.RightMargin));
  }
  std::string LineLabel(std::size_t index) {
    std::string number = std::to_string(index + 1 + static_cast<std::size_t>(Shift()));
    if (number.size() < 2) number = " " + number;
    return number + ": ";
  }

  // Types lines at `at` (0-based) until an empty line, a time-out or the limit; lines from
  // `at` on are set aside meanwhile when `inserting`, and follow the new ones.
  std::optional<EditorResult> TypeLines(std::size_t at, bool inserting) {
    std::vector<std::string>& lines = Lines();
    // Without this the words carried from a new line would run into the old line that follows it.
    std::vector<std::string> tail;
    if (inserting && at < lines.size()) {
      tail.assign(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
    }
    std::size_t n = at;
    // Has to run on each way out, or the lines set aside would be lost. Empty lines are dropped
    // only from `at` on, so earlier ones stay as they were.
    auto rejoin = [&] {
      while (!lines.empty() && lines.size() > at && lines.back().empty()) lines.pop_back();
      lines.insert(lines.end(), tail.begin(), tail.end());
      m_.MessageLineCount = static_cast<int16_t>(lines.size());
    };
    // One more than the margin: a line of exactly that length stays, and only the character after
    // it starts the carry.
    const int width = node_.cycle.caller.RightMargin + 1;
    for (;;) {
      const int count = static_cast<int>(n + tail.size());  // lines before this one, in all
      const int limit = Limit();
      if (count >= limit - 2) {
        const std::string texts = "2 lines leftLast line   Full";
        // Picks one of three texts of 12 columns. With a limit of 20, a count of 18 gives position
        // 0, 19 gives 12 and 20 gives 24, "Full"; a count above the limit is clamped to the last.
        const std::size_t pos = static_cast<std::size_t>(std::clamp(count - limit, -2, 0) + 2) * 12;
        SendLine(node_, texts.substr(pos, 12));
        if (count >= limit) break;
      }
      if (node_.gone()) {
        rejoin();
        return Gone(message_exit::NegativeMode);
      }
      if (lines.size() <= n) lines.resize(n + 1);
      // No line end is sent, so typing goes on right behind the text shown.
      if (NumbersShown()) SendLineWithEnds(node_, LineLabel(n) + lines[n], 0);
      else if (!lines[n].empty()) SendLineWithEnds(node_, lines[n], 0);
      // False on the last line allowed, as a carried word would need a line past the limit.
      const bool mayCarry = count + 1 < limit;
      const LineReadEnd end = ReadMessageLine(node_, lines, n, width, mayCarry);
      if (end == LineReadEnd::Gone) {
        rejoin();
        const bool carrierLost = node_.cycle.ModeWord == -1 && !CarrierNow(node_);
        return Gone(carrierLost ? message_exit::LostWhileTyping : message_exit::NegativeMode);
      }
      // Both lead to the menu, and what was typed on the unfinished line is kept.
      if (end == LineReadEnd::TimedOut || end == LineReadEnd::Escape) {
        if (end == LineReadEnd::Escape) SendLineEnds(node_, 1);
        break;
      }
      // A blank line ends the typing unless a carried word waits below it, as when blanks are
      // followed by one long word. It is emptied so that rejoin drops it.
      if (TrimBlanks(lines[n]).empty() && (n + 1 >= lines.size() || lines[n + 1].empty())) {
        lines[n].clear();
        break;
      }
      ++n;
    }
    rejoin();
    return std::nullopt;
  }

  // A line number through the number field; 0 for no answer, LineNumberGone when gone.
  int AskLineNumber(const std::string& label, int low, int high) {
    // No line can be chosen when the text is empty or wholly protected, so nothing is asked.
    if (high < low) return 0;
    const std::optional<int> value =
        EditNumberField(node_, {label + " Line #", 0, low, high, false, Shift() != 0});
    if (node_.gone()) return LineNumberGone;
    return value ? *value : 0;
  }

  void ShowMenuText() {
    SendLineEnds(node_, 1);
    if (node_.cycle.caller.ExpertMode) return;
    SendLine(node_, std::string("A)bort, ") + (SysopOrLocal() ? "B)atch import, " : "") +
                        "C)ontinue adding, D)elete lines, E)dit a line");
    SendLine(node_, "I)nsert lines, L)ist, M)argin change, R)evise subj, S)ave msg, ?)help");
  }

  EditorResult Menu() {
    // The full text comes at the start, after help and after a letter that is not on offer;
    // otherwise the prompt alone is repeated.
    bool showText = true;
    for (;;) {
      m_.MessageLineCount = static_cast<int16_t>(Lines().size());
      if (showText) ShowMenuText();
      showText = false;
      if (node_.gone()) return Gone(message_exit::NegativeMode);
      t_.PromptTurboKey = t_.CallerTurboKey ? 1 : 0;
      node_.cycle.OutputLine = std::string("Edit Sub-function <A,") + (SysopOrLocal() ? "B," : "") +
                               "C,D,E,I,L,M,R,S,?>";
      GetNextAnswer(node_);
      if (node_.gone()) return Gone(message_exit::NegativeMode);
      const std::string answer = FirstAnswerWord(node_);
      if (answer.empty()) continue;
      const std::string letters = "ABCDEILMRS?";
      const char letter = answer[0];
      // For a caller without the right to import, B is treated as an unknown letter.
      if (letters.find(letter) == std::string::npos ||
          (letter == 'B' && !SysopOrLocal())) {
        showText = true;
        continue;
      }
      switch (letter) {
        case 'A': {
          const bool yes = AskYesNo(node_, "Abort " + target_.work + " (Y,[N])", false, true);
          if (node_.gone()) return Gone(message_exit::NegativeMode);
          if (yes) {
            SendLine(node_, "Aborted");
            return {EditorEnd::Abort, 0};
          }
          break;
        }
        case 'B': {
          const std::optional<int> added =
              ImportTextFile(node_, Limit(), node_.cycle.caller.RightMargin, Lines());
          if (!added) return Gone(message_exit::NegativeMode);
          if (*added > 0) List(true);
          break;
        }
        case 'C': {
          if (static_cast<int>(Lines().size()) >= Limit()) {
            SendLine(node_, "Full");
            break;
          }
          ShowRuler();
          const std::size_t at = Lines().size();
          if (const std::optional<EditorResult> left = TypeLines(at, false)) return *left;
          break;
        }
        case 'D':
          if (const int16_t code = DeleteLines()) return Gone(code);
          break;
        case 'E': {
          // Starting one past the protected lines keeps them out of reach; insert and delete set
          // the same lower bound.
          const int number = AskLineNumber("Edit", target_.protectedLines + 1,
                                           static_cast<int>(Lines().size()));
          if (number == LineNumberGone) return Gone(message_exit::CallerGone);
          if (number > 0) {
            if (const int16_t code = EditMessageLine(node_, number)) return Gone(code);
          }
          break;
        }
        case 'I': {
          if (static_cast<int>(Lines().size()) >= Limit() && !node_.cycle.caller.SysopFlag) {
            SendLine(node_, "Message full");
            break;
          }
          const int number = AskLineNumber("Insert Before", target_.protectedLines + 1,
                                           static_cast<int>(Lines().size()));
          if (number == LineNumberGone) return Gone(message_exit::CallerGone);
          if (number <= 0) break;
          t_.WordLimit = t_.WordIndex;  // stacked answers are dropped
          if (const std::optional<EditorResult> left =
                  TypeLines(static_cast<std::size_t>(number - 1), true)) {
            return *left;
          }
          break;
        }
        case 'L':
          // The heading is left out when more words of the same answer are still waiting.
          List(t_.WordLimit <= t_.WordIndex);
          if (node_.gone()) return Gone(message_exit::NegativeMode);
          break;
        case 'M':
          // The new margin counts for what is typed from now on; the lines already there are not
          // wrapped anew.
          if (const int16_t code = SetRightMargin(node_)) return Gone(code);
          break;
        case 'R':
          if (target_.reviseSubject) {
            if (const int16_t code = target_.reviseSubject()) return Gone(code);
          }
          break;
        case 'S':
          m_.MessageLineCount = static_cast<int16_t>(Lines().size());
          return {EditorEnd::Save, 0};
        case '?':
          ShowFile(node_, node_.config.HelpFilePrefix + node_.config.LineEditorHelpName,
                   DisplayStyle::Stoppable);
          showText = true;
          break;
      }
      if (node_.gone()) return Gone(message_exit::NegativeMode);
    }
  }

  // The end of a range typed with its start: "3-5", "3 - 5", "3 5". 0 when none.
  int TypedRangeEnd() {
    // In "3-5" the end is behind the dash of the same word. "3 - 5", "3 -5" and "3 5" bring it in
    // the next word or two, which are read below.
    const std::string answer = CurrentAnswer(node_);
    const std::size_t dash = answer.find('-');
    if (dash != std::string::npos && dash + 1 < answer.size()) {
      return static_cast<int>(RoundHalfEven(Val(answer.substr(dash + 1))));
    }
    if (t_.WordIndex >= t_.WordLimit) return 0;
    int index = t_.WordIndex + 1;
    std::string word = TrimBlanks(t_.InputWords[index]);
    if (word == "-" && index < t_.WordLimit) word = TrimBlanks(t_.InputWords[++index]);
    else if (!word.empty() && word[0] == '-') word.erase(0, 1);
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return 0;
    // Marks the word as used only once it proved to be a number; otherwise it stays for the next
    // question.
    t_.WordIndex = static_cast<int16_t>(index);
    return static_cast<int>(RoundHalfEven(Val(word)));
  }

  int16_t DeleteLines() {
    const int count = static_cast<int>(Lines().size());
    const int start = AskLineNumber("Delete from", target_.protectedLines + 1, count);
    if (start == LineNumberGone) return message_exit::CallerGone;
    if (start <= 0) {
      SendLine(node_, "NO Lines Deleted!");
      return 0;
    }
    int end = TypedRangeEnd() - Shift();
    // A typed end outside the text is asked again, as an asked one would be.
    if (end < start || end > count) {
      const std::optional<int> asked = EditNumberField(
          node_, {"Up to and including Line # ", 0, start, count, false, Shift() != 0});
      if (node_.gone()) return message_exit::CallerGone;
      if (!asked) {
        SendLine(node_, "NO Lines Deleted!");
        return 0;
      }
      end = *asked;
    }
    // L shows the range and asks again; only Y goes on to the delete, and a bare Enter keeps the
    // lines.
    for (;;) {
      t_.PromptTurboKey = t_.CallerTurboKey ? 1 : 0;
      node_.cycle.OutputLine = "Delete lines" + IntegerText(start + Shift()) + "-" +
                               TrimBlanks(IntegerText(end + Shift())) + " (Y,[N],L)ist)";
      GetNextAnswer(node_);
      if (node_.gone()) return message_exit::NegativeMode;
      const std::string answer = FirstAnswerWord(node_);
      if (!answer.empty() && answer[0] == 'L') {
        ListRange(start, end);
        if (node_.gone()) return message_exit::NegativeMode;
        continue;
      }
      if (answer.empty() || answer[0] != 'Y') {
        SendLine(node_, "NOT Deleted");
        return 0;
      }
      break;
    }
    // `start` counts from 1 and `end` is included: 3 to 5 erases from index 2 up to, not
    // including, 5, which is three lines.
    Lines().erase(Lines().begin() + (start - 1), Lines().begin() + end);
    m_.MessageLineCount = static_cast<int16_t>(Lines().size());
    SendLine(node_, "Deleted" + IntegerText(end - start + 1) + " line(s)");
    return 0;
  }

  void ListRange(int first, int last) {
    const int size = static_cast<int>(Lines().size());
    // The range is clipped to the text, so an empty message lists nothing.
    for (int i = std::max(1, first); i <= std::min(last, size); ++i) {
      SendLine(node_, LineLabel(static_cast<std::size_t>(i - 1)) + filter_.Filter(Lines()[i - 1]));
      if (node_.gone()) return;
      PauseForMore(node_, "", false, true, false);
      if (node_.gone() || t_.OutputStopped) return;
    }
  }

  void List(bool withHeading) {
    SendLineEnds(node_, 1);
    if ((withHeading || target_.forward) && !target_.description) {
      SendLine(node_, "To: " + target_.receiver + " Re: " + target_.subject);
      ShowRuler();
    }
    ListRange(1, static_cast<int>(Lines().size()));
  }

  Node& node_;
  TerminalState& t_;
  MessageState& m_;
  EditorTarget& target_;
  CallerTextFilter filter_;
};

}  // namespace

// The lines stay in the node whatever the result, after an abort too; only the result tells the
// caller whether to keep them.
EditorResult RunLineEditor(Node& node, EditorTarget& target, bool startTyping) {
  LineEditor editor(node, target);
  return editor.Run(startTyping);
}

int16_t SetRightMargin(Node& node) {
  CallerState& c = node.cycle.caller;
  // No answer leaves the margin as it was, and the text is not re-wrapped.
  const std::optional<int> value = EditNumberField(node, {"Right margin", c.RightMargin, 8, 72, true});
  if (node.gone()) return message_exit::NegativeMode;
  if (value) c.RightMargin = static_cast<int16_t>(*value);
  return 0;
}

int16_t EditMessageLine(Node& node, int n) {
  MessageState& m = node.cycle.messages;
  CallerState& c = node.cycle.caller;
  for (;;) {
    // Tested on each pass, since a re-wrap may have cut the text down to the line limit. The
    // reference below is renewed for the same reason.
    if (n < 1 || n > static_cast<int>(m.MessageLines.size())) return 0;
    std::string& line = m.MessageLines[static_cast<std::size_t>(n - 1)];
    SendLine(node, "Line #" + IntegerText(n) + " is:");
    SendLine(node, line);
    if (!c.ExpertMode) SendLine(node, "Search & replace");
    std::optional<std::string> answer = AskWholeLine(node, "Search for ([ENTER] quits)");
    if (!answer) return message_exit::NegativeMode;
    std::string typed = answer->substr(0, 99);
    if (typed.empty()) return 0;
    std::string from;
    std::string to;
    const unsigned char d = static_cast<unsigned char>(typed[0]);
    // Handles a typed "/old/new/" with a first character that is no letter or digit. It must stand
    // there exactly three times, the last at the end; "/a/" fails this and is taken as plain text.
    const std::size_t middle =
        typed.size() >= 3 ? typed.find(static_cast<char>(d), 1) : std::string::npos;
    if (!std::isalnum(d) && typed.size() >= 3 && typed.back() == static_cast<char>(d) &&
        middle != std::string::npos && middle < typed.size() - 1 &&
        typed.find(static_cast<char>(d), middle + 1) == typed.size() - 1) {
      // In "/old/new/" the middle is at 4 and the size 9, so `from` is the 3 characters from 1 and
      // `to` the 9 - 4 - 2 = 3 from 5. "/old//" gives an empty `to` and deletes the word.
      from = typed.substr(1, middle - 1);
      to = typed.substr(middle + 1, typed.size() - middle - 2);
    } else if (const std::size_t semi = typed.find(';'); semi != std::string::npos) {
      from = typed.substr(0, semi);
      to = typed.substr(semi + 1);
    } else {
      from = typed;
      std::optional<std::string> replacement = AskWholeLine(node, "And replace by");
      if (!replacement) return message_exit::NegativeMode;
      to = replacement->substr(0, 99);
    }
    // An empty search text would be found at the line's start and put the replacement there, so it
    // counts as not found.
    const std::size_t at = from.empty() ? std::string::npos : line.find(from);
    if (at == std::string::npos) {
      SendLine(node, "<" + from + "> not found in line" + IntegerText(n));
      continue;
    }
    // Only the first place found is changed; the loop then asks again for further ones.
    line.replace(at, from.size(), to);
    if (static_cast<int>(line.size()) > c.RightMargin) {
      RewrapLines(c.RightMargin, m.MessageLines,
                  static_cast<std::size_t>(std::clamp<int>(m.MaxMessageLines, 1, WorkArraySize)));
      m.MessageLineCount = static_cast<int16_t>(m.MessageLines.size());
    }
  }
}

std::optional<int> ImportTextFile(Node& node, int limit, int width, std::vector<std::string>& lines) {
  // Tested here as well as in the menu, so the rule holds for a direct call too.
  if (!node.cycle.caller.SysopFlag && !node.cycle.core.LocalSession) {
    SendLine(node, "Only for SysOps/local users");
    return 0;
  }
  constexpr int kImportFile = 2;
  for (;;) {
    std::optional<std::string> answer =
        AskWholeLine(node, "Import what file" + node.cycle.terminal.QuitHint);
    if (!answer) return std::nullopt;
    const std::string name = TrimBlanks(*answer);
    if (name.empty()) return 0;
    OpenTextForInput(node, name, kImportFile);
    if (node.cycle.CheckResult != TrueValue) {
      node.cycle.ErrorCode = 0;
      SendLine(node, name + " not found");
      continue;
    }
    int added = 0;
    FileTable& files = NodeFiles(node);
    std::string text;
    // The limit is tested first, so no line is read that has no room: with 18 lines and a limit of
    // 20, two are read.
    while (static_cast<int>(lines.size()) < limit && files.ReadLine(kImportFile, text) == 0) {
      lines.push_back(text);
      ++added;
    }
    NodeFiles(node).Close(kImportFile);
    node.cycle.ErrorCode = 0;
    // Wraps the old lines together with the new ones, and text that then needs more lines than the
    // limit is cut off. `added` still counts the lines read from the file, not those after the
    // wrap.
    RewrapLines(width, lines, static_cast<std::size_t>(std::max(limit, 1)));
    node.cycle.messages.MessageLineCount = static_cast<int16_t>(lines.size());
    return added;
  }
}

}  // namespace morv
