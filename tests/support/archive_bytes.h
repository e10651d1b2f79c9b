// Archives built byte by byte: ARC and PAK, ZIP, LZH (header levels 0, 1 and 2) and ARJ, for
// the lister's fixtures and the sample board. Stored members are real: their sizes and check
// values match the data, so the Debian archivers read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morv::archive_bytes {

uint16_t Crc16(std::string_view data);  // the ARC and LZH check value
uint32_t Crc32(std::string_view data);  // ZIP's and ARJ's

struct Member {
  std::string name;
  std::string data;  // the bytes stored in the archive
  int method = -1;   // -1: stored (ARC 2, ZIP 0, LZH -lh0-, ARJ 0); otherwise as written
  std::string lzhMethod = "-lh0-";
  int64_t size = -1;  // the uncompressed size written; -1: the data's size
  int64_t crc = -1;   // the check value written; -1: the data's
  uint16_t date = 0x5D91;  // 12 Dec 26
  uint16_t time = 0x6A20;  // 13:17
};

// Member headers and data, then the end marker 1Ah 0 unless `endMarker` is false.
std::string Arc(const std::vector<Member>& members, bool endMarker = true);
// Local headers, the central directory and its end record. `dataDescriptor`: the local
// headers leave CRC and sizes 0 and the values follow each member's data after "PK" 7 8.
std::string Zip(const std::vector<Member>& members, bool dataDescriptor = false);
// Headers of one level (0, 1 or 2), then the end byte 0.
std::string Lzh(const std::vector<Member>& members, int level = 0);
// The main header (the archive's own name), the members, the end header.
std::string Arj(std::string_view archiveName, const std::vector<Member>& members);

// Little-endian numbers.
std::string Le16(uint32_t value);
std::string Le32(uint32_t value);

}  // namespace morv::archive_bytes
