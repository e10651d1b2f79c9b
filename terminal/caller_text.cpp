#include "terminal/caller_text.h"

namespace morv {

namespace {

constexpr uint8_t Esc = 27;
constexpr std::size_t MaxParams = 32;  // longer parameter lists are no colour or cursor move
constexpr int MaxStringLength = 4096;  // an unterminated string gives up after this

// The 8-bit forms of CSI, DCS, SOS, OSC, PM and APC. In CP437 the same bytes are letters
// (É, ÿ, ¢, ¥, ₧, ƒ): a terminal in 8-bit mode would start a sequence at them, so the byte
// goes, but what follows stays text, harmless once its introducer is gone.
bool IsC1Introducer(uint8_t byte) {
  return byte == 0x90 || byte == 0x98 || byte == 0x9B || byte == 0x9D || byte == 0x9E ||
         byte == 0x9F;
}

// Colours, cursor moves, erases, save and restore of the cursor.
bool IsPassedCsiFinal(char final) {
  switch (final) {
    case 'm': case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
    case 'H': case 'f': case 'J': case 'K': case 's': case 'u':
      return true;
    default:
      return false;
  }
}

}  // namespace

void CallerTextFilter::EndCsi(std::string& out, char final) {
  if (csiBad_ || !IsPassedCsiFinal(final) || (coloursOnly_ && final != 'm')) return;
  out += "\x1b[";
  out += params_;
  out += final;
}

std::string CallerTextFilter::Filter(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const uint8_t byte = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::Text:
        if (byte == Esc) state_ = State::Escape;
        else if (coloursOnly_ && byte < 0x20 && byte != '\t') continue;
        else if (!IsC1Introducer(byte)) out += ch;
        break;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          params_.clear();
          csiBad_ = false;
        } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
          state_ = State::String;
          stringIsOsc_ = byte == ']';
          quoted_ = false;
          stringLength_ = 0;
        } else if (byte >= 0x20 && byte <= 0x2f) {
          state_ = State::EscapeIntermediate;
        } else if (byte != Esc) {
          state_ = State::Text;  // ESC and one character (reset, keypad mode...): dropped
        }
        break;
      case State::EscapeIntermediate:
        if (byte < 0x20 || byte > 0x2f) state_ = byte == Esc ? State::Escape : State::Text;
        break;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7e) {
          EndCsi(out, static_cast<char>(byte));
          state_ = State::Text;
        } else if ((byte >= '0' && byte <= '9') || byte == ';') {
          if (params_.size() < MaxParams) params_ += ch;
          else csiBad_ = true;
        } else if (byte == 24 || byte == 26) {
          state_ = State::Text;  // CAN and SUB cancel the sequence
        } else if (byte == Esc) {
          state_ = State::Escape;
        } else {
          // Private markers, intermediates and quoted strings (key remapping): the whole
          // sequence is dropped. A quoted string may hold letters; it ends at its quote.
          csiBad_ = true;
          if (byte == '"') {
            state_ = State::String;
            stringIsOsc_ = false;
            stringLength_ = 0;
            quoted_ = true;
          }
        }
        break;
      case State::String:
        if (quoted_ && byte == '"') {
          quoted_ = false;
          state_ = State::Csi;  // back in the remapping sequence, still dropped
        } else if (byte == Esc) {
          state_ = State::StringEscape;
        } else if ((byte == 7 && stringIsOsc_) || byte == 24 || byte == 26 ||
                   (byte == 0x9C && !quoted_) || ++stringLength_ > MaxStringLength) {
          quoted_ = false;
          state_ = State::Text;
        }
        break;
      case State::StringEscape:
        if (byte == '\\') quoted_ = false;
        state_ = byte == '\\' ? State::Text : State::String;
        break;
    }
  }
  return out;
}

std::string FilterCallerText(std::string_view text) {
  CallerTextFilter filter;
  return filter.Filter(text);
}

std::string FilterColourText(std::string_view text) {
  CallerTextFilter filter(true);
  return filter.Filter(text);
}

}  // namespace morv
