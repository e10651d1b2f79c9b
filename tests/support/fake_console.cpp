/*
 * Records what is written and tracks the cursor position, while keys come from a queue ordered by
 * due time. A key is handed out once the given clock reaches its time; without a clock, the time
 * counts as 0.
 */
#include "tests/support/fake_console.h"

#include <algorithm>

namespace morv {

FakeConsole::FakeConsole(std::function<int64_t()> now) : now_(std::move(now)) {}

void FakeConsole::QueueKeyAt(int64_t millis, std::string key) {
  keys_.push_back({millis, std::move(key)});
  // A stable sort keeps keys with equal times in the order they were queued.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Key& a, const Key& b) { return a.at < b.at; });
}

std::string FakeConsole::TakeText() {
  std::string out;
  out.swap(text_);
  return out;
}

void FakeConsole::Write(std::string_view text) {
  text_.append(text);
  // A plain cursor model: enough for the column the output family asks about.
  for (char c : text) {
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      if (row_ < 24) ++row_;
    } else if (c == '\b') {
      if (column_ > 1) --column_;
    } else if (static_cast<unsigned char>(c) >= 32) {
      // The character put in column 80 wraps at once to column 1 of the next row; row 24 is the
      // last.
      if (++column_ > 80) {
        column_ = 1;
        if (row_ < 24) ++row_;
      }
    }
  }
}

void FakeConsole::WriteStatusLine(std::string_view text) {
  status_.assign(text);
  ++statusWrites;
}

void FakeConsole::Clear() {
  ++clears;
  row_ = 1;
  column_ = 1;
}

std::string FakeConsole::ReadKey() {
  ++keyReads;
  int64_t now = now_ ? now_() : 0;
  if (keys_.empty() || keys_.front().at > now) return {};
  std::string key = std::move(keys_.front().key);
  keys_.pop_front();
  return key;
}

}  // namespace morv
