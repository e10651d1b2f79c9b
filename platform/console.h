// The sysop's local screen and keyboard.
//
// The screen is 80 columns by 25 rows in the PC character set (CP437): rows 1-24 show the
// call and scroll, row 25 is the sysop's status line, which the call's output never moves.
#pragma once

#include <string>
#include <string_view>

namespace morv {

class Console {
 public:
  virtual ~Console() = default;

  // Text for the call's window (rows 1-24), caller text included: CR, LF, BS, TAB, BEL act;
  // cursor, erase and colour sequences act; anything else a terminal could take as a command
  // is dropped.
  virtual void Write(std::string_view text) = 0;
  // Row 25: replaces the status line; the window's cursor stays where it was.
  virtual void WriteStatusLine(std::string_view text) = 0;
  // Clears rows 1-24; the cursor goes to row 1, column 1.
  virtual void Clear() = 0;
  // Where the window's cursor stands (1-based).
  virtual int CursorRow() const = 0;
  virtual int CursorColumn() const = 0;

  // One local key without waiting: "" when none, one byte for an ordinary key, or a zero
  // byte and the scan code for an extended key (F1 = "\0" + char(59)).
  virtual std::string ReadKey() = 0;

  // Hides or shows the cursor (the idle screen of the wait for a call hides it).
  virtual void ShowCursor(bool shown) {}

  // Hands the terminal back as it was before the node took it, for a program the sysop runs
  // on it (the shell of the local keys); Resume takes it again afterwards.
  virtual void Restore() {}
  virtual void Resume() {}

  // The descriptor a wait watches for local keys (-1: none to watch).
  virtual int WaitDescriptor() const { return -1; }
  // False when nobody sees this screen (no terminal): what the sysop must read then goes to
  // standard error as well (ReportToSysop).
  virtual bool IsTerminal() const { return true; }
};

// A message for the sysop at start-up or at the program's end ("Run CONFIG", a port that
// does not answer) copied to standard error, one line, escape sequences left out, when
// there is no console or it is no terminal (a service, a redirect). The screen itself is
// written by the caller as always.
void ReportToSysop(const Console* console, std::string_view text);

}  // namespace morv
