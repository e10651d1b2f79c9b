// The screen and keyboard of the sysop's companion programs.
//
// On a terminal the programs place their texts by row and column on the sysop's console and
// read keys from it. Without a terminal (a script, a pipe) the console is silent, so the same
// texts go to standard output as plain lines and answers are read a line at a time from
// standard input; the end of that input ends any question.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

class Console;

class CompanionScreen {
 public:
  // Waits a little for a key; false once no key can come any more.
  using KeyWait = std::function<bool()>;

  // The sysop's console.
  CompanionScreen(Console& console, KeyWait wait);
  // Plain lines.
  CompanionScreen(std::istream& in, std::ostream& out);

  bool plain() const { return console_ == nullptr; }

  void Clear();
  // The text at a place on the screen; as a line of its own when plain.
  void WriteAt(int row, int column, std::string_view text);
  // Blanks `width` columns from a place (nothing when plain).
  void Blank(int row, int column, int width);
  // Text at the cursor; plain: written as it stands.
  void Write(std::string_view text);
  // Ends the line (CR LF on the console).
  void NewLine();
  void Bell();
  void MoveTo(int row, int column);
  int CursorRow() const;
  int CursorColumn() const;

  // One key (plain: one line, its first character or "\r" for an empty line); no value when
  // the input has ended.
  std::optional<std::string> WaitKey();
  // A typed line of at most `maxLength` characters, shown as it is typed (Backspace takes
  // back the last character, Enter ends it; the cursor stays behind it); plain: a line read,
  // written out after its question with its line end. No value when the input has ended.
  std::optional<std::string> ReadLine(std::size_t maxLength);

 private:
  Console* console_ = nullptr;
  KeyWait wait_;
  std::istream* in_ = nullptr;
  std::ostream* out_ = nullptr;
};

// The wait between keys on a terminal: up to 50 ms for input on `fd`; false once the
// terminal has gone (hung up or closed).
CompanionScreen::KeyWait TerminalKeyWait(int fd = 0);

// A frame whose top-left corner is at (row, column) in one of the four code page 437 styles:
// 1 single, 2 double, 3 double horizontal with single vertical, 4 single horizontal with
// double vertical; 0 draws nothing. False for any other style (nothing is drawn).
bool DrawBox(CompanionScreen& screen, int row, int column, int height, int width, int style);

}  // namespace morv
