// The PC character set: bytes shown as UTF-8 on the sysop's terminal, and UTF-8 typed at
// the keyboard turned back into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

// The Unicode character of the glyph the PC screen draws for the byte: the faces, suits
// and arrows for 1 to 31, the house for 127, a blank for 0.
char32_t Cp437CodePoint(uint8_t byte);

// The same glyph as UTF-8 text.
std::string_view Cp437Glyph(uint8_t byte);

// Whether the byte is one a terminal would take as a control (0-31 and 127).
inline bool IsControlByte(uint8_t byte) { return byte < 32 || byte == 127; }

enum class ControlBytes {
  kGlyphs,  // every byte becomes its glyph
  kKeep,    // 0-31 and 127 pass through unchanged, for the console to act on
};

// A CP437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view bytes, ControlBytes controls = ControlBytes::kGlyphs);

// The CP437 byte for a Unicode character, or '?' when the set has none. ASCII, controls
// included, maps to itself; the glyphs of the control positions (a typed arrow, say) give
// '?' so that typing a symbol can never act as a control.
uint8_t Cp437FromCodePoint(char32_t code_point);

// UTF-8 text as CP437 bytes, best effort: unknown characters and malformed sequences
// become '?'.
std::string Utf8ToCp437(std::string_view utf8);

// The length of the UTF-8 sequence that a lead byte starts (1 to 4), or 0 for a byte that
// cannot start one; lets a reader wait for the rest of a character split across reads.
int Utf8SequenceLength(uint8_t lead);

}  // namespace morv
