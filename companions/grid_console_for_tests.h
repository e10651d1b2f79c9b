// For the companions' tests: a console that keeps what its bytes leave on an 80 x 25 screen
// (cursor placing, CR, LF, BS and text; the bell counted), so that a test can read a row,
// and hands out the keys a test queued.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace morv {

class ScreenGrid {
 public:
  ScreenGrid() { rows_.fill(std::string(80, ' ')); }

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        if (end < bytes.size() && bytes[end] == 'H') {
          const std::string params(bytes.substr(i + 2, end - i - 2));
          const std::size_t semi = params.find(';');
          row_ = semi == std::string::npos ? 1 : std::stoi(params.substr(0, semi));
          column_ = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
        }
        i = end;
      } else if (c == '\r') {
        column_ = 1;
      } else if (c == '\n') {
        if (row_ < 25) ++row_;
      } else if (c == '\b') {
        if (column_ > 1) --column_;
      } else if (c == '\a') {
        ++bells;
      } else if (row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80) {
        rows_[row_ - 1][column_ - 1] = c;
        ++column_;
      }
    }
  }
  void Clear() {
    rows_.fill(std::string(80, ' '));
    row_ = column_ = 1;
  }
  // Row r (1-based), trailing blanks removed.
  std::string Row(int r) const {
    std::string text = rows_[r - 1];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // `width` characters of row r from column c.
  std::string At(int r, int c, int width) const { return rows_[r - 1].substr(c - 1, width); }
  int bells = 0;
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  std::array<std::string, 25> rows_;
  int row_ = 1;
  int column_ = 1;
};

class GridConsole : public Console {
 public:
  // Each character of `keys` is one key press.
  void Type(std::string_view keys) {
    for (char c : keys) keys_.push_back(std::string(1, c));
  }
  void Write(std::string_view text) override { grid.Feed(text); }
  void WriteStatusLine(std::string_view) override {}
  void Clear() override {
    grid.Clear();
    ++clears;
  }
  int CursorRow() const override { return grid.row(); }
  int CursorColumn() const override { return grid.column(); }
  std::string ReadKey() override {
    if (keys_.empty()) return {};
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool KeysLeft() const { return !keys_.empty(); }

  ScreenGrid grid;
  int clears = 0;

 private:
  std::deque<std::string> keys_;
};

}  // namespace morv
