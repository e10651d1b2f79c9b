#include "platform/local_keys.h"

#include <vector>

#include "platform/cp437.h"

namespace morv {

namespace {

constexpr char Esc = 27;

std::string Extended(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

Modifiers DecodeModifiers(int parameter) {
  Modifiers m;
  if (parameter > 1) {
    int bits = parameter - 1;
    m.shift = bits & 1;
    m.alt = bits & 2;
    m.ctrl = bits & 4;
  }
  return m;
}

std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 9999);
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : 0);
  return numbers;
}

// F1-F10 (index 1-10) with their modifiers.
std::string FunctionKey(int index, Modifiers m) {
  if (index < 1 || index > 10) return {};
  if (m.ctrl) return Extended(scan::CtrlF1 + index - 1);
  if (m.alt) return Extended(scan::AltF1 + index - 1);
  if (m.shift) return Extended(scan::ShiftF1 + index - 1);
  return Extended(scan::F1 + index - 1);
}

// Cursor and editing keys by the letter xterm uses for them.
std::string CursorKey(char letter, Modifiers m) {
  switch (letter) {
    case 'A': return Extended(m.ctrl ? scan::CtrlUp : scan::Up);
    case 'B': return Extended(m.ctrl ? scan::CtrlDown : scan::Down);
    case 'C': return Extended(m.ctrl ? scan::CtrlRight : scan::Right);
    case 'D': return Extended(m.ctrl ? scan::CtrlLeft : scan::Left);
    case 'H': return Extended(m.ctrl ? scan::CtrlHome : scan::Home);
    case 'F': return Extended(m.ctrl ? scan::CtrlEnd : scan::End);
    default: return {};
  }
}

std::string TildeKey(int code, Modifiers m) {
  switch (code) {
    case 1: case 7: return CursorKey('H', m);
    case 4: case 8: return CursorKey('F', m);
    case 2: return Extended(scan::Ins);
    case 3: return Extended(scan::Del);
    case 5: return Extended(m.ctrl ? scan::CtrlPgUp : scan::PgUp);
    case 6: return Extended(m.ctrl ? scan::CtrlPgDn : scan::PgDn);
    default: break;
  }
  if (code >= 11 && code <= 15) return FunctionKey(code - 10, m);
  if (code >= 17 && code <= 21) return FunctionKey(code - 11, m);
  return {};
}

enum class Parse { Incomplete, Done };

// A sequence starting with ESC at buffer[0] (at least two bytes). On Done, `used` bytes
// form it and `key` is its key ("" for a sequence the node drops).
Parse ParseEscape(std::string_view b, std::size_t& used, std::string& key) {
  key.clear();
  const char second = b[1];
  if (second == Esc) {  // Esc pressed, then something else
    used = 1;
    key = "\x1b";
    return Parse::Done;
  }
  if (second == '[' || second == 'O') {
    std::size_t i = 2;
    if (second == '[' && b.size() > 2 && b[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (b.size() < 4) return Parse::Incomplete;
      used = 4;
      if (b[3] >= 'A' && b[3] <= 'E') key = FunctionKey(b[3] - 'A' + 1, {});
      return Parse::Done;
    }
    while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 &&
           static_cast<unsigned char>(b[i]) <= 0x3f) {
      ++i;
    }
    if (i >= b.size()) return Parse::Incomplete;
    const unsigned char final = static_cast<unsigned char>(b[i]);
    used = i + 1;
    if (final < 0x40 || final > 0x7e) {
      used = i;  // not a sequence after all: drop what was read, keep the stray byte
      return Parse::Done;
    }
    const std::string_view params = b.substr(2, i - 2);
    if (params.find_first_of("<=>?") != std::string_view::npos) return Parse::Done;  // reports
    const std::vector<int> n = Numbers(params);
    const Modifiers m = DecodeModifiers(n.size() > 1 ? n[1] : (second == 'O' ? n[0] : 1));
    switch (final) {
      case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
        key = CursorKey(static_cast<char>(final), m);
        break;
      case 'P': case 'Q': case 'S':
        // F1, F2, F4 (SS3, or CSI 1;mod). F3 is left out of the CSI form: its CSI form is
        // also the terminal's cursor report.
        if (second == 'O' || n.size() > 1) key = FunctionKey(final == 'S' ? 4 : final - 'P' + 1, m);
        break;
      case 'R':
        if (second == 'O') key = FunctionKey(3, m);
        break;
      case '~':
      case '^':  // rxvt: Ctrl with the key
        if (second == '[') {
          Modifiers mods = m;
          if (final == '^') mods.ctrl = true;
          key = TildeKey(n[0], mods);
        }
        break;
      default:
        break;  // focus, mouse, paste marks, reports: dropped
    }
    return Parse::Done;
  }
  if (second == ']' || second == 'P' || second == '_' || second == '^' || second == 'X') {
    // A string from the terminal: dropped whole up to its end (BEL or ESC \).
    for (std::size_t i = 2; i < b.size(); ++i) {
      if (b[i] == 7) {
        used = i + 1;
        return Parse::Done;
      }
      if (b[i] == Esc && i + 1 < b.size() && b[i + 1] == '\\') {
        used = i + 2;
        return Parse::Done;
      }
    }
    return Parse::Incomplete;
  }
  used = 2;  // Alt with a key: the node has no use for it
  return Parse::Done;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMillis) {
  if (bytes.empty()) return;
  if (buffer_.empty()) startedAt_ = nowMillis;
  buffer_.append(bytes);
}

int64_t KeyDecoder::WaitNeeded(int64_t nowMillis) const {
  if (buffer_.empty()) return 0;
  const int64_t limit = buffer_.size() == 1 && buffer_[0] == Esc ? EscWaitMillis : SequenceWaitMillis;
  const int64_t left = startedAt_ + limit - nowMillis;
  return left > 0 ? left : 0;
}

std::string KeyDecoder::Next(int64_t nowMillis) {
  while (!buffer_.empty()) {
    const unsigned char first = static_cast<unsigned char>(buffer_[0]);
    const bool waitedOut = nowMillis - startedAt_ >= SequenceWaitMillis;
    if (first == Esc) {
      if (buffer_.size() == 1) {
        if (nowMillis - startedAt_ < EscWaitMillis) return {};
        buffer_.clear();
        return "\x1b";
      }
      std::size_t used = 0;
      std::string key;
      if (ParseEscape(buffer_, used, key) == Parse::Incomplete) {
        if (!waitedOut) return {};
        buffer_.clear();  // never completed: dropped
        return {};
      }
      buffer_.erase(0, used);
      startedAt_ = nowMillis;
      if (!key.empty()) return key;
      continue;
    }
    if (first >= 0x80) {
      const int length = Utf8SequenceLength(first);
      if (length <= 1) {
        buffer_.erase(0, 1);
        continue;
      }
      if (buffer_.size() < static_cast<std::size_t>(length)) {
        if (!waitedOut) return {};
        buffer_.erase(0, 1);
        continue;
      }
      std::string bytes = Utf8ToCp437(std::string_view(buffer_).substr(0, length));
      buffer_.erase(0, length);
      startedAt_ = nowMillis;
      if (!bytes.empty()) return bytes.substr(0, 1);
      continue;
    }
    buffer_.erase(0, 1);
    startedAt_ = nowMillis;
    if (first == 127) return "\b";  // the terminal's Backspace is the PC's
    return std::string(1, static_cast<char>(first));
  }
  return {};
}

}  // namespace morv
