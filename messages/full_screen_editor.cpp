/*
 * Runs the full-screen message editor: RunFullScreenEditor builds one editor, whose Run loads the
 * message lines and handles one key per Step until ModeWord is no longer 0. ReadEditorKey brings
 * typed-ahead, local and caller keys to one set of codes; the handlers change lines_ and the
 * cursor, then redraw through EditorScreen, which sends only what differs. ModeWord carries the
 * outcome: 1 for saved, 2 for aborted, negative for a caller who is gone or timed out. Sending
 * output resets it to 0, so Save and AskAbort set it after their last output, and nothing may be
 * drawn afterwards.
 */
#include "messages/full_screen_editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/sysop_keys.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "messages/editor_screen.h"
#include "messages/line_editor.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/display_files.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

// Fills the gaps of justified lines. Being different from a blank, it can be taken out again
// before a re-flow; Save turns it into blanks.
constexpr char Pad = '\xFA';
// One less than the 99 slots, so the end mark after the last line still has a slot number on the
// screen.
constexpr int MaxEditorLines = 98;
// With 88 lines Start computes a top line of 11 * (87 / 11) + 1 = 78, the highest one scrolling
// allows; 89 lines would give 89.
constexpr int MaxStartLines = 88;

bool IsSeparator(char ch) { return ch == ' ' || ch == Pad; }

// Pads stand beside an ordinary blank, so removing them leaves the words separated.
std::string WithoutPads(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), Pad), text.end());
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Finds a quoted line by a '>' near its start: "JD> text" counts when the first 4 columns are
// searched.
bool QuoteMarkIn(const std::string& line, std::size_t columns) {
  return line.substr(0, columns).find('>') != std::string::npos;
}

// Code of a local extended key (its scan code), 0 for none.
int LocalKeyCode(int scan) {
  // The results are the control codes Step handles, so local and caller keys share one path: scan
  // code 72 becomes 5, which moves up.
  switch (scan) {
    case 82: return 22;
    case 83: return 7;
    case 71: return 23;
    case 73: return 18;
    case 72: return 5;
    case 80: return 24;
    case 81: return 3;
    case 75: return 19;
    case 77: return 4;
    case 115: return 1;
    case 116: return 6;
    case 79: return 26;
    default: return 0;
  }
}

// One editing session. The cursor is a screen position; the line it stands on follows from top_
// and row_ and is not stored, so each change of either one moves the cursor to another line.
class FullScreenEditor {
 public:
  FullScreenEditor(Node& node, const std::string& addressee, std::string& subject, int protectedLines)
      : node_(node), t_(node.cycle.terminal), m_(node.cycle.messages), screen_(node),
        subjectArgument_(subject), protected_(std::max(0, protectedLines)) {
    addressee_ = ProperCase(addressee);
    // The reply mark is split off so that ProperCase does not change it.
    if (subject.rfind("(R)", 0) == 0) subject_ = "(R)" + ProperCase(subject.substr(3));
    else subject_ = ProperCase(subject);
  }

  // Both terminal flags are switched off for the session and put back whatever the outcome. The
  // subject also goes back to the caller, in upper case, after an abort too; the message lines are
  // replaced only on outcome 1, using the count Save stored.
  int16_t Run() {
    const bool colorsOff = t_.ColorsOff;
    const bool keyChecked = t_.KeyCheckedOutput;
    t_.ColorsOff = false;
    t_.KeyCheckedOutput = false;
    node_.cycle.ModeWord = 0;
    Start();
    while (node_.cycle.ModeWord == 0) Step();
    const int16_t outcome = node_.cycle.ModeWord;
    t_.ColorsOff = colorsOff;
    t_.KeyCheckedOutput = keyChecked;
    subjectArgument_ = UpperCase(subject_);
    if (outcome == 1) {
      m_.MessageLines.assign(lines_.begin() + 1, lines_.begin() + 1 + m_.MessageLineCount);
    }
    return outcome;
  }

 private:
  int Line() const { return top_ + row_ - 3; }
  // The lower limit of 8 keeps the wrapping code from working with a zero or tiny width; the upper
  // one keeps lines on the row.
  int Margin() const { return std::clamp<int>(node_.cycle.caller.RightMargin, 8, EditorColumns); }
  int Max() const { return m_.MaxMessageLines; }

  void Start() {
    top_ = 1;
    insert_ = true;
    block_ = false;
    screen_.PaintEditorScreen();
    screen_.DrawTitleRows(1, addressee_, subject_, insert_);
    row_ = 3;
    col_ = 1;
    int count = static_cast<int>(m_.MessageLines.size());
    count = std::min(count, MaxStartLines);
    // The limit is corrected in the shared message state itself, because Max() reads it from there
    // on every call.
    if (m_.MaxMessageLines > MaxEditorLines) m_.MaxMessageLines = MaxEditorLines;
    if (m_.MaxMessageLines < 1) m_.MaxMessageLines = 1;
    count = std::min<int>(count, m_.MaxMessageLines);
    // All 99 slots are set, so those after the loaded text are empty.
    for (int i = 1; i <= EditorLineSlots; ++i) {
      lines_[i] = i <= count ? m_.MessageLines[i - 1] : std::string();
      // Every escape goes: a sequence in a quoted or forwarded line would act on the
      // caller's terminal.
      lines_[i].erase(std::remove(lines_[i].begin(), lines_[i].end(), '\x1b'), lines_[i].end());
    }
    if (count > 0) {
      top_ = 11 * ((count - 1) / 11) + 1;
      row_ = count - top_ + 5;
    }
    Draw();
  }

  void Draw() { screen_.DrawEditorRows(lines_, top_, Max(), row_, col_); }
  void Home() { screen_.MoveEditorCursor(row_, col_); }
  // The code goes in front of anything typed ahead, so it is the next key handled. Edits on the
  // first or last screen row use it to let Up or Down do the scrolling.
  void PushKey(int code) { t_.TypeAhead.insert(t_.TypeAhead.begin(), static_cast<char>(code)); }
  bool Ended() const { return node_.cycle.ModeWord != 0; }

  // One key: its code, or -1 when the editor must end (ModeWord set).
  int ReadEditorKey() {
    const int64_t timeout = static_cast<int64_t>(std::max<int16_t>(node_.config.KeyboardTimeout, 1)) * 1000;
    // The deadline is set once per key, so the polling below does not extend it. It is tested only
    // for a remote caller; a local session waits without limit.
    const int64_t deadline = node_.platform.clock->MonotonicMillis() + timeout;
    if (node_.cycle.ModeWord < 0) return -1;
    CheckCarrier(node_);
    if (node_.cycle.ModeWord < 0) return -1;
    const bool local = IsLocalLogon(node_);
    for (;;) {
      // A negative value a sysop key left stands: the caller is being forced off.
      if (node_.cycle.ModeWord < 0) return -1;
      // A positive value left over here would end Run's loop as if it were an outcome.
      node_.cycle.ModeWord = 0;
      if (!t_.TypeAhead.empty()) {
        const int key = static_cast<unsigned char>(t_.TypeAhead[0]);
        t_.TypeAhead.erase(0, 1);
        return key;
      }
      // Keys from the local keyboard are taken in a remote session too, ahead of the caller's own
      // input.
      HandleSysopKey(node_);
      if (node_.cycle.ModeWord < 0) return -1;
      node_.cycle.ModeWord = 0;
      if (!t_.KeyPressed.empty()) {
        const std::string key = t_.KeyPressed;
        t_.KeyPressed.clear();
        if (key.size() == 1) return static_cast<unsigned char>(key[0]);
        // A zero byte followed by a scan code is an extended key; one without a code in the table
        // is dropped.
        if (key.size() == 2 && key[0] == '\0') {
          if (const int code = LocalKeyCode(static_cast<unsigned char>(key[1]))) return code;
        }
        continue;
      }
      if (local) {
        WaitForInput(node_, 1000, false, true, PollMillis);
        continue;
      }
      if (PeekCallerInput(node_) < 0) {
        if (node_.platform.clock->MonotonicMillis() >= deadline) {
          WriteCallersLog(node_, "Sleep disconnect", LogKind::TimedIfAllEvents);
          node_.cycle.ModeWord = -2;
          t_.OutputStopped = true;
          t_.TimedOut = true;
          return -1;
        }
        // The wait is at most a second and no longer than the time left, so local keys and the
        // deadline are looked at regularly.
        WaitForInput(node_, std::min<int64_t>(deadline - node_.platform.clock->MonotonicMillis(), 1000),
                     true, true, PollMillis);
        continue;
      }
      CheckCarrier(node_);
      if (node_.cycle.ModeWord < 0) return -1;
      const int key = ReadCallerChar(node_);
      if (node_.cycle.ModeWord < 0) return -1;
      if (key >= 0) return key;
    }
  }

  void Step() {
    int code = ReadEditorKey();
    if (code < 0) return;
    // ESC waits for a second key. ESC [ A becomes 5, like the up key; any other second key is
    // swallowed and code stays 27, which is why ESC twice opens the menu. An unknown letter after
    // ESC [ does the same.
    if (code == 27) {
      const int second = ReadEditorKey();
      if (second < 0) return;
      if (second == '[') {
        const int third = ReadEditorKey();
        if (third < 0) return;
        switch (third) {
          case 'A': code = 5; break;
          case 'B': code = 24; break;
          case 'C': code = 4; break;
          case 'D': code = 19; break;
          default: break;
        }
      }
    }
    const int line = Line();
    // On protected lines, below the last allowed line and while a block is marked, only moving,
    // the menu and ending the block work. The editing code below relies on this check for a line
    // from protected_ + 1 to Max().
    if (line <= protected_ || line > Max() || block_) {
      switch (code) {
        case 5: Up(); break;
        case 24: Down(); break;
        case 3: Page(22); break;
        case 18: Page(-22); break;
        case 13:
          if (block_) EndBlock(true);
          break;
        case 27:
          if (block_) EndBlock(false);
          else Menu();
          break;
        default: break;
      }
      return;
    }
    switch (code) {
      case 27: case 11: Menu(); break;
      case 5: Up(); break;
      case 24: Down(); break;
      case 19: if (col_ > 1) --col_; Home(); break;
      case 4: if (col_ < EditorColumns) ++col_; Home(); break;
      case 1: col_ = FindWrapColumn(lines_[line], 0, col_); Home(); break;
      case 6: col_ = std::min(EditorColumns, FindWrapColumn(lines_[line], 1, col_)); Home(); break;
      case 20: DeleteWordRight(); break;
      case 23: col_ = 1; Home(); break;
      case 26: col_ = std::min<int>(EditorColumns, static_cast<int>(lines_[line].size()) + 1); Home(); break;
      case 3: Page(22); break;
      case 18: Page(-22); break;
      case 25: DeleteLine(); break;
      case 7:
        // Deleting under the cursor is a backspace from one column further right: at column 5 it
        // runs from column 6, erases character 5, and the column is put back. Column 1 thus never
        // reaches the branch that joins lines.
        if (static_cast<int>(lines_[line].size()) >= col_) {
          const int keep = col_;
          ++col_;
          Backspace();
          col_ = keep;
          Home();
        }
        break;
      case 8: case 127: Backspace(); break;
      case 13: if (line < Max()) NewLine(); break;
      // These control codes run a menu command directly, without showing the menu.
      case 2: Command('J'); break;
      case 14: Command('H'); break;
      case 15: Command('R'); break;
      case 16: Command('P'); break;
      case 22: Command('I'); break;
      default:
        // Codes from 128 up are typed as text as well; 127 was taken as a backspace above.
        if (code >= 32) Type(static_cast<char>(code));
        break;
    }
  }

  // ---- moving ----
  void Up() {
    if (row_ > 3) {
      --row_;
    } else if (top_ > 1) {
      top_ -= 11;
      row_ = 13;
      Draw();
    }
    Home();
  }
  void Down() {
    if (row_ < EditorRows) {
      ++row_;
    } else if (top_ < 78) {
      top_ += 11;
      row_ = 14;
      Draw();
    }
    Home();
  }
  void Page(int by) {
    // Steps of 22 and the limits 1 and 78 keep top_ a multiple of 11 plus 1, which Up needs to end
    // exactly at 1. The cursor keeps its row.
    top_ = std::clamp(top_ + by, 1, 78);
    Draw();
    Home();
  }

  // ---- line slots ----
  void InsertSlot(int at, const std::string& text) {  // lines at..98 move down; 99 is lost
    // Moves from the bottom up so that no slot is overwritten before it is copied. The text must
    // not refer to a slot of lines_, since the shift would change it before it is stored.
    for (int i = EditorLineSlots; i > at; --i) lines_[i] = lines_[i - 1];
    lines_[at] = text;
  }
  void RemoveSlot(int at) {
    // The lines below move up one slot and an empty one enters at the end.
    for (int i = at; i < EditorLineSlots; ++i) lines_[i] = lines_[i + 1];
    lines_[EditorLineSlots] = "";
  }

  // ---- typing ----
  void Type(char ch) {
    const int c = col_;
    if (c > EditorColumns) return;
    const int line = Line();
    std::string& text = lines_[line];
    std::string& image = screen_.ScreenImage[row_];
    bool padded = false;
    // The cursor may stand beyond the end of the line. The line is then filled with blanks up to
    // column c, and the new character replaces the last of them: "abc" with c = 6 gets two blanks
    // and the character.
    if (static_cast<int>(text.size()) < c) {
      text.resize(static_cast<std::size_t>(c), ' ');
      if (image != "\x1a" && static_cast<int>(image.size()) < c) image.resize(static_cast<std::size_t>(c), ' ');
      padded = true;
    }
    const int margin = Margin();
    // Overwriting, or adding after the end, costs one character on the line; the image is changed
    // by hand so that the next Draw does not send the row again.
    if (c <= margin && (padded || !insert_)) {
      text[static_cast<std::size_t>(c - 1)] = ch;
      Home();
      screen_.WriteEditorText(std::string(1, ch), TextColour, true);
      if (static_cast<int>(image.size()) >= c) image[static_cast<std::size_t>(c - 1)] = ch;
      ++col_;
      return;
    }
    // An insert with room left sends only the part of the line from the cursor on.
    if (c <= margin && insert_ && static_cast<int>(text.size()) < margin) {
      text.insert(text.begin() + (c - 1), ch);
      screen_.ClearRowFrom(row_, c);
      screen_.WriteEditorText(text.substr(static_cast<std::size_t>(c - 1)), TextColour, true);
      image = text;
      col_ = c + 1;
      Home();
      return;
    }
    // The line is wrapped.
    if (padded) text[static_cast<std::size_t>(c - 1)] = ch;
    else text.insert(text.begin() + (c - 1), ch);
    // w is the number of characters that stay. "the quick brown" gives 10: "the quick " stays and
    // "brown" is carried. A line with no break to use is cut at the margin.
    int w = FindWrapPoint(text);
    if (w <= 1) w = margin;
    std::string carried = text.substr(std::min<std::size_t>(static_cast<std::size_t>(w), text.size()));
    while (!carried.empty() && carried.back() == Pad) carried.pop_back();
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(w), text.size()));
    image = text;
    const int next = line + 1;
    // The carried word keeps a blank after it in front of the next line's first word.
    std::string joined = carried;
    if (!joined.empty() && !IsSeparator(joined.back())) joined += ' ';
    // The carried word joins the next line only if that one has text, is not a quote and stays
    // below the margin; otherwise it gets a line of its own, so a quoted line never has new text
    // put before its mark.
    if (next <= EditorLineSlots && !lines_[next].empty() && !QuoteMarkIn(lines_[next], 6) &&
        static_cast<int>(lines_[next].size() + joined.size()) < margin) {
      lines_[next] = joined + lines_[next];
    } else if (next <= EditorLineSlots) {
      InsertSlot(next, carried);
    }
    screen_.ClearRowFrom(row_, w + 1);
    // The cursor was in the carried part and follows it: with c = 15 and w = 10 the typed
    // character is the 5th of the next line and the cursor goes to column 6.
    if (w < c) {
      col_ = c - w + 1;
      if (row_ == EditorRows) PushKey(24);
      else ++row_;
    } else {
      col_ = c + 1;
    }
    Draw();
  }

  void Backspace() {
    const int line = Line();
    const int c = col_;
    std::string& text = lines_[line];
    // The first editable line may not be joined to a protected one, or to slot 0 when nothing is
    // protected.
    if (c == 1 && line == protected_ + 1) return;
    if (c > 1) {
      // Beyond the end of the text there is nothing to erase and only the cursor moves. The
      // remainder is sent again only when characters followed the erased one.
      if (static_cast<int>(text.size()) >= c - 1) {
        const bool rest = static_cast<int>(text.size()) >= c;
        text.erase(static_cast<std::size_t>(c - 2), 1);
        screen_.ClearRowFrom(row_, c - 1);
        if (rest) screen_.WriteEditorText(text.substr(static_cast<std::size_t>(c - 2)), TextColour, true);
        screen_.ScreenImage[row_] = text;
      }
      col_ = c - 1;
      Home();
      return;
    }
    std::string& above = lines_[line - 1];
    const int margin = Margin();
    if (static_cast<int>(above.size()) >= margin) return;
    // The cursor will stand on the first character that came up from the lower line.
    const int target = static_cast<int>(above.size()) + 1;
    std::string joined = above + WithoutPads(text);
    if (static_cast<int>(joined.size()) <= margin) {
      above = joined;
      RemoveSlot(line);
    } else {
      // One character more than the margin is examined, so a word starting right after the margin
      // counts as a break. With margin 10, "the quick brown" is searched as "the quick b" and
      // keeps 10 characters; a search of "the quick " would keep only 4.
      int w = FindWrapPoint(joined.substr(0, static_cast<std::size_t>(margin + 1)));
      if (w <= 1) w = margin;
      above = joined.substr(0, static_cast<std::size_t>(w));
      lines_[line] = joined.substr(static_cast<std::size_t>(w));
    }
    col_ = target;
    // On the first text row the line above is off the screen, so an Up key is queued to scroll to
    // it.
    if (row_ == 3) PushKey(5);
    else --row_;
    Draw();
  }

  void DeleteWordRight() {
    std::string& text = lines_[Line()];
    // Deletes up to the start of the next word or the end of the line. In "the quick fox" at
    // column 5 the next word starts at 11, so 6 characters go and "the fox" is left.
    const int e = FindWrapColumn(text, 1, col_);
    if (e <= col_ || col_ > static_cast<int>(text.size())) return;
    text.erase(static_cast<std::size_t>(col_ - 1),
               static_cast<std::size_t>(std::min<int>(e, static_cast<int>(text.size()) + 1) - col_));
    Home();
    screen_.WriteEditorText(text.substr(static_cast<std::size_t>(col_ - 1)), TextColour, true);
    // Clears what the longer line left behind, from where the cursor now stands. If its position
    // is no longer tracked, the column is computed from the text length.
    screen_.ClearRowFrom(screen_.CursorRow == 0 ? row_ : screen_.CursorRow,
                         screen_.CursorRow == 0 ? static_cast<int>(text.size()) + 1 : screen_.CursorColumn);
    screen_.ScreenImage[row_] = text;
    Home();
  }

  void NewLine() {
    const int line = Line();
    if (line >= EditorLineSlots) return;
    // Insert mode splits the line at the cursor; overwrite mode only moves to the start of the
    // next line. The rest is copied before the slots shift.
    if (insert_) {
      std::string& text = lines_[line];
      const std::size_t at = static_cast<std::size_t>(col_ - 1);
      const std::string rest = at < text.size() ? text.substr(at) : std::string();
      if (at < text.size()) text.resize(at);
      InsertSlot(line + 1, rest);
    }
    col_ = 1;
    if (row_ == EditorRows) PushKey(24);
    else ++row_;
    Draw();
  }

  void DeleteLine() {
    RemoveSlot(Line());
    Draw();
  }

  // ---- the menu ----
  std::string MenuText() const {
    const bool sysop = node_.cycle.caller.SysopFlag || node_.cycle.core.LocalSession;
    // Both endings have 40 characters, which with the 39 before them fill the 79 columns.
    return std::string("A)bort H)elp D)elete I)ns/ovw J)ustify ") +
           (sysop ? "O)import R)eflow P)aint S)ave U)subject "
                  : "R)eflow P)aint S)ave U)subject          ");
  }

  void TopRow(const std::string& text, int colour, bool bold, bool markers) {
    screen_.ClearRowFrom(1, 1);
    std::string shown = text;
    // Markers are expanded in a copy; the image keeps the plain text.
    if (markers) ExpandHighlightMarkers(node_, shown);
    screen_.WriteEditorText(shown, colour, bold);
    screen_.ScreenImage[1] = text;
  }

  void Menu() {
    TopRow(MenuText(), NormalColour, false, true);
    Home();
    const int key = ReadEditorKey();
    if (key < 0) return;
    const char letter = static_cast<char>(std::toupper(key));
    // D is handled here and not in Command because it only starts the marking: the position is
    // kept for EndBlock, and Step limits the keys until then.
    if (letter == 'D') {
      block_ = true;
      blockStart_ = Line();
      blockRow_ = row_;
      blockCol_ = col_;
      blockTop_ = top_;
      TopRow("Delete Block: Press ENTER on Last Line to Delete, or ESC Twice to Quit",
             NormalColour, false, false);
      Home();
      return;
    }
    Command(letter);
    // Moving the cursor after a save or an abort would send output and reset the outcome to 0.
    if (!Ended()) Home();
  }

  void EndBlock(bool erase) {
    block_ = false;
    if (erase) {
      // The block may be marked upwards, and it is cut to the editable lines. Start 12, end 9 and
      // 10 protected lines give 11 to 12; slot 11 is removed twice because the next line moves up
      // into it.
      int first = std::min(blockStart_, Line());
      int last = std::max(blockStart_, Line());
      first = std::max(first, protected_ + 1);
      last = std::min(last, Max());
      for (int n = last - first + 1; n > 0 && first <= last; --n) RemoveSlot(first);
    }
    // The view returns to where marking began, also when the block was given up.
    top_ = blockTop_;
    row_ = blockRow_;
    col_ = blockCol_;
    screen_.ClearRowFrom(1, 1);
    screen_.DrawTitleRows(1, addressee_, subject_, insert_);
    Draw();
  }

  void Command(char letter) {
    node_.cycle.ModeWord = 0;
    switch (letter) {
      case 'H': {
        screen_.PaintEditorScreen();
        int16_t abort = 0;
        TypeTextFile(node_, HelpFileName(node_.config, "RERIVI"), abort, true);
        // A negative value means the caller was lost during the help text and must reach Run;
        // other values are dropped.
        if (node_.cycle.ModeWord < 0) return;
        node_.cycle.ModeWord = 0;
        screen_.PaintEditorScreen();
        Draw();
        break;
      }
      case 'S': Save(); break;
      case 'A': AskAbort(); break;
      case 'P':
        screen_.PaintEditorScreen();
        Draw();
        break;
      case 'I': insert_ = !insert_; break;
      case 'R': Reflow(false); break;
      case 'J': Reflow(true); break;
      case 'O': Import(); break;
      case 'U': ChangeSubject(); break;
      default: break;
    }
    // The menu or a question has replaced the title, so both rows are drawn again, now with a
    // changed subject or insert mode. After an outcome nothing may be sent.
    if (node_.cycle.ModeWord == 0) {
      screen_.ClearRowFrom(1, 1);
      screen_.DrawTitleRows(1, addressee_, subject_, insert_);
      Home();
    }
  }

  int LastUsedLine() const {
    for (int i = std::min(Max(), EditorLineSlots); i >= 1; --i) {
      // Protected lines count even when empty, and the result is never below 1. A line of blanks
      // counts as used, since only its length is tested.
      if (!lines_[i].empty() || i <= protected_) return i;
    }
    return 1;
  }

  void Save() {
    const int last = LastUsedLine();
    for (int i = 1; i <= last; ++i) {
      // Pads become blanks before trimming, so pads at the end of a line are removed too.
      std::replace(lines_[i].begin(), lines_[i].end(), Pad, ' ');
      lines_[i] = TrimRight(lines_[i]);
    }
    m_.MessageLineCount = static_cast<int16_t>(last);
    screen_.PaintEditorScreen();
    // Set after the painting, which would reset it. For a caller already gone the value is left as
    // it is.
    if (!node_.gone()) node_.cycle.ModeWord = 1;
  }

  void AskAbort() {
    TopRow("Abort: Are You Sure (Y)es,[N]o)? ", NormalColour, false, true);
    const int key = ReadEditorKey();
    // A caller lost or asleep at this question has answered yes.
    if (key < 0 || key == 'Y' || key == 'y') {
      // Painting comes first because it resets ModeWord; for a lost caller it is skipped.
      if (key >= 0) screen_.PaintEditorScreen();
      node_.cycle.ModeWord = 2;
    }
  }

  // A question on row 1; "" for ESC, a caller gone or asleep.
  std::string AskOnTopRow(const std::string& prompt) {
    TopRow(prompt, NormalColour, false, false);
    std::string answer;
    // Prompt and answer together stay within 79 columns: "Import What File? " has 18, which leaves
    // 61 for the name.
    const std::size_t room = prompt.size() < EditorColumns ? EditorColumns - prompt.size() : 0;
    for (;;) {
      const int key = ReadEditorKey();
      if (key < 0 || key == 27) return "";
      if (key == 13) return answer;
      if (key == 8 || key == 127) {
        if (!answer.empty()) {
          answer.pop_back();
          screen_.WriteEditorText("\b \b", NormalColour, false);
          // The three characters count as three columns forward although the cursor ends one
          // further left, so the position is marked unknown.
          screen_.CursorRow = screen_.CursorColumn = 0;
        }
        continue;
      }
      if (key < 32 || answer.size() >= room) continue;
      answer += static_cast<char>(key);
      screen_.WriteEditorText(std::string(1, static_cast<char>(key)), NormalColour, false);
    }
  }

  void Import() {
    // Checked again here because the menu only hides the letter; a caller can still type it.
    if (!node_.cycle.caller.SysopFlag && !node_.cycle.core.LocalSession) return;
    const std::string name = TrimBlanks(AskOnTopRow("Import What File? "));
    if (node_.cycle.ModeWord < 0) return;
    node_.cycle.ModeWord = 0;
    if (name.empty()) return;
    // Opened and closed at once just to learn whether the file can be read. On a failure the error
    // is cleared and the text stays as it was.
    OpenTextForInput(node_, name, 2);
    NodeFiles(node_).Close(2);
    if (node_.cycle.CheckResult != TrueValue) {
      node_.cycle.ErrorCode = 0;
      return;
    }
    // ImportTextFile gets no name argument; the name is left as the only input word.
    t_.InputWords[1] = name;
    t_.WordIndex = 0;
    t_.WordLimit = 1;
    std::vector<std::string> text(lines_.begin() + 1, lines_.begin() + 1 + LastUsedLine());
    // An empty message still yields one empty line, which would otherwise stay above the imported
    // text.
    if (text.size() == 1 && text[0].empty()) text.clear();
    const std::optional<int> added = ImportTextFile(node_, Max(), Margin(), text);
    if (!added) return;
    for (int i = 1; i <= EditorLineSlots; ++i) {
      lines_[i] = i <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i - 1)] : "";
    }
    node_.cycle.ModeWord = 0;
    Draw();
  }

  void ChangeSubject() {
    const std::string answer = AskOnTopRow("Change Subject From '" + subject_ + "' To? ");
    if (node_.cycle.ModeWord < 0) return;
    node_.cycle.ModeWord = 0;
    // Only the first 25 characters are kept. An empty answer, from ENTER or ESC, leaves the
    // subject unchanged.
    if (!answer.empty()) subject_ = ProperCase(answer.substr(0, 25));
  }

  // ---- re-flow ----
  bool IsParagraphEnd(const std::array<std::string, EditorLineSlots + 2>& text, int i, int last) const {
    // A paragraph ends at the last line, at an empty or quoted line, and before a line that is
    // empty, indented or quoted. Quoted lines are therefore not merged with their neighbours.
    if (i >= last || i >= Max()) return true;
    const std::string& line = text[static_cast<std::size_t>(i)];
    if (line.empty() || QuoteMarkIn(line, 4)) return true;
    const std::string& next = text[static_cast<std::size_t>(i + 1)];
    return next.empty() || next[0] == ' ' || QuoteMarkIn(next, 4);
  }

  void Reflow(bool justify) {
    screen_.ClearRowFrom(1, 1);
    screen_.WriteEditorText("Reformatting... Please Wait.", StatusColour, true);
    const int margin = Margin();
    int last = LastUsedLine();
    // Works on a copy because remainders are written back into it. The extra slot lets
    // IsParagraphEnd look at the line after the last.
    std::array<std::string, EditorLineSlots + 2> source{};
    for (int i = 1; i <= EditorLineSlots; ++i) source[static_cast<std::size_t>(i)] = lines_[i];
    std::vector<std::string> result;
    int i = protected_ + 1;
    std::string acc;
    while (i <= last) {
      const std::string piece = WithoutPads(source[static_cast<std::size_t>(i)]);
      if (!acc.empty() && acc.back() != ' ') acc += ' ';
      acc += piece;
      const bool end = IsParagraphEnd(source, i, last);
      if (static_cast<int>(acc.size()) > margin) {
        int w = FindWrapPoint(acc.substr(0, static_cast<std::size_t>(margin + 1)));
        if (w <= 1) w = margin;
        result.push_back(acc.substr(0, static_cast<std::size_t>(w)));
        // The rest is taken again as this source line; a paragraph's end stays its end.
        source[static_cast<std::size_t>(i)] = acc.substr(static_cast<std::size_t>(w));
        acc.clear();
        if (source[static_cast<std::size_t>(i)].empty()) ++i;
        (void)end;
      } else if (end) {
        result.push_back(acc);
        acc.clear();
        ++i;
      } else {
        ++i;
      }
    }
    if (!acc.empty()) result.push_back(acc);
    // A result that needs more slots than there are leaves the text as it was.
    if (static_cast<int>(result.size()) <= EditorLineSlots - protected_) {
      for (int k = protected_ + 1; k <= EditorLineSlots; ++k) {
        const std::size_t index = static_cast<std::size_t>(k - protected_ - 1);
        lines_[k] = index < result.size() ? result[index] : "";
      }
      // The number of lines may have changed, and Justify needs the new last line.
      last = protected_ + static_cast<int>(result.size());
      if (justify) Justify(last);
    }
    Draw();
  }

  void Justify(int last) {
    const int margin = Margin();
    // Paragraph ends are judged on the lines as they were before any padding.
    std::array<std::string, EditorLineSlots + 2> text{};
    for (int i = 1; i <= EditorLineSlots; ++i) text[static_cast<std::size_t>(i)] = lines_[i];
    for (int i = protected_ + 1; i <= last; ++i) {
      // The last line of a paragraph keeps its natural length.
      if (IsParagraphEnd(text, i, last)) continue;
      std::string line = TrimRight(lines_[i]);
      const int g = margin - static_cast<int>(line.size());
      if (g > 0) {
        std::vector<int> gaps;
        int c = 1;
        // An indented line starts from its first word, so the indent itself is not widened.
        if (!line.empty() && line[0] == ' ') c = FindWrapColumn(line, 1, 1);
        for (;;) {
          c = FindWrapColumn(line, 1, c);
          if (c >= static_cast<int>(line.size())) break;
          gaps.push_back(c);
        }
        const int n = static_cast<int>(gaps.size());
        if (n > 0) {
          // Each gap gets g / n pads and the r left over go to the outer gaps. For g = 7 and n =
          // 4, one each leaves r = 3, which go to gaps 0, 2 and 3: 2, 1, 2, 2.
          const int r = g % n;
          // Runs from the last gap to the first, because an insertion shifts only the columns
          // after it.
          for (int k = n - 1; k >= 0; --k) {
            int pads = g / n;
            if (k < r / 2 || k >= n - (r - r / 2)) ++pads;
            line.insert(static_cast<std::size_t>(gaps[static_cast<std::size_t>(k)] - 1),
                        static_cast<std::size_t>(pads), Pad);
          }
        }
      }
      lines_[i] = line;
    }
  }

  Node& node_;
  TerminalState& t_;
  MessageState& m_;
  EditorScreen screen_;
  // The caller's own string, written only when Run ends; edits go to subject_.
  std::string& subjectArgument_;
  std::string addressee_;
  std::string subject_;
  int protected_ = 0;
  // Counted from 1 to match the line numbers; slot 0 stays unused.
  std::array<std::string, EditorLineSlots + 1> lines_{};
  int top_ = 1;
  int row_ = 3;
  int col_ = 1;
  bool insert_ = true;
  bool block_ = false;
  // The line where marking began; the three fields after it hold the view to return to.
  int blockStart_ = 0;
  int blockRow_ = 3;
  int blockCol_ = 1;
  int blockTop_ = 1;
};

}  // namespace

// Finds word starts in columns counted from 1. Mode 0 looks left and gives 1 when there is none;
// any other mode looks right and gives the length plus 1. In "the quick fox" column 7 leads to 5
// or to 11. Empty text and text of 256 characters or more return the column unchanged.
int FindWrapColumn(const std::string& text, int mode, int column) {
  const int length = static_cast<int>(text.size());
  if (text.empty() || length >= 256) return column;
  // A word starts where a separator comes just before a non-separator, so column 1 does not count.
  auto wordStart = [&](int p) {
    return p >= 2 && p <= length && !IsSeparator(text[static_cast<std::size_t>(p - 1)]) &&
           IsSeparator(text[static_cast<std::size_t>(p - 2)]);
  };
  if (mode == 0) {
    // From beyond the end of the text the search starts at its last character.
    for (int p = std::min(column - 1, length); p >= 2; --p) {
      if (wordStart(p)) return p;
    }
    return 1;
  }
  if (column > length) return column;
  for (int p = std::max(column + 1, 2); p <= length; ++p) {
    if (wordStart(p)) return p;
  }
  return length + 1;
}

// Gives how many characters come before the last word, its separator included, or 0 when there is
// no break. Callers replace 0 and 1 by the margin, so a cut always makes progress.
int FindWrapPoint(const std::string& text) {
  return FindWrapColumn(text, 0, static_cast<int>(text.size()) + 1) - 1;
}

// MessageLines in the node is the input and, on outcome 1, also the result.
int16_t RunFullScreenEditor(Node& node, const std::string& addressee, std::string& subject,
                            int protectedLines) {
  FullScreenEditor editor(node, addressee, subject, protectedLines);
  return editor.Run();
}

}  // namespace morv
