// Text that other callers wrote (message headers and texts, and later descriptions, archive
// names, chat and answers), made safe to send to a caller's terminal. Colours, cursor moves
// and erases pass; everything that could reprogram, retitle, remap keys on or query the
// reader's terminal is dropped: OSC, DCS, APC, PM and SOS strings, status and device
// queries, mode changes, ANSI.SYS key remapping and every other escape sequence.
//
// The bytes stay CP437 (the caller's terminal decodes them). A sequence may be split
// across calls: the filter keeps its state between pieces of one text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class CallerTextFilter {
 public:
  CallerTextFilter() = default;
  // Colours only: no cursor move or erase, and no control byte but a tab (a line of a
  // directory listing, which the listing itself ends and positions).
  explicit CallerTextFilter(bool coloursOnly) : coloursOnly_(coloursOnly) {}

  std::string Filter(std::string_view text);
  // Forgets a sequence left open (the next text starts afresh).
  void Reset() {
    state_ = State::Text;
    quoted_ = false;
  }

 private:
  enum class State { Text, Escape, EscapeIntermediate, Csi, String, StringEscape };
  void EndCsi(std::string& out, char final);

  State state_ = State::Text;
  std::string params_;
  bool csiBad_ = false;
  bool stringIsOsc_ = false;
  bool quoted_ = false;  // inside the quoted string of a key remapping
  int stringLength_ = 0;
  bool coloursOnly_ = false;
};

// One whole text through a fresh filter (a sequence left open at its end is dropped).
std::string FilterCallerText(std::string_view text);
// The same, colours only (see the constructor).
std::string FilterColourText(std::string_view text);

}  // namespace morv
