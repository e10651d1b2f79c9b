// What the sysop's terminal may be sent: the call's CP437 text made into UTF-8, with only
// cursor, erase and colour sequences passed on, kept inside the call's window (rows 1-24)
// so that the status line on row 25 is never written over, moved or scrolled.
//
// Everything else a caller could send to reprogram, retitle or query a terminal (OSC, DCS,
// APC, PM, SOS strings, status reports, mode and margin changes, resets) is dropped whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class ScreenFilter {
 public:
  static constexpr int Columns = 80;
  static constexpr int WindowRows = 24;
  static constexpr int StatusRow = 25;

  // A filter for the call's window, or for the status row (colour and erase-to-end only;
  // text past column 80 is cut). `windowRows` is the height of the call's window (a screen
  // whose status line stands on row 24 has a window of 23 rows).
  explicit ScreenFilter(bool statusRow = false, int windowRows = WindowRows);

  // The terminal bytes for a piece of CP437 text. Sequences may be split across calls.
  std::string Filter(std::string_view text);

  // Where the terminal's cursor now stands in the window (1-based).
  int row() const { return row_; }
  int column() const { return column_; }
  void MoveTo(int row, int column);
  // The colour sequences in force since the last reset, to be sent again after the status
  // line was drawn in its own colours.
  const std::string& colour() const { return colour_; }

  // The terminal sequence that puts the cursor at a place.
  static std::string CursorTo(int row, int column);
  int windowRows() const { return windowRows_; }
  // Clears the window's rows and puts the cursor at row 1, column 1; the status row is kept.
  std::string ClearWindow();

 private:
  enum class State { Text, Escape, EscapeIntermediate, Csi, String, StringEscape };

  void Printable(std::string& out, uint8_t byte);
  void LineFeed();
  void Csi(std::string& out, char final);
  std::string EraseRows(int from, int to);

  bool statusRow_;
  int windowRows_;
  State state_ = State::Text;
  std::string params_;        // parameter bytes of the CSI sequence being read
  bool csiBad_ = false;       // private marker, intermediate or overlong: dropped
  bool stringIsOsc_ = false;  // an OSC string also ends with BEL
  int stringLength_ = 0;
  int row_ = WindowRows;
  int column_ = 1;
  int savedRow_ = WindowRows;
  int savedColumn_ = 1;
  std::string colour_;
};

}  // namespace morv
