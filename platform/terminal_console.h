// The sysop's screen and keyboard on the process's own terminal.
//
// Rows 1-24 are a scroll region for the call, row 25 holds the status line; the PC character
// set is shown as UTF-8; caller text is filtered (ScreenFilter); keys are decoded into the PC
// form (KeyDecoder). The terminal is put in raw mode and given back as it was. Without a
// terminal on both standard input and output the console is silent: it writes nothing and
// reads no keys.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/local_keys.h"
#include "platform/terminal_screen.h"

namespace morv {

class TerminalConsole : public Console {
 public:
  // Uses the given descriptors (standard input and output by default). `statusRow` is the
  // row of the status line (2-25); the rows above it are the call's window.
  explicit TerminalConsole(int inputFd = 0, int outputFd = 1,
                           int statusRow = ScreenFilter::StatusRow);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // False when the console is silent (no terminal).
  bool active() const { return active_; }
  int statusRow() const { return statusRow_; }
  // Gives the terminal back (scroll region, colours, mode); safe to call twice. The node
  // calls it before a child program takes the terminal, Resume afterwards.
  void Restore() override;
  void Resume() override;

  void Write(std::string_view text) override;
  void WriteStatusLine(std::string_view text) override;
  void Clear() override;
  int CursorRow() const override { return window_.row(); }
  int CursorColumn() const override { return window_.column(); }
  std::string ReadKey() override;
  void ShowCursor(bool shown) override;
  int WaitDescriptor() const override { return raw_ ? in_ : -1; }
  bool IsTerminal() const override { return active_; }

 private:
  void Emit(const std::string& bytes);
  void ReadAvailable(int timeoutMillis);
  static int64_t Now();

  int in_;
  int out_;
  bool active_ = false;
  bool raw_ = false;
  termios saved_{};
  int statusRow_;
  ScreenFilter window_;
  std::string status_;  // the status line's text, drawn again after a resume
  KeyDecoder keys_;
};

}  // namespace morv
