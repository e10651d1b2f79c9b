// Reading DOS text: whole lines and comma-separated items, the way the board's text files
// were always read. Shared by the numbered files, the configuration reader, the converter
// and the viewer.
//
// Line ends are CR LF, a lone LF or a lone CR. A Ctrl-Z (byte 26) ends the text wherever it
// stands. Items:
//   - blanks before an item are skipped;
//   - an item that begins with a double quote runs to the next double quote, and commas
//     inside belong to it; what stands between the closing quote and the next comma or
//     line end is dropped; a missing closing quote ends the item at the line end;
//   - any other item runs to the next comma or line end, trailing blanks trimmed;
//   - the comma or line end that ends an item is taken with it, so an item that ended at a
//     line end leaves the next line whole for ReadLine, and one that ended at a comma
//     leaves the rest of its line;
//   - an empty line is one empty item (so positions in a file of values never shift).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/real.h"

namespace morv {

class TextInput {
 public:
  // Longest line or item kept; longer ones are cut there and the rest is read as the next
  // line (or item), so nothing read from a file can grow without a bound.
  static constexpr std::size_t MaxLength = 32767;

  // Supplies more bytes: appends to the string and returns false when there are none.
  using Refill = std::function<bool(std::string&)>;

  TextInput() = default;
  // Over a byte buffer held by the caller (copied).
  explicit TextInput(std::string_view bytes);
  // Over a source that hands out bytes in pieces (a file).
  explicit TextInput(Refill refill);

  // True when nothing is left before the end of the bytes or a Ctrl-Z.
  bool AtEnd();
  // One line without its line end. False (line untouched) when at the end.
  bool ReadLine(std::string& line);
  // One comma-separated item. False (item untouched) when at the end.
  bool ReadItem(std::string& item);
  // A numeric item: the item's BASIC value (0 for a text that is not a number).
  bool ReadNumber(Double& value);

 private:
  int Peek();      // next byte, or -1 at the end (a Ctrl-Z is the end)
  void Advance();  // past the byte Peek returned
  void TakeLineEnd();  // after a CR: an LF that follows belongs to it

  std::string buffer_;
  std::size_t pos_ = 0;
  Refill refill_;
  bool ended_ = false;
};

}  // namespace morv
