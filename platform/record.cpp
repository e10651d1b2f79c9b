#include "platform/record.h"

#include <utility>

#include "platform/numbers.h"

namespace morv {

Record::Record(std::size_t length) : bytes_(length, ' ') {}

Record::Record(std::string bytes) : bytes_(std::move(bytes)) {}

namespace {

// The 0-based start and the length of a field after cutting it at the record's end;
// a field that starts outside the record has length 0.
std::pair<std::size_t, std::size_t> Span(std::size_t size, int column, int width) {
  if (column < 1 || width < 1 || static_cast<std::size_t>(column) > size) return {0, 0};
  std::size_t start = static_cast<std::size_t>(column - 1);
  std::size_t length = static_cast<std::size_t>(width);
  if (length > size - start) length = size - start;
  return {start, length};
}

}  // namespace

std::string Record::Text(int column, int width) const {
  auto [start, length] = Span(bytes_.size(), column, width);
  return bytes_.substr(start, length);
}

void Record::SetText(int column, int width, std::string_view text) {
  auto [start, length] = Span(bytes_.size(), column, width);
  for (std::size_t i = 0; i < length; ++i) bytes_[start + i] = i < text.size() ? text[i] : ' ';
}

uint8_t Record::Byte(int column) const {
  auto [start, length] = Span(bytes_.size(), column, 1);
  return length == 0 ? 0 : static_cast<uint8_t>(bytes_[start]);
}

void Record::SetByte(int column, uint8_t value) {
  auto [start, length] = Span(bytes_.size(), column, 1);
  if (length != 0) bytes_[start] = static_cast<char>(value);
}

// Binary fields that run past the end read the missing bytes as 0 and write only the part
// that fits, like every other field.
int16_t Record::Int16(int column) const {
  uint8_t raw[2] = {Byte(column), Byte(column + 1)};
  return GetInt16(raw);
}

void Record::SetInt16(int column, int16_t value) {
  uint8_t raw[2];
  PutInt16(raw, value);
  SetByte(column, raw[0]);
  SetByte(column + 1, raw[1]);
}

Single Record::Mbf(int column) const {
  uint8_t raw[4];
  for (int i = 0; i < 4; ++i) raw[i] = Byte(column + i);
  return DecodeMbf(raw);
}

void Record::SetMbf(int column, Single value) {
  std::array<uint8_t, 4> raw = EncodeMbf(value);
  for (int i = 0; i < 4; ++i) SetByte(column + i, raw[static_cast<std::size_t>(i)]);
}

}  // namespace morv
