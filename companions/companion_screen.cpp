/*
 * Gives companion programs one set of screen and keyboard calls over either a console or a pair of
 * text streams. Which constructor ran decides the mode for good, and the methods branch on whether
 * a console is set. Output goes straight through, with a flush after each write to the stream. For
 * input, the two reading methods lean on each other: a typed line is built from single keys on the
 * console, while a single key is taken from a whole line in plain mode. The box drawing at the end
 * uses only the public calls.
 */
#include "companions/companion_screen.h"

#include <poll.h>

#include <istream>
#include <ostream>

#include "platform/console.h"
#include "platform/terminal_screen.h"

namespace morv {

// The console is kept by pointer and must outlive this object.
CompanionScreen::CompanionScreen(Console& console, KeyWait wait)
    : console_(&console), wait_(std::move(wait)) {}

// Leaving the console unset is what selects plain mode. Both streams are kept by pointer and must
// outlive this object.
CompanionScreen::CompanionScreen(std::istream& in, std::ostream& out) : in_(&in), out_(&out) {}

void CompanionScreen::Clear() {
  if (console_) console_->Clear();
}

void CompanionScreen::WriteAt(int row, int column, std::string_view text) {
  if (console_) {
    console_->Write(ScreenFilter::CursorTo(row, column));
    console_->Write(text);
    return;
  }
  *out_ << text << '\n';
  out_->flush();
}

void CompanionScreen::Blank(int row, int column, int width) {
  // The test is needed because WriteAt in plain mode would print a line of spaces. The width must
  // not be negative, since it is converted to an unsigned size.
  if (console_) WriteAt(row, column, std::string(static_cast<std::size_t>(width), ' '));
}

void CompanionScreen::Write(std::string_view text) {
  if (console_) {
    console_->Write(text);
    return;
  }
  *out_ << text;
  out_->flush();
}

void CompanionScreen::NewLine() {
  if (console_) {
    console_->Write("\r\n");
    return;
  }
  *out_ << '\n';
  out_->flush();
}

void CompanionScreen::Bell() {
  if (console_) console_->Write("\a");
}

void CompanionScreen::MoveTo(int row, int column) {
  if (console_) console_->Write(ScreenFilter::CursorTo(row, column));
}

int CompanionScreen::CursorRow() const { return console_ ? console_->CursorRow() : 1; }

int CompanionScreen::CursorColumn() const { return console_ ? console_->CursorColumn() : 1; }

// The plain branch calls ReadLine and ReadLine's console branch calls this method, so the two
// never call each other in a circle.
std::optional<std::string> CompanionScreen::WaitKey() {
  if (!console_) {
    std::optional<std::string> line = ReadLine(255);
    if (!line) return std::nullopt;
    return line->empty() ? std::string("\r") : line->substr(0, 1);
  }
  // Keys already queued are taken before the wait is asked, so they are not lost when it reports
  // the end. Without a wait function the first empty read ends the input.
  for (;;) {
    std::string key = console_->ReadKey();
    if (!key.empty()) return key;
    if (!wait_ || !wait_()) return std::nullopt;
  }
}

std::optional<std::string> CompanionScreen::ReadLine(std::size_t maxLength) {
  if (!console_) {
    std::string line;
    if (!std::getline(*in_, line)) return std::nullopt;
    // The CR of a DOS line end goes before the length is cut, so it never counts towards the
    // limit.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxLength) line.resize(maxLength);
    // The answer is written after its question, so that the lines read as a dialogue
    // whether or not the input shows itself.
    *out_ << line << '\n';
    out_->flush();
    return line;
  }
  std::string line;
  for (;;) {
    std::optional<std::string> key = WaitKey();
    if (!key) return std::nullopt;
    if (key->size() != 1) continue;  // extended keys have no place in a typed answer
    // Unsigned, so that characters from 128 up pass the test for printable ones below; as a signed
    // char they could be negative.
    const unsigned char c = static_cast<unsigned char>((*key)[0]);
    if (c == '\r' || c == '\n') {
      return line;
    } else if (c == 8 || c == 127) {
      // With nothing typed, Backspace is ignored and the question in front of the answer stays
      // intact.
      if (!line.empty()) {
        line.pop_back();
        console_->Write("\b \b");
      }
    } else if (c >= 32 && line.size() < maxLength) {
      // Once the line is full, further characters are neither kept nor shown, but Backspace and
      // Enter still work.
      line += static_cast<char>(c);
      console_->Write(*key);
    }
  }
}

CompanionScreen::KeyWait TerminalKeyWait(int fd) {
  return [fd] {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) < 0) return true;  // a signal: look again
    // A timeout leaves no event set and returns true, so waiting goes on. Input that is still
    // pending counts even after a hang-up; a hang-up or error without input returns false.
    return (p.revents & POLLIN) != 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
  };
}

bool DrawBox(CompanionScreen& screen, int row, int column, int height, int width, int style) {
  struct Frame {
    char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  };
  static const Frame frames[] = {
      {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
      {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
      {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'},
      {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'},
  };
  if (style == 0) return true;
  // Styles are checked before plain mode, so a wrong style is reported there too.
  if (style < 1 || style > 4) {
    screen.Clear();
    screen.WriteAt(1, 1, "SYNTAX ERROR IN box FUNCTION: Invalid style");
    return false;
  }
  if (screen.plain()) return true;  // a frame means nothing on plain lines
  const Frame& f = frames[style - 1];
  // The corners take two columns: width 4 leaves 2 for the line, and a width of 2 or less leaves
  // only the corners.
  const std::size_t inner = width > 2 ? static_cast<std::size_t>(width - 2) : 0;
  screen.WriteAt(row, column, f.topLeft + std::string(inner, f.horizontal) + f.topRight);
  // Top and bottom rows are left out: a box at row 2 with height 4 gets sides on rows 3 and 4 and
  // its bottom on row 5.
  for (int r = row + 1; r <= row + height - 2; ++r) {
    screen.WriteAt(r, column, std::string(1, f.vertical));
    screen.WriteAt(r, column + width - 1, std::string(1, f.vertical));
  }
  screen.WriteAt(row + height - 1, column,
                 f.bottomLeft + std::string(inner, f.horizontal) + f.bottomRight);
  return true;
}

}  // namespace morv
