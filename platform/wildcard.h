// DOS wildcards and the DOS directory search (find first / find next).
//
// Matching works on the 8.3 form: a name and a pattern are each split at their last dot
// into an 8-character name part and a 3-character extension, padded with blanks; "*" fills
// the rest of its part with "?", and "?" matches any character or the padding. So "*.*"
// matches a name without a dot, "A?.TXT" matches "A.TXT" and "AB.TXT", "*" alone matches
// only names without an extension, and letters compare without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace morv {

// True when the name (no path) fits the pattern (no path) by the rules above. A name that
// is not a valid 8.3 name never matches.
bool MatchDosWildcard(std::string_view pattern, std::string_view name);
// True when the name is a valid 8.3 DOS name: 1-8 characters, optionally a dot and 1-3
// more, none of the characters DOS refuses in names.
bool IsDosName83(std::string_view name);

// DOS attribute bits.
constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;

struct DosDirEntry {
  std::string name;       // DOS name: the host name in upper case
  std::string hostPath;
  uint32_t size = 0;      // bytes (files over 4 GB show 0xFFFFFFFF)
  uint16_t date = 0;      // DOS date word of the last change (local time)
  uint16_t time = 0;      // DOS time word: hours << 11 | minutes << 5 | seconds / 2
  uint8_t attributes = 0;
};

// Find first / find next over a DOS pattern such as "C:\FILES\*.ZIP". A wildcard does not
// see host names that are not 8.3 names, as DOS would not (a listing's columns hold 8.3
// names); a plain name finds its host file whatever its length. Hidden dot-files are never
// seen. Entries
// come in name order. Results are the DOS function numbers: 0 found, 2 no file matches,
// 3 path not found, 18 no more files; and 57 when the host reports an input/output error.
// Current() is valid only after a result of 0.
class DirectorySearch {
 public:
  // `attributes`: 0 for normal files only; AttrDirectory adds directories.
  int First(const DosNames& names, std::string_view dosPattern, uint8_t attributes = 0);
  int Next();
  const DosDirEntry& Current() const { return entries_[index_]; }

 private:
  std::vector<DosDirEntry> entries_;
  std::size_t index_ = 0;
};

// The DOS date and time words of a host time (seconds since the epoch), in local time;
// times before 1980 give 1980-01-01 00:00.
uint16_t DosDateOf(int64_t unixSeconds);
uint16_t DosTimeOf(int64_t unixSeconds);

}  // namespace morv
