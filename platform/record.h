// Fixed-position records: typed fields read and written by 1-based column and width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/real.h"

namespace morv {

class Record {
 public:
  explicit Record(std::size_t length = 128);  // filled with blanks
  explicit Record(std::string bytes);

  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

  // Columns are 1-based; a field that runs past the end is cut at the end.
  std::string Text(int column, int width) const;
  // Left-aligned: a shorter text is padded with blanks, a longer one cut at the width.
  void SetText(int column, int width, std::string_view text);
  uint8_t Byte(int column) const;
  void SetByte(int column, uint8_t value);
  int16_t Int16(int column) const;  // little-endian, 2 bytes
  void SetInt16(int column, int16_t value);
  Single Mbf(int column) const;  // 4-byte MBF single
  void SetMbf(int column, Single value);

 private:
  std::string bytes_;
};

}  // namespace morv
