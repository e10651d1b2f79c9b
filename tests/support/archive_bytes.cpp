/*
 * Builds whole archives in memory as byte strings, appending header and data for each member in
 * order and then the format's end mark. Sizes and check values come through SizeOf, Crc16Of and
 * Crc32Of, where a number set in the member wins over the computed one, so a header can be made to
 * disagree with its data. The stored length is taken from the data itself, so a reader can still
 * step to the next member.
 */
#include "tests/support/archive_bytes.h"

#include <ctime>

namespace morv::archive_bytes {

// Works low bit first from a start of 0, with no final inversion: "123456789" gives BB3Dh, empty
// data 0.
uint16_t Crc16(std::string_view data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// The same loop as Crc16 in 32 bits, but it starts at all ones and inverts the result: "123456789"
// gives CBF43926h, empty data 0.
uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// Only the low 16 bits are written: 12345h becomes the bytes 45h 23h.
std::string Le16(uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

std::string Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

namespace {

uint32_t SizeOf(const Member& m) {
  return static_cast<uint32_t>(m.size >= 0 ? m.size : static_cast<int64_t>(m.data.size()));
}

uint32_t Crc16Of(const Member& m) {
  return static_cast<uint32_t>(m.crc >= 0 ? m.crc : Crc16(m.data));
}

uint32_t Crc32Of(const Member& m) {
  return static_cast<uint32_t>(m.crc >= 0 ? m.crc : Crc32(m.data));
}

std::string Byte(int value) { return std::string(1, static_cast<char>(value)); }

// A DOS date and time as seconds since 1970, read as local time (as the lister shows it).
uint32_t UnixStamp(uint16_t date, uint16_t time) {
  std::tm local{};
  // The date packs years since 1980, month and day into 7, 4 and 5 bits: 5D91h holds 46, 12 and
  // 17, so tm_year is 126, tm_mon 11 and the day 17 December 2026.
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = (date >> 5 & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = time >> 5 & 63;
  local.tm_sec = (time & 31) * 2;
  // -1 lets mktime decide whether daylight saving applies; the result depends on the time zone of
  // the process.
  local.tm_isdst = -1;
  return static_cast<uint32_t>(std::mktime(&local));
}

}  // namespace

std::string Arc(const std::vector<Member>& members, bool endMarker) {
  std::string out;
  for (const Member& m : members) {
    const int method = m.method >= 0 ? m.method : 2;
    // The name field is 13 bytes including its NUL: at most 12 characters, then zeros.
    std::string name = m.name.substr(0, 12);
    name.resize(13, '\0');
    out += "\x1A" + Byte(method) + name + Le32(static_cast<uint32_t>(m.data.size())) +
           Le16(m.date) + Le16(m.time) + Le16(Crc16Of(m));
    // A method 1 header has no uncompressed size, so it is 25 bytes long and the others 29.
    if (method != 1) out += Le32(SizeOf(m));
    out += m.data;
  }
  if (endMarker) out += std::string("\x1A\0", 2);
  return out;
}

std::string Zip(const std::vector<Member>& members, bool dataDescriptor) {
  std::string out;
  std::string directory;
  for (const Member& m : members) {
    const int method = m.method >= 0 ? m.method : 0;
    // Taken before the local header is appended, because the directory entry points at that
    // header. After one member with a 5-byte name and 10 bytes of data the next offset is 45, or
    // 61 with a data descriptor.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const std::string sizes = Le32(Crc32Of(m)) + Le32(static_cast<uint32_t>(m.data.size())) +
                              Le32(SizeOf(m));
    const std::string common = Le16(dataDescriptor ? 8 : 0) + Le16(method) + Le16(m.time) +
                               Le16(m.date);
    out += "PK\x03\x04" + Le16(20) + common +
           (dataDescriptor ? std::string(12, '\0') : sizes) + Le16(m.name.size()) + Le16(0) +
           m.name + m.data;
    if (dataDescriptor) out += "PK\x07\x08" + sizes;
    // The directory entry carries the sizes and check value even when the local header has zeros.
    directory += "PK\x01\x02" + Le16(20) + Le16(20) + common + sizes + Le16(m.name.size()) +
                 Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(offset) + m.name;
  }
  const uint32_t start = static_cast<uint32_t>(out.size());
  out += directory;
  out += "PK\x05\x06" + Le16(0) + Le16(0) + Le16(members.size()) + Le16(members.size()) +
         Le32(static_cast<uint32_t>(directory.size())) + Le32(start) + Le16(0);
  return out;
}

std::string Lzh(const std::vector<Member>& members, int level) {
  std::string out;
  for (const Member& m : members) {
    const std::string method = m.lzhMethod.substr(0, 5);
    const uint32_t crc = Crc16Of(m);
    std::string header;
    if (level == 0) {
      header = method + Le32(m.data.size()) + Le32(SizeOf(m)) + Le16(m.time) + Le16(m.date) +
               "\x20" + Byte(0) + Byte(static_cast<int>(m.name.size())) + m.name + Le16(crc);
    } else {
      // The name in an extended header: its type, the name, the size of the next one (none).
      const std::string extension = "\x01" + m.name + Le16(0);
      // The type byte and the size field add 3 to the name, so an 8-character name gives 11.
      const uint32_t next = static_cast<uint32_t>(extension.size());
      if (level == 1) {
        // The size field counts the extended headers with the data.
        header = method + Le32(m.data.size() + next) + Le32(SizeOf(m)) + Le16(m.time) +
                 Le16(m.date) + "\x20" + Byte(1) + Byte(0) + Le16(crc) + "U" + Le16(next);
      } else {
        const std::string fixed = method + Le32(m.data.size()) + Le32(SizeOf(m)) +
                                  Le32(UnixStamp(m.date, m.time)) + "\x20" + Byte(2) +
                                  Le16(crc) + "U" + Le16(next);
        // Level 2 opens with a 16-bit size of the whole header, itself included, where the other
        // levels have a size byte and a sum byte: 37 for an 8-character name.
        out += Le16(static_cast<uint32_t>(2 + fixed.size() + next)) + fixed + extension + m.data;
        continue;
      }
      uint8_t sum = 0;
      for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
      // The size and sum bytes cover neither themselves nor the extended header, so at level 1 the
      // size is 25 whatever the name.
      out += Byte(static_cast<int>(header.size())) + Byte(sum) + header + extension + m.data;
      continue;
    }
    uint8_t sum = 0;
    for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
    out += Byte(static_cast<int>(header.size())) + Byte(sum) + header + m.data;
  }
  out += Byte(0);
  return out;
}

namespace {

// The check value covers the basic header alone; the closing 0 says that no extended header
// follows.
std::string ArjHeader(const std::string& basic) {
  return "\x60\xEA" + Le16(static_cast<uint32_t>(basic.size())) + basic + Le32(Crc32(basic)) +
         Le16(0);
}

}  // namespace

std::string Arj(std::string_view archiveName, const std::vector<Member>& members) {
  const uint16_t date = members.empty() ? 0x5D91 : members.front().date;
  const uint16_t time = members.empty() ? 0x6A20 : members.front().time;
  const std::string stamp = Le16(time) + Le16(date);
  // first header size 30, version 11, needs 1, MS-DOS, no flags, security 0, type 2 (main)
  std::string out = ArjHeader(Byte(30) + Byte(11) + Byte(1) + Byte(0) + Byte(0) + Byte(0) +
                              Byte(2) + Byte(0) + stamp + stamp + Le32(0) + Le32(0) +
                              Le16(0) + Le16(0) + Byte(0) + Byte(0) + std::string(archiveName) +
                              Byte(0) + Byte(0));
  for (const Member& m : members) {
    const int method = m.method >= 0 ? m.method : 0;
    out += ArjHeader(Byte(30) + Byte(11) + Byte(1) + Byte(0) + Byte(0) + Byte(method) +
                     Byte(0) + Byte(0) + Le16(m.time) + Le16(m.date) +
                     Le32(static_cast<uint32_t>(m.data.size())) + Le32(SizeOf(m)) +
                     Le32(Crc32Of(m)) + Le16(0) + Le16(0x20) + Byte(0) + Byte(0) + m.name +
                     Byte(0) + Byte(0)) +
           m.data;
  }
  // A basic header size of 0 ends the archive, with no check value after it.
  out += "\x60\xEA" + Le16(0);
  return out;
}

}  // namespace morv::archive_bytes
