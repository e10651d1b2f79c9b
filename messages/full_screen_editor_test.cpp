/*
 * Checks the full-screen editor from the outside: the editor tests queue keystrokes on the
 * fixture's port, let RunFullScreenEditor run to its end, and compare the outcome, the saved lines
 * and the subject. ScreenModel replays the bytes that were sent, so a test can also compare what a
 * terminal would show. The Editor helper ties fixture, node and model together, and a new one is
 * built for each case, since text, port and subject keep what a run left in them. The two
 * EditorScreenTest tests drive the screen layer directly, without the editor.
 */
#include "messages/full_screen_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/editor_screen.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

constexpr char Esc = '\x1b';

// What a terminal shows after the bytes the editor sent: cursor moves, erase to the end
// of the row, clear screen, colours (ignored) and text.
struct ScreenModel {
  // Rows and columns count from 1, as in the terminal's own sequences: slot 0 stays empty and
  // slots 1 to 24 are the screen.
  std::array<std::string, 25> rows{};
  int row = 1;
  int col = 1;
  void Put(char ch) {
    // A character past column 80 or off the 24 rows is dropped and the column stays, so the model
    // neither wraps nor scrolls.
    if (row < 1 || row > 24 || col > 80) return;
    std::string& r = rows[row];
    // A move to the right can leave a gap, which is filled with blanks: at column 5 of an empty
    // row the string grows to 5 and index 4 is set.
    if (static_cast<int>(r.size()) < col) r.resize(col, ' ');
    r[col - 1] = ch;
    ++col;
  }
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char ch = bytes[i];
      if (ch == '\b') { if (col > 1) --col; continue; }
      if (ch == '\r') { col = 1; continue; }
      if (ch == '\n') { ++row; continue; }
      if (ch != Esc) { Put(ch); continue; }
      // An ESC without a bracket is dropped alone; the byte after it is then handled as usual.
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') continue;
      std::size_t j = i + 2;
      std::string params;
      while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
        params += bytes[j++];
      }
      if (j >= bytes.size()) break;
      const char final = bytes[j];
      // A missing count means 1. With two numbers atoi stops at the semicolon and gives the first.
      const int n = params.empty() ? 1 : std::atoi(params.c_str());
      switch (final) {
        case 'H': {
          const std::size_t semi = params.find(';');
          row = params.empty() ? 1 : std::atoi(params.c_str());
          col = semi == std::string::npos ? 1 : std::atoi(params.c_str() + semi + 1);
          break;
        }
        case 'A': row -= n; break;
        case 'B': row += n; break;
        case 'C': col += n; break;
        case 'D': col -= n; break;
        // At column 4 three characters stay. A row that is already shorter must be left alone,
        // since resize would lengthen it.
        case 'K': if (row >= 1 && row <= 24 && static_cast<int>(rows[row].size()) >= col) rows[row].resize(col - 1); break;
        case 'J': for (auto& r : rows) r.clear(); break;
        default: break;
      }
      // Leaves i on the final letter, which the loop's own step then passes.
      i = j;
    }
  }
  std::string Row(int r) const {
    // Trailing blanks are cut because a row wiped with blanks and one cut by an erase look the
    // same to the caller.
    std::string text = rows[r];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

struct Editor {
  TerminalFixture f;
  // Refers into `f`, so the fixture has to be declared, and thereby built, before it.
  Node& node = f.node;
  ScreenModel screen;
  std::string subject = "(R)lunch plans";

  Editor(std::vector<std::string> lines = {}, int margin = 30) {
    node.cycle.messages.MessageLines = std::move(lines);
    node.cycle.messages.MaxMessageLines = 99;
    node.cycle.caller.RightMargin = static_cast<int16_t>(margin);
    // Ends a run whose keys are used up without a save or an abort; such a run returns -2.
    node.config.KeyboardTimeout = 60;
  }
  int16_t Run(const std::string& keys, int protectedLines = 0) {
    f.port->QueueInput(keys);
    const int16_t outcome = RunFullScreenEditor(node, "ann lee", subject, protectedLines);
    // The output is fed in one go after the run, so the model shows only the final state of the
    // screen.
    screen.Feed(f.port->output());
    return outcome;
  }
  std::vector<std::string>& Lines() { return node.cycle.messages.MessageLines; }
};

// S is no hexadecimal digit and may follow the escape in one literal. Before letters from A to F
// the tests split the literal, because "\x1bA" would be read as one longer number.
const std::string Save = "\x1b\x1bS";
const std::string Up = "\x1b[A";
const std::string Down = "\x1b[B";

TEST(EditorScreenTest, CursorSequences) {
  struct Case {
    int row, col, toRow, toCol;
    const char* sequence;
  };
  // A move along one row or column takes the short relative form (column 10 to 3 is 7 to the
  // left), a move of both the absolute one. Row 1, column 1 gets the bare home sequence even from
  // itself. A start at 0, 0 is an unknown position, and a target of 0, 0 sends nothing.
  const Case cases[] = {
      {5, 10, 5, 3, "\x1b[7D"}, {5, 10, 8, 10, "\x1b[3B"}, {5, 10, 12, 40, "\x1b[12;40H"},
      {5, 10, 1, 1, "\x1b[H"},  {1, 1, 1, 1, "\x1b[H"},    {5, 10, 5, 10, ""},
      {0, 0, 5, 10, "\x1b[5;10H"}, {5, 10, 0, 0, ""},       {9, 4, 2, 4, "\x1b[7A"},
  };
  for (const Case& c : cases) {
    int row = c.row, col = c.col;
    EXPECT_EQ(BuildCursorMoveSequence(row, col, c.toRow, c.toCol), c.sequence);
    if (c.toRow != 0) {
      // Packs row and column into one number, 5 and 3 into 503, so that one comparison covers
      // both.
      EXPECT_EQ(row * 100 + col, c.toRow * 100 + c.toCol);
    }
  }
}

TEST(EditorScreenTest, ColoursTrackingAndRedraws) {
  TerminalFixture f;
  EditorScreen screen(f.node);
  screen.PaintEditorScreen();
  f.port->TakeOutput();
  screen.WriteEditorText("ab", 33, true);
  screen.WriteEditorText("cd", 33, true);
  screen.WriteEditorText("e", 36, true);
  // The second text has the colour already set and sends no sequence; the third changes only the
  // colour, so the bold attribute is not sent again.
  EXPECT_EQ(f.port->TakeOutput(), "\x1b[1;33mabcd\x1b[36me");
  screen.WriteEditorText("x\x1b[0m", 36, true);
  f.port->TakeOutput();
  screen.MoveEditorCursor(3, 9);  // the position is unknown after an escape: absolute form
  EXPECT_EQ(f.port->TakeOutput(), "\x1b[3;9H");

  // One slot more than the editor's lines, as line numbers start at 1.
  std::array<std::string, EditorLineSlots + 1> lines{};
  for (int i = 1; i <= 30; ++i) lines[i] = "line " + std::to_string(i);
  screen.PaintEditorScreen();
  f.port->TakeOutput();
  screen.DrawEditorRows(lines, 1, 21, 3, 1);
  ScreenModel model;
  model.row = 3;  // where the paint left the cursor
  model.Feed(f.port->TakeOutput());
  for (int r = 3; r <= 23; ++r) EXPECT_EQ(model.Row(r), "line " + std::to_string(r - 2));
  EXPECT_EQ(model.Row(24), EndOfMessageText);  // row 24 drawn too
  // Unchanged: only the end mark and the cursor's return.
  screen.DrawEditorRows(lines, 1, 21, 3, 1);
  // 21 rows down lead from row 3 to row 24, where the end mark stands.
  EXPECT_EQ(f.port->TakeOutput(), "\x1b[21B\x1b[K[* End of Message *]\x1b[3;1H");
}

TEST(FullScreenEditorTest, StartPositions) {
  struct Case {
    int count;
    int line;  // where typing lands
  };
  const Case cases[] = {{0, 1}, {5, 7}, {12, 14}, {95, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<std::string> lines;
    for (int i = 1; i <= c.count; ++i) lines.push_back("l" + std::to_string(i));
    Editor e(lines);
    EXPECT_EQ(e.Run("X" + Save), 1);
    const int kept = std::min(c.count, 88);
    ASSERT_EQ(static_cast<int>(e.Lines().size()), c.line);
    EXPECT_EQ(e.Lines()[c.line - 1], "X");
    if (c.count > 0) {
      EXPECT_EQ(e.Lines()[kept - 1], "l" + std::to_string(kept));
    }
  }
}

TEST(FullScreenEditorTest, KeysAndTheScreenMatchingTheImage) {
  Editor e({"one", "two"}, 30);
  // Up twice to line 1 (the cursor starts on line 4), end of line, type; ESC + letter opens
  // the menu and the letter is no text; ESC "[" "Z" opens it too.
  const int16_t outcome = e.Run(Up + Up + Up + "\x1a" + "!" + "\x1bqI" + "\x1b[ZI" + Save);
  EXPECT_EQ(outcome, 1);
  EXPECT_EQ(e.Lines(), (std::vector<std::string>{"one!", "two"}));
  EXPECT_EQ(e.subject, "(R)LUNCH PLANS");
}

TEST(FullScreenEditorTest, ProtectedLinesAndBlockDeletes) {
  struct Case {
    const char* what;
    std::string keys;
    int protectedLines;
    std::vector<std::string> after;
  };
  const std::vector<std::string> five = {"p", "b", "c", "d", "e"};
  const Case cases[] = {
      // Start on line 7: up to line 5 (e), D, up to 3, Enter: c-e go.
      {"upwards", Up + Up + "\x1b\x1b" + "D" + Up + Up + "\r", 1, {"p", "b"}},
      {"downwards", Up + Up + Up + Up + "\x1b\x1b" + "D" + Down + "\r", 1, {"p", "b", "e"}},
      {"clipped to unprotected lines", Up + Up + "\x1b\x1b" + "D" + Up + Up + Up + Up + "\r", 1,
       {"p"}},
      {"begun and ended on a protected line", Up + Up + Up + Up + Up + Up + "\x1b\x1b" + "D\r", 1,
       {"p", "b", "c", "d", "e"}},
      {"ESC cancels", Up + Up + "\x1b\x1b" + "D" + Up + "\x1b\x1b", 1, {"p", "b", "c", "d", "e"}},
      {"typing on a protected line does nothing", Up + Up + Up + Up + Up + Up + "zz\x08\x7f", 1,
       {"p", "b", "c", "d", "e"}},
      {"backspace at column 1 of the first unprotected line", Up + Up + Up + Up + Up + "\x08", 1,
       {"p", "b", "c", "d", "e"}},
      {"backspace at column 1 of a later line joins", Up + Up + Up + Up + "\x08", 0,
       {"p", "bc", "d", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(five);
    EXPECT_EQ(e.Run(c.keys + Save, c.protectedLines), 1);
    EXPECT_EQ(e.Lines(), c.after);
  }
}

TEST(FullScreenEditorTest, EnterOnTheLastLineAndWraps) {
  Editor full({"a", "b"});
  full.node.cycle.messages.MaxMessageLines = 3;
  // The cursor starts on line 4, past the limit: up to line 3, Enter does nothing there.
  EXPECT_EQ(full.Run(Up + "x\r\ry" + Save), 1);
  // Both Enters are ignored on the last line, so x and y end up side by side.
  EXPECT_EQ(full.Lines(), (std::vector<std::string>{"a", "b", "xy"}));

  Editor wrap({}, 20);
  // "the quick brown fox" is 19 characters long and fits in 20; "jumps" does not fit after it and
  // moves down whole.
  EXPECT_EQ(wrap.Run("the quick brown fox jumps" + Save), 1);
  EXPECT_EQ(wrap.Lines(), (std::vector<std::string>{"the quick brown fox", "jumps"}));
  // The caller's screen before the save (left by the sleep time-out, which draws nothing).
  Editor shown({}, 20);
  EXPECT_EQ(shown.Run("the quick brown fox jumps"), -2);
  EXPECT_EQ(shown.screen.Row(3), "the quick brown fox");
  EXPECT_EQ(shown.screen.Row(4), "jumps");
  EXPECT_EQ(shown.screen.row * 100 + shown.screen.col, 4 * 100 + 6);

  // Inside a full line: its last word goes to the front of the next line, a blank after it.
  Editor inside({"aaaa bbbb cccc dddd", "eeee"}, 20);
  EXPECT_EQ(inside.Run(Up + Up + Up + "\x17" + "xx" + Save), 1);
  // The xx makes 21 characters out of 19, one more than the margin, so "dddd" has to leave the
  // line.
  EXPECT_EQ(inside.Lines(), (std::vector<std::string>{"xxaaaa bbbb cccc", "dddd eeee"}));
}

TEST(FullScreenEditorTest, ReflowAndJustify) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string keys;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"two one-word lines join", {"alpha", "beta"}, "\x1b\x1bR", {"alpha beta"}},
      {"an empty line keeps them apart", {"alpha", "", "beta"}, "\x1b\x1bR", {"alpha", "", "beta"}},
      {"a leading blank keeps them apart", {"alpha", " beta"}, "\x1b\x1bR", {"alpha", " beta"}},
      {"a quote keeps them apart", {"alpha", "> beta"}, "\x1b\x1bR", {"alpha", "> beta"}},
      {"a paragraph joins", {"aa bb cc", "dd"}, "\x1b\x1bJ", {"aa bb cc dd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(c.before, 30);
    EXPECT_EQ(e.Run(c.keys + Save), 1);
    EXPECT_EQ(e.Lines(), c.after);
  }
  // Margin 75: a line of 70 with 4 gaps gets pads 1,1,1,2; with 68 (g 7) 2,1,2,2.
  struct Pads {
    std::vector<int> words;
    std::string padded;
  };
  const std::string w14(14, 'w');
  // Four words of 14, one of 10 and 4 blanks make 70. "nextword" would need 79 columns, so it
  // stays on the next line and the first is filled up with 5 pads.
  Editor j({w14 + " " + w14 + " " + w14 + " " + w14 + " " + w14.substr(0, 10), "nextword"}, 75);
  EXPECT_EQ(j.Run("\x1b\x1bJ" + Save), 1);
  EXPECT_EQ(j.Lines()[0], w14 + "  " + w14 + "  " + w14 + "  " + w14 + "   " + w14.substr(0, 10));
  // Here the line has 68 characters and needs 7 pads to reach 75.
  Editor k({w14 + " " + w14 + " " + w14 + " " + w14 + " " + w14.substr(0, 8), "nextword"}, 75);
  EXPECT_EQ(k.Run("\x1b\x1bJ" + Save), 1);
  EXPECT_EQ(k.Lines()[0], w14 + "   " + w14 + "  " + w14 + "   " + w14 + "   " + w14.substr(0, 8));
  // R after J takes the pads out again.
  Editor back({w14 + " " + w14 + " " + w14 + " " + w14 + " " + w14.substr(0, 10), "nextword"}, 75);
  EXPECT_EQ(back.Run("\x1b\x1bJ\x1b\x1bR" + Save), 1);
  EXPECT_EQ(back.Lines()[0], w14 + " " + w14 + " " + w14 + " " + w14 + " " + w14.substr(0, 10));
}

TEST(FullScreenEditorTest, OutcomesOfTheLineAndTheClock) {
  Editor asleep({"a"});
  asleep.f.port->QueueInput("x");
  EXPECT_EQ(asleep.Run(""), -2);  // no key for the keyboard time-out
  EXPECT_TRUE(asleep.node.cycle.terminal.TimedOut);

  Editor lost({"a"});
  lost.f.port->DropCarrier();
  EXPECT_EQ(lost.Run(""), -1);

  Editor abort({"a"});
  // The first question is answered with n and the editor goes on; only the second, answered with
  // y, aborts.
  EXPECT_EQ(abort.Run("\x1b\x1b" "An\x1b\x1b" "Ay"), 2);

  Editor lostAtQuestion({"a"});
  lostAtQuestion.f.port->QueueInput("\x1b\x1b" "A");
  lostAtQuestion.f.port->DropCarrierAt(lostAtQuestion.f.At(1));
  // A carrier lost while the abort question is open counts as an abort, not as -1.
  EXPECT_EQ(lostAtQuestion.Run(""), 2);

  // A sysop key that forces the caller off ends the editor with its value; nothing saved.
  Editor forced({"a"});
  forced.node.cycle.core.SectionLetter = "M";
  // The length is given because the key begins with a zero byte, which would otherwise end the
  // string at once.
  forced.f.console->QueueKey(std::string("\0u", 2));  // Ctrl-End: locked out
  const int16_t value = forced.Run("xyz");
  // Below -2, so that it can be told from a lost carrier and a time-out.
  EXPECT_LT(value, -2);
  EXPECT_EQ(forced.Lines(), (std::vector<std::string>{"a"}));

  Editor subject({"a"});
  EXPECT_EQ(subject.Run("\x1b\x1bUnew one\r" + Save), 1);
  EXPECT_EQ(subject.subject, "NEW ONE");
}

}  // namespace
}  // namespace morv
