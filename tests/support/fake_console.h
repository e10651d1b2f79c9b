// A local screen and keyboard for tests: captures the window text and the status line,
// hands out scripted keys (at given times when a clock is given).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/console.h"

namespace morv {

class FakeConsole : public Console {
 public:
  explicit FakeConsole(std::function<int64_t()> now = {});

  // An ordinary key ("R", "\r") or an extended one (Extended(59) is F1).
  void QueueKey(std::string key) { QueueKeyAt(0, std::move(key)); }
  void QueueKeyAt(int64_t millis, std::string key);
  static std::string Extended(int scan) { return std::string(1, '\0') + char(scan); }

  // Everything written to the window, and the same emptied.
  const std::string& text() const { return text_; }
  std::string TakeText();
  const std::string& statusLine() const { return status_; }
  int statusWrites = 0;
  int clears = 0;
  // Polls of the keyboard so far (read from another thread by the line tests).
  std::atomic<int> keyReads{0};

  void Write(std::string_view text) override;
  void WriteStatusLine(std::string_view text) override;
  void Clear() override;
  int CursorRow() const override { return row_; }
  int CursorColumn() const override { return column_; }
  std::string ReadKey() override;
  void ShowCursor(bool shown) override { cursorShown = shown; }
  void Restore() override { ++restores; }
  void Resume() override { ++resumes; }
  bool cursorShown = true;
  int restores = 0;
  int resumes = 0;

 private:
  struct Key {
    int64_t at;
    std::string key;
  };
  std::function<int64_t()> now_;
  std::deque<Key> keys_;
  std::string text_;
  std::string status_;
  int row_ = 24;
  int column_ = 1;
};

}  // namespace morv
