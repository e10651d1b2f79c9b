/*
 * Cuts a stream of bytes into lines, items and numbers. The readers see bytes only through Peek,
 * which refills the buffer when it is used up, and move on with Advance. They share one position,
 * so line and item reads can be mixed on the same text.
 */
#include "platform/text_input.h"

#include "platform/numbers.h"

namespace morv {

namespace {
constexpr int CtrlZ = 26;
}  // namespace

TextInput::TextInput(std::string_view bytes) : buffer_(bytes) {}
TextInput::TextInput(Refill refill) : refill_(std::move(refill)) {}

int TextInput::Peek() {
  if (ended_) return -1;
  // A loop, because a refill may report success and still add no bytes.
  while (pos_ >= buffer_.size()) {
    if (!refill_) {
      ended_ = true;
      return -1;
    }
    // Drop what has been read so the buffer stays the size of one refill.
    buffer_.clear();
    pos_ = 0;
    if (!refill_(buffer_)) {
      ended_ = true;
      return -1;
    }
  }
  // Unsigned, so that byte 255 is not mistaken for the -1 that marks the end.
  const int byte = static_cast<unsigned char>(buffer_[pos_]);
  if (byte == CtrlZ) {
    // Makes the end final: later calls return -1 at once and never look past the Ctrl-Z.
    ended_ = true;
    return -1;
  }
  return byte;
}

// Valid only after Peek has returned a byte, since nothing is checked here.
void TextInput::Advance() { ++pos_; }

void TextInput::TakeLineEnd() {
  if (Peek() == '\n') Advance();
}

bool TextInput::AtEnd() { return Peek() < 0; }

bool TextInput::ReadLine(std::string& line) {
  if (AtEnd()) return false;
  std::string text;
  for (;;) {
    const int c = Peek();
    if (c < 0) break;
    if (c == '\r') {
      Advance();
      TakeLineEnd();
      break;
    }
    if (c == '\n') {
      Advance();
      break;
    }
    // Tested after the line ends, so a line of exactly MaxLength bytes still takes its own line
    // end and leaves no empty line behind.
    if (text.size() >= MaxLength) break;
    text.push_back(static_cast<char>(c));
    Advance();
  }
  line = std::move(text);
  return true;
}

bool TextInput::ReadItem(std::string& item) {
  if (AtEnd()) return false;
  while (Peek() == ' ') Advance();
  std::string text;
  int c = Peek();
  if (c == '"') {
    Advance();
    for (;;) {
      c = Peek();
      if (c < 0 || c == '\r' || c == '\n') break;
      Advance();
      if (c == '"') break;
      // Bytes beyond MaxLength are still read up to the closing quote, but not kept.
      if (text.size() < MaxLength) text.push_back(static_cast<char>(c));
    }
    // Whatever stands between the closing quote and the separator is not part of the item.
    for (;;) {
      c = Peek();
      if (c < 0 || c == ',' || c == '\r' || c == '\n') break;
      Advance();
    }
  } else {
    for (;;) {
      c = Peek();
      if (c < 0 || c == ',' || c == '\r' || c == '\n') break;
      if (text.size() >= MaxLength) break;
      text.push_back(static_cast<char>(c));
      Advance();
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  c = Peek();
  if (c == ',' || c == '\n') {
    Advance();
  } else if (c == '\r') {
    Advance();
    TakeLineEnd();
  }
  item = std::move(text);
  return true;
}

bool TextInput::ReadNumber(Double& value) {
  std::string item;
  if (!ReadItem(item)) return false;
  value = Val(item);
  return true;
}

}  // namespace morv
