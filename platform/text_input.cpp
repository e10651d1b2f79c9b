#include "platform/text_input.h"

namespace morv {

TextInput::TextInput(std::string_view bytes) : buffer_(bytes) {}
TextInput::TextInput(Refill refill) : refill_(std::move(refill)) {}
bool TextInput::AtEnd() { return true; }
bool TextInput::ReadLine(std::string&) { return false; }
bool TextInput::ReadItem(std::string&) { return false; }
bool TextInput::ReadNumber(double&) { return false; }

}  // namespace morv
