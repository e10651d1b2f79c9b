#include "platform/terminal_screen.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace morv {

namespace {

constexpr char Esc = 27;
constexpr std::size_t MaxParams = 32;    // longer parameter lists are no cursor or colour
constexpr int MaxStringLength = 4096;    // an unterminated string gives up after this
constexpr std::size_t MaxColourText = 256;

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> numbers;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
    } else {  // ';'
      numbers.push_back(value);
      value = -1;
    }
  }
  numbers.push_back(value);
  return numbers;
}

int Arg(const std::vector<int>& numbers, std::size_t i, int fallback) {
  return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
}

}  // namespace

ScreenFilter::ScreenFilter(bool statusRow, int windowRows)
    : statusRow_(statusRow), windowRows_(std::clamp(windowRows, 1, WindowRows)) {
  row_ = statusRow_ ? windowRows_ + 1 : windowRows_;
  savedRow_ = windowRows_;
}

std::string ScreenFilter::CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void ScreenFilter::MoveTo(int row, int column) {
  row_ = std::clamp(row, 1, statusRow_ ? windowRows_ + 1 : windowRows_);
  column_ = std::clamp(column, 1, Columns);
}

std::string ScreenFilter::EraseRows(int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) out += CursorTo(r, 1) + "\x1b[2K";
  return out;
}

std::string ScreenFilter::ClearWindow() {
  std::string out = EraseRows(1, windowRows_) + CursorTo(1, 1);
  row_ = 1;
  column_ = 1;
  return out;
}

void ScreenFilter::LineFeed() {
  if (row_ < windowRows_) ++row_;  // on the last row the terminal scrolls the window
}

void ScreenFilter::Printable(std::string& out, uint8_t byte) {
  if (statusRow_) {
    if (column_ > Columns) return;  // never wrap the status row: it would scroll the screen
    out += Cp437Glyph(byte);
    ++column_;
    return;
  }
  out += Cp437Glyph(byte);
  if (column_ < Columns) {
    ++column_;
    return;
  }
  // The PC moves on at once after the last column; the terminal would wait for the next
  // character, so it is told, and the cursor model stays exact.
  out += "\r\n";
  column_ = 1;
  LineFeed();
}

std::string ScreenFilter::Filter(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const uint8_t byte = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::Text:
        if (byte == Esc) {
          state_ = State::Escape;
        } else if (statusRow_) {
          if (!IsControlByte(byte)) Printable(out, byte);
        } else if (byte == '\r') {
          out += '\r';
          column_ = 1;
        } else if (byte == '\n') {
          out += '\n';
          LineFeed();
        } else if (byte == '\b') {
          if (column_ > 1) {
            out += '\b';
            --column_;
          }
        } else if (byte == '\t') {
          // Blanks to the next stop of eight, as the PC console writes a tab.
          do {
            Printable(out, ' ');
          } while (column_ != 1 && (column_ - 1) % 8 != 0);
        } else if (byte == 7) {
          out += '\a';
        } else {
          Printable(out, byte);  // other controls show their PC glyphs
        }
        break;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          params_.clear();
          csiBad_ = false;
        } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
          state_ = State::String;
          stringIsOsc_ = byte == ']';
          stringLength_ = 0;
        } else if (byte >= 0x20 && byte <= 0x2f) {
          state_ = State::EscapeIntermediate;
        } else if (byte == Esc) {
          state_ = State::Escape;
        } else {
          state_ = State::Text;  // ESC + one character (reset, index, keypad mode...): dropped
        }
        break;
      case State::EscapeIntermediate:
        if (byte < 0x20 || byte > 0x2f) state_ = byte == Esc ? State::Escape : State::Text;
        break;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7e) {
          if (!csiBad_) Csi(out, static_cast<char>(byte));
          state_ = State::Text;
        } else if ((byte >= '0' && byte <= '9') || byte == ';') {
          if (params_.size() < MaxParams) params_ += static_cast<char>(byte);
          else csiBad_ = true;
        } else if (byte == 24 || byte == 26) {
          state_ = State::Text;  // CAN, SUB cancel the sequence
        } else if (byte == Esc) {
          state_ = State::Escape;
        } else {
          csiBad_ = true;  // private markers (?, >, =, <, :) and intermediates
        }
        break;
      case State::String:
        if (byte == Esc) {
          state_ = State::StringEscape;
        } else if ((byte == 7 && stringIsOsc_) || byte == 24 || byte == 26) {
          state_ = State::Text;
        } else if (++stringLength_ > MaxStringLength) {
          state_ = State::Text;
        }
        break;
      case State::StringEscape:
        state_ = byte == '\\' ? State::Text : State::String;
        break;
    }
  }
  return out;
}

void ScreenFilter::Csi(std::string& out, char final) {
  const std::vector<int> n = Numbers(params_);
  if (final == 'm') {
    const std::string sequence = "\x1b[" + params_ + "m";
    out += sequence;
    bool reset = params_.empty();
    for (int v : n) reset = reset || v <= 0;
    if (reset || colour_.size() + sequence.size() > MaxColourText) colour_.clear();
    colour_ += sequence;
    return;
  }
  if (final == 'K') {
    const int mode = Arg(n, 0, 0);
    if (mode <= 2) out += "\x1b[" + std::to_string(mode) + "K";
    return;
  }
  if (statusRow_) return;  // the status row takes colour and erase-to-end only
  const int lastRow = windowRows_;
  switch (final) {
    case 'A': MoveTo(row_ - Arg(n, 0, 1), column_); break;
    case 'B': MoveTo(row_ + Arg(n, 0, 1), column_); break;
    case 'C': MoveTo(row_, column_ + Arg(n, 0, 1)); break;
    case 'D': MoveTo(row_, column_ - Arg(n, 0, 1)); break;
    case 'E': MoveTo(row_ + Arg(n, 0, 1), 1); break;
    case 'F': MoveTo(row_ - Arg(n, 0, 1), 1); break;
    case 'G': MoveTo(row_, Arg(n, 0, 1)); break;
    case 'd': MoveTo(Arg(n, 0, 1), column_); break;
    case 'H':
    case 'f': MoveTo(Arg(n, 0, 1), Arg(n, 1, 1)); break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      return;
    case 'u': MoveTo(savedRow_, savedColumn_); break;
    case 'J': {
      // Erase inside the window only; the status row stays.
      const int mode = Arg(n, 0, 0);
      if (mode == 0) {
        out += "\x1b[0K" + EraseRows(row_ + 1, lastRow);
      } else if (mode == 1) {
        out += "\x1b[1K" + EraseRows(1, row_ - 1);
      } else if (mode == 2) {
        out += EraseRows(1, lastRow);
        row_ = 1;  // the PC console homes the cursor on a full clear
        column_ = 1;
      } else {
        return;
      }
      break;
    }
    default:
      return;  // status reports, modes, margins, scrolling, tabs...: dropped
  }
  out += CursorTo(row_, column_);
}

}  // namespace morv
