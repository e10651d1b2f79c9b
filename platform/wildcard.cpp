/*
 * Matches names against DOS patterns and answers directory searches from a snapshot of a host
 * directory. A search splits the DOS path into directory and pattern, resolves the directory to a
 * host path, and turns the fitting host files into sorted DOS entries with converted size, date
 * and time. First builds the whole list and the index into it; Next just moves that index, so it
 * has to follow a First and does not see later changes on disk.
 */
#include "platform/wildcard.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <ctime>

#include "platform/numbers.h"

namespace morv {

namespace {

// Folds ASCII letters only, whatever the locale; CP437 or UTF-8 bytes above 127 stay as they are.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// An 8.3 name as DOS keeps it for matching: 8 name bytes and 3 extension bytes, blank
// padded; in a pattern "*" has become "?" to the end of its part.
using Fcb = std::array<char, 11>;

void FillPart(std::string_view part, char* out, std::size_t width) {
  std::size_t i = 0;
  for (; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      std::fill(out + i, out + width, '?');
      return;
    }
    out[i] = UpperChar(part[i]);
  }
  std::fill(out + i, out + width, ' ');
}

Fcb ToFcb(std::string_view name) {
  Fcb fcb;
  const std::size_t dot = name.find('.');
  FillPart(name.substr(0, dot), fcb.data(), 8);
  FillPart(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1),
           fcb.data() + 8, 3);
  return fcb;
}

bool BadDosNameChar(unsigned char c) {
  // The first test also catches the zero byte, and bytes above 127 are accepted.
  return c <= ' ' || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsDosName83(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (std::string_view part : {base, ext}) {
    for (unsigned char c : part) {
      if (c == '.' || BadDosNameChar(c)) return false;
    }
  }
  return true;
}

bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  // The name must be checked before ToFcb, which would silently cut a long one to fit. The pattern
  // is not checked, so it is cut instead.
  if (!IsDosName83(name)) return false;
  const Fcb want = ToFcb(pattern);
  const Fcb have = ToFcb(name);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // "A?C" against "AC" fails at the third place, where "C" meets a padding blank; the "?" before
    // it has already used up the name's "C".
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

uint16_t DosDateOf(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
    return EncodeDosDate({1980, 1, 1});
  }
  // The year field of a DOS date has seven bits counted from 1980, so 2107 is the last year it can
  // hold.
  if (tm.tm_year + 1900 > 2107) return EncodeDosDate({2107, 12, 31});
  return EncodeDosDate({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
}

uint16_t DosTimeOf(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) return 0;
  // Five bits are left for the seconds, hence the two-second steps: 13:45:31 is stored as 13, 45
  // and 15.
  return static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

int DirectorySearch::First(const DosNames& names, std::string_view dosPattern,
                           uint8_t attributes) {
  // Emptied before any early return, so a failed search leaves nothing of the previous one and a
  // following Next gives 18.
  entries_.clear();
  index_ = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < dosPattern.size(); ++i) {
    if (IsSeparator(dosPattern[i])) cut = i + 1;
  }
  // A drive without a separator also ends the directory part: "C:*.ZIP" splits into "C:" and
  // "*.ZIP".
  if (cut == 0 && dosPattern.size() >= 2 && dosPattern[1] == ':') cut = 2;
  const std::string_view directory = dosPattern.substr(0, cut);
  const std::string_view pattern = dosPattern.substr(cut);

  const ResolvedName where =
      names.Resolve(directory.empty() ? std::string_view(".") : directory,
                    DosNames::Purpose::Directory);
  // A bad directory is reported ahead of a missing pattern, so an unresolvable path gives 3 even
  // when it ends in a separator.
  if (!where.ok()) return 3;
  if (pattern.empty()) return 2;

  // A plain name (no wildcard) is looked for as it is, long host names included, so that
  // what the board can open it can also find.
  const bool plain = pattern.find_first_of("*?") == std::string_view::npos;
  auto matches = [&](std::string_view hostName) {
    if (!plain) return MatchDosWildcard(pattern, hostName);
    if (hostName.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < hostName.size(); ++i) {
      if (UpperChar(hostName[i]) != UpperChar(pattern[i])) return false;
    }
    return true;
  };

  DIR* d = ::opendir(where.hostPath.c_str());
  if (d == nullptr) return errno == EIO ? ErrDeviceIo : 3;
  while (struct dirent* e = ::readdir(d)) {
    const std::string_view hostName(e->d_name);
    // This also skips the "." and ".." entries.
    if (hostName.empty() || hostName[0] == '.') continue;
    if (!matches(hostName)) continue;
    DosDirEntry entry;
    entry.hostPath = where.hostPath + "/" + std::string(hostName);
    struct stat st;
    // stat follows symbolic links, so a link is listed as its target; a dangling link or a file
    // deleted since readdir is passed over.
    if (::stat(entry.hostPath.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if ((attributes & AttrDirectory) == 0) continue;
      entry.attributes = AttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      entry.attributes = AttrArchive;
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      entry.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    } else {
      continue;
    }
    // Read-only means that no write bit is set for owner, group or others, not that this process
    // lacks access.
    if ((st.st_mode & 0222) == 0) entry.attributes |= AttrReadOnly;
    entry.date = DosDateOf(st.st_mtime);
    entry.time = DosTimeOf(st.st_mtime);
    entry.name.assign(hostName);
    for (char& c : entry.name) c = UpperChar(c);
    entries_.push_back(std::move(entry));
  }
  ::closedir(d);

  // Name order; of host names that differ only in case, DOS sees one (the first by host
  // name, so the upper-case one when it is there).
  std::sort(entries_.begin(), entries_.end(), [](const DosDirEntry& a, const DosDirEntry& b) {
    // The host path breaks ties so that equal names have a fixed order; unique below needs them
    // adjacent and keeps the first.
    return a.name != b.name ? a.name < b.name : a.hostPath < b.hostPath;
  });
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const DosDirEntry& a, const DosDirEntry& b) {
                               return a.name == b.name;
                             }),
                 entries_.end());
  return entries_.empty() ? 2 : 0;
}

int DirectorySearch::Next() {
  // Adding one to the index, rather than subtracting one from the size, keeps an empty list from
  // wrapping around. At the end the index stays put, so repeated calls keep giving 18.
  if (index_ + 1 >= entries_.size()) return 18;
  ++index_;
  return 0;
}

}  // namespace morv
