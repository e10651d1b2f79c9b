/*
 * Lists the members of a ZIP, ARC, PAK or LZH archive as a text table, reading headers without
 * unpacking data. ListArchiveContents opens the list file and the archive and passes both to
 * ListArchive, which reads a header, writes its line and skips the data until a reader reports the
 * end or an error. The readers share ArchiveCursor: each moves position forward and leaves in skip
 * the bytes still ahead of the next header, so SkipArchiveData must run between two headers.
 * Errors travel back as numbers, and their messages are written into the listing itself.
 */
#include "files/archive_lister.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr const char* ColumnHeader =
    "Name          Length    Stowage    SF   Size now  Date       Time    CRC ";
constexpr const char* ColumnRuler =
    "============  ========  ========  ====  ========  =========  ======  ====";
constexpr std::size_t NameWidth = 12;

constexpr const char* ArcMethodNames[12] = {
    "",         "*  -----", "   -----", "    Pack", " Squeeze", "* crunch",
    "  crunch", "* Crunch", "  Crunch", "  Squash", "   Crush", " Distill"};
// Indexed by the ZIP method number, which is one less than the method kept in ArchiveMember:
// Deflate is 8 in the archive, 9 in the member and entry 8 here.
constexpr const char* ZipMethodNames[9] = {"   -----", "  Shrink", " Reduce1",
                                           " Reduce2", " Reduce3", " Reduce4",
                                           " Implode", "*  Token", " Deflate"};
constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Bounds on what an archive may make the lister read.
constexpr int MaxLzhExtendedHeaders = 256;
constexpr std::size_t ZipEndSearch = 22 + 65535;  // the end record and its longest comment
constexpr std::size_t MaxZipDirectory = 64u << 20;

// Two bytes, the low one first: 34 12 gives 0x1234. The casts to uint8_t keep bytes from 0x80 up
// from turning negative. No bounds are checked, so the caller must know that at + 1 lies inside.
uint16_t Word(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}

uint32_t Long(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(Word(b, at)) | static_cast<uint32_t>(Word(b, at + 2)) << 16;
}

// A name as the listing shows it: every control character a "?", so that no escape
// sequence survives.
std::string ShownName(std::string_view raw) {
  std::string name(raw);
  for (char& c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return name;
}

// A member's name: its first 12 bytes.
std::string MemberName(std::string_view raw) { return ShownName(raw.substr(0, NameWidth)); }

// Longer text is returned whole, so a wide number shifts the columns after it instead of losing
// digits.
std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Digits2(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// The saving factor: both sizes halved together until the uncompressed one fits in 16 bits.
std::string SavingFactor(uint64_t size, uint64_t compressed, bool limit) {
  // Sizes of 200000 and 50000 become 50000 and 12500 after two halvings; the difference of 37500
  // gives 3750050 / 50000, shown as " 75%". Halving both keeps their ratio nearly the same.
  while (size > 0xFFFF) {
    size >>= 1;
    compressed >>= 1;
  }
  uint64_t factor = 100;
  if (size != 0) {
    const uint64_t difference = size > compressed ? size - compressed : compressed - size;
    factor = (difference * 100 + 50) / size;
  }
  // Member lines set the limit, totals do not. A member of 10 bytes stored as 30 gives 2050 / 10 =
  // 205, so it is shown as " -0%".
  if (limit && factor > 100) factor = 0;
  return Right((compressed > size ? "-" : "") + std::to_string(factor) + "%", 4);
}

std::string DateText(uint16_t date) {
  const int month = date >> 5 & 15;
  return Digits2(date & 31) + " " + (month >= 1 && month <= 12 ? MonthNames[month - 1] : "???") +
         " " + Digits2((1980 + (date >> 9)) % 100);
}

std::string TimeText(uint16_t time) { return Digits2(time >> 11) + ":" + Digits2(time >> 5 & 63); }

std::string HexWord(uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int n = 3; n >= 0; --n, value >>= 4) text[n] = digits[value & 15];
  return text;
}

HeaderOutcome Fail(int& result, int code) {
  result = code;
  return HeaderOutcome::Error;
}

HeaderOutcome ReadArcHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                            ArchiveMember& member, int& result) {
  std::string b;
  if (int error = archive.Read(cursor.position, 29, b)) return Fail(result, error);
  // The end mark is only two bytes long, so a short read is no error until the method is known.
  if (b.size() < 2 || b[0] != '\x1A') return Fail(result, ArchiveHeaderError);
  const int method = static_cast<uint8_t>(b[1]);
  if (method == 0) return HeaderOutcome::End;
  if (method > 11) return Fail(result, ArchiveHeaderError);
  // Method 1 has no separate uncompressed size, so its header is four bytes shorter and the
  // compressed size below serves for both.
  const std::size_t length = method == 1 ? 25 : 29;
  if (b.size() < length) return Fail(result, ArchiveHeaderError);
  member.method = method;
  const std::string_view field(b.data() + 2, 13);
  member.name = MemberName(field.substr(0, field.find('\0')));
  member.compressedSize = Long(b, 15);
  member.date = Word(b, 19);
  member.time = Word(b, 21);
  member.crc = Word(b, 23);
  member.size = method == 1 ? member.compressedSize : Long(b, 25);
  cursor.position += length;
  cursor.skip = member.compressedSize;
  return HeaderOutcome::Member;
}

// The sizes and CRC of a ZIP member whose local header leaves them to a data descriptor,
// from its central-directory entry; false when the archive has no readable directory or
// no entry for the header at `offset`.
bool CentralDirectorySizes(ArchiveSource& archive, uint64_t offset, ArchiveMember& member) {
  const uint64_t size = archive.Size();
  const uint64_t tailStart = size > ZipEndSearch ? size - ZipEndSearch : 0;
  std::string tail;
  if (archive.Read(tailStart, static_cast<std::size_t>(size - tailStart), tail)) return false;
  std::size_t end = std::string::npos;
  // Goes backwards from the last place where a 22-byte record still fits, so the record nearest
  // the end is taken. The 1 is added because the loop test lowers at before the body runs: a tail
  // of 100 bytes is first tried at 78. The bound also keeps the reads at end + 12 and end + 16
  // inside the tail.
  for (std::size_t at = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; at-- > 0;) {
    if (tail.compare(at, 4, "PK\x05\x06") == 0) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  const uint32_t directorySize = Long(tail, end + 12);
  const uint32_t directoryStart = Long(tail, end + 16);
  if (directorySize > MaxZipDirectory) return false;
  std::string directory;
  if (archive.Read(directoryStart, directorySize, directory)) return false;
  for (std::size_t at = 0; at + 46 <= directory.size();) {
    if (directory.compare(at, 4, "PK\x01\x02") != 0) return false;
    if (Long(directory, at + 42) == offset) {
      // Word takes the low 16 bits of ZIP's 32-bit CRC, since the column has four digits.
      member.crc = Word(directory, at + 16);
      member.compressedSize = Long(directory, at + 20);
      member.size = Long(directory, at + 24);
      return true;
    }
    // An entry is 46 bytes plus its name, extra field and comment, so an 8-character name alone
    // puts the next entry 54 bytes on. The step is at least 46, so the loop ends.
    at += 46 + static_cast<std::size_t>(Word(directory, at + 28)) + Word(directory, at + 30) +
          Word(directory, at + 32);
  }
  return false;
}

// A time stamp of a level 2 LZH header (seconds since 1970) as a DOS date and time.
void DosStamp(uint32_t seconds, ArchiveMember& member) {
  const std::time_t stamp = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&stamp, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) {
    member.date = member.time = 0;
    return;
  }
  member.date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                      local.tm_mday);
  member.time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

}  // namespace

std::string ArchiveListerMessage(int code) {
  switch (code) {
    case 0: return "";
    case 1: return "Invalid function number";
    case 2: return "Archive file not found";
    case 3: return "Path not found";
    case 4: return "No handle available";
    case 5: return "Access denied";
    case 6: return "Invalid handle";
    case 11: return "Archive header error";
    case 12: return "Invalid file type";
    case 13: return "Archive format error";
    case 18: return "No further files to be found";
    case 25: return "Disk seek error";
    case 27: return "Disk sector not found";
    case 29: return "Write error";
    case 30: return "Read error";
    default: return "Unknown error";
  }
}

// Takes the first dot within the first 12 characters and up to three characters after it, and
// knows upper case only: "A.B.ZIP" has the extension "B.Z" and gives None. ListArchiveContents
// raises the letters of the name before it asks.
ArchiveFormat ArchiveFormatOf(std::string_view namePart) {
  const std::size_t dot = namePart.substr(0, NameWidth).find('.');
  if (dot == std::string_view::npos) return ArchiveFormat::None;
  const std::string_view extension = namePart.substr(dot + 1, 3);
  if (extension == "ZIP") return ArchiveFormat::Zip;
  if (extension == "ARC" || extension == "PAK") return ArchiveFormat::Arc;
  if (extension == "LZH") return ArchiveFormat::Lzh;
  return ArchiveFormat::None;
}

// A read beyond the end gives fewer bytes, or none, and still returns 0, so the header readers
// have to check the length they got before using an offset.
int MemoryArchive::Read(uint64_t position, std::size_t count, std::string& bytes) {
  bytes.clear();
  if (position < bytes_.size()) bytes = bytes_.substr(static_cast<std::size_t>(position), count);
  return 0;
}

HeaderOutcome ReadZipHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                            ArchiveMember& member, int& result) {
  std::string b;
  if (int error = archive.Read(cursor.position, 30, b)) return Fail(result, error);
  // The signature decides before the length: an archive of only its end record is not a
  // ZIP archive the lister can read, whatever its length.
  if (b.size() >= 4 && b.compare(0, 4, "PK\x01\x02") == 0) return HeaderOutcome::End;
  if (b.size() >= 4 && b.compare(0, 4, "PK\x03\x04") != 0) return Fail(result, ArchiveFormatError);
  if (b.size() < 30) return Fail(result, ArchiveHeaderError);
  const uint16_t flags = Word(b, 6);
  const int method = Word(b, 8);
  member.method = method + 1;
  member.time = Word(b, 10);
  member.date = Word(b, 12);
  member.crc = Word(b, 14);
  member.compressedSize = Long(b, 18);
  member.size = Long(b, 22);
  const uint16_t nameLength = Word(b, 26);
  const uint16_t extraLength = Word(b, 28);
  std::string name;
  if (int error = archive.Read(cursor.position + 30, nameLength, name)) return Fail(result, error);
  if (name.size() < nameLength) return Fail(result, ArchiveHeaderError);
  member.name = MemberName(name);
  uint64_t descriptor = 0;
  if (flags & 8) {
    // The sizes follow the data: the central directory has them, and the descriptor after
    // the data (with or without its signature) is passed over too.
    CentralDirectorySizes(archive, cursor.position, member);
    std::string signature;
    // Where the descriptor begins. This needs the compressed size looked up just before and
    // position still at the header, so both steps come before the cursor moves.
    const uint64_t dataEnd = cursor.position + 30 + nameLength + extraLength + member.compressedSize;
    if (int error = archive.Read(dataEnd, 4, signature)) return Fail(result, error);
    descriptor = signature == "PK\x07\x08" ? 16 : 12;
  }
  // position stops after the name and skip takes the rest: with an 8-byte name, no extra field,
  // 100 bytes of data and a 16-byte descriptor, position goes 38 on and skip is 116.
  cursor.position += 30 + nameLength;
  cursor.skip = extraLength + static_cast<uint64_t>(member.compressedSize) + descriptor;
  return HeaderOutcome::Member;
}

HeaderOutcome ReadLzhHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                            ArchiveMember& member, int& result) {
  const uint64_t size = archive.Size();
  // Fewer than 22 bytes cannot hold a header, so such a rest, a closing zero byte for example,
  // ends the listing without an error.
  if (cursor.position >= size || size - cursor.position < 22) return HeaderOutcome::End;
  std::string b;
  if (int error = archive.Read(cursor.position, 22, b)) return Fail(result, error);
  if (b.size() < 22) return Fail(result, ArchiveHeaderError);
  if (b[2] != '-' || b[6] != '-') return Fail(result, ArchiveFormatError);
  member.method = 0;
  member.methodText = ShownName(b.substr(2, 5));  // from the archive too
  member.compressedSize = Long(b, 7);
  member.size = Long(b, 11);
  const int level = static_cast<uint8_t>(b[20]);
  if (level > 2) return Fail(result, ArchiveFormatError);

  uint64_t headerLength = 0;  // from the header's start to the data
  uint64_t extended = 0;      // where the extended headers begin, 0 for none
  uint16_t nextSize = 0;
  std::string name;
  // Levels 0 and 1 give the header's length in one byte, which the fields already read can
  // overrule: a level 0 name of 8 characters needs 22 + 8 + 2 = 32 bytes, so a size byte of 10
  // still gives 32 and the data cannot start inside those fields.
  if (level < 2) {
    member.time = Word(b, 15);
    member.date = Word(b, 17);
    const std::size_t nameLength = static_cast<uint8_t>(b[21]);
    std::string rest;
    const std::size_t tail = level == 0 ? 2 : 5;  // CRC; level 1: CRC, system, next size
    if (int error = archive.Read(cursor.position + 22, nameLength + tail, rest))
      return Fail(result, error);
    if (rest.size() < nameLength + tail) return Fail(result, ArchiveHeaderError);
    name = rest.substr(0, nameLength);
    member.crc = Word(rest, nameLength);
    // The header-size byte counts what follows its first two bytes, an extension area
    // after the CRC included.
    headerLength = std::max<uint64_t>(static_cast<uint8_t>(b[0]) + 2u, 22 + nameLength + tail);
    if (level == 1) {
      nextSize = Word(rest, nameLength + 3);
      extended = cursor.position + headerLength;
    }
  } else {
    headerLength = Word(b, 0);
    DosStamp(Long(b, 15), member);
    std::string rest;
    if (int error = archive.Read(cursor.position + 22, 4, rest)) return Fail(result, error);
    if (rest.size() < 4) return Fail(result, ArchiveHeaderError);
    // Appended so that offsets still count from the header's start: the CRC at 21, the next size
    // at 24 and the first extended header at 26.
    b += rest;
    member.crc = Word(b, 21);
    nextSize = Word(b, 24);
    extended = cursor.position + 26;
  }

  // Extended headers: a type byte, its data, and the size of the next one.
  uint64_t extendedBytes = 0;
  for (int count = 0; extended != 0 && nextSize != 0; ++count) {
    // A size counts the type byte, the data and the two bytes of the next size, so 3 is the
    // smallest. The cap stops a long chain of tiny headers.
    if (count == MaxLzhExtendedHeaders || nextSize < 3) return Fail(result, ArchiveHeaderError);
    std::string e;
    if (int error = archive.Read(extended, nextSize, e)) return Fail(result, error);
    if (e.size() < nextSize) return Fail(result, ArchiveHeaderError);
    // This name replaces the one from the fixed part; a size of 11 holds 8 name characters.
    if (e[0] == '\x01') name = e.substr(1, nextSize - 3);
    extended += nextSize;
    extendedBytes += nextSize;
    nextSize = Word(e, nextSize - 2);
  }
  if (level == 1) {
    // The level 1 size field counts the extended headers with the data.
    if (extendedBytes > member.compressedSize) return Fail(result, ArchiveHeaderError);
    // Moves those bytes from the data to the header: 1000 with 40 of extended headers becomes 960
    // and the header grows by 40, so the next member is found at the same place.
    member.compressedSize -= static_cast<uint32_t>(extendedBytes);
    headerLength += extendedBytes;
  } else if (level == 2 && extended > cursor.position + headerLength) {
    // The level 2 length must cover the 26 fixed bytes and the extended headers. A length of 0
    // with no data would otherwise leave the cursor in place, and ListArchive would read the same
    // header for ever.
    return Fail(result, ArchiveHeaderError);
  }
  member.name = MemberName(name);
  cursor.position += headerLength;
  cursor.skip = member.compressedSize;
  return HeaderOutcome::Member;
}

HeaderOutcome ReadNextMemberHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                                   ArchiveMember& member, int& result) {
  // Cleared so that nothing of the member before remains, as the formats fill different fields;
  // methodText is set by the LZH reader alone.
  member = ArchiveMember{};
  switch (cursor.format) {
    case ArchiveFormat::Arc: return ReadArcHeader(archive, cursor, member, result);
    case ArchiveFormat::Zip: return ReadZipHeader(archive, cursor, member, result);
    case ArchiveFormat::Lzh: return ReadLzhHeader(archive, cursor, member, result);
    case ArchiveFormat::None: break;
  }
  return Fail(result, ArchiveInvalidType);
}

void SkipArchiveData(ArchiveCursor& cursor) {
  cursor.position += cursor.skip;
  cursor.skip = 0;
}

std::string FormatMemberLine(const ArchiveMember& member, ArchiveFormat format) {
  std::string method;
  if (format == ArchiveFormat::Lzh) {
    method = member.methodText + "   ";
  } else if (format == ArchiveFormat::Zip) {
    method = member.method >= 1 && member.method <= 9 ? ZipMethodNames[member.method - 1]
                                                      : " Unknown";
  } else {
    method = member.method >= 1 && member.method <= 11 ? ArcMethodNames[member.method] : "";
  }
  return Left(member.name, NameWidth) + "  " + Right(std::to_string(member.size), 8) + "  " +
         Left(method, 8) + "  " + SavingFactor(member.size, member.compressedSize, true) + "  " +
         Right(std::to_string(member.compressedSize), 8) + "  " + DateText(member.date) + "  " +
         TimeText(member.time) + "   " + HexWord(member.crc);
}

std::string FormatArchiveTotals(uint64_t count, uint64_t sizes, uint64_t compressedSizes) {
  // "*Total" and the count take 14 columns, the name column and its gap, so the sum stands under
  // Length; the 12 blanks span the Stowage column with its gaps.
  return std::string("------------  --------            ----  --------") + LineEnd + "*Total" +
         Left(Right(std::to_string(count), 5), 8) + Right(std::to_string(sizes), 8) +
         std::string(12, ' ') + SavingFactor(sizes, compressedSizes, false) + "  " +
         Right(std::to_string(compressedSizes), 8) + LineEnd;
}

int ListArchive(ArchiveSource& archive, std::string_view namePart,
                const std::function<int(std::string_view)>& write) {
  int result = 0;
  // Writes the message after whatever is listed so far and returns the code it was given, even if
  // that last write fails.
  const auto finish = [&](int code) {
    if (code != 0) write(ArchiveListerMessage(code) + LineEnd);
    return code;
  };
  if (int error = write(ShownName(namePart) + LineEnd + LineEnd + ColumnHeader + LineEnd +
                        ColumnRuler + LineEnd))
    return finish(error);
  ArchiveCursor cursor;
  cursor.format = ArchiveFormatOf(namePart);
  uint64_t count = 0;
  uint64_t sizes = 0;
  uint64_t compressedSizes = 0;
  ArchiveMember member;
  for (;;) {
    const HeaderOutcome outcome = ReadNextMemberHeader(archive, cursor, member, result);
    if (outcome == HeaderOutcome::Error) return finish(result);
    if (outcome == HeaderOutcome::End) break;
    if (int error = write(FormatMemberLine(member, cursor.format) + LineEnd)) return finish(error);
    ++count;
    sizes += member.size;
    compressedSizes += member.compressedSize;
    SkipArchiveData(cursor);
  }
  // An archive with no members gets the headings but no totals, and counts as success.
  if (count > 0) {
    if (int error = write(FormatArchiveTotals(count, sizes, compressedSizes)))
      return finish(error);
  }
  return 0;
}

namespace {

// The operating system's file error code for a failed host call.
int ListerCodeFromErrno(int err, bool creating) {
  switch (err) {
    // With O_CREAT a missing file is no error, so ENOENT then points to a missing directory.
    case ENOENT: return creating ? ArchivePathNotFound : ArchiveNotFound;
    case ENOTDIR: return ArchivePathNotFound;
    case EMFILE:
    case ENFILE: return ArchiveNoHandle;
    case ENOSPC:
    case EDQUOT: return ArchiveWriteError;
    case EIO: return creating ? ArchiveWriteError : ArchiveReadError;
    default: return ArchiveAccessDenied;
  }
}

int ListerCodeFromDosError(int error) {
  switch (error) {
    case ErrFileNotFound: return ArchiveNotFound;
    case ErrPathNotFound:
    case ErrBadFileName: return ArchivePathNotFound;
    default: return ArchiveAccessDenied;
  }
}

class FileArchive : public ArchiveSource {
 public:
  // The descriptor is only borrowed: it must stay open as long as this object reads, and its owner
  // closes it. The size is the one given at construction.
  FileArchive(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  int Read(uint64_t position, std::size_t count, std::string& bytes) override {
    bytes.clear();
    if (position >= size_) return 0;
    bytes.resize(count);
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = pread(fd_, bytes.data() + got, count - got,
                              static_cast<off_t>(position + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ArchiveReadError;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
  }

 private:
  int fd_;
  uint64_t size_;
};

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

int ListArchiveContents(const DosNames& names, std::string_view listFileName,
                        std::string_view archiveName,
                        const std::function<void(std::string_view)>& localScreen) {
  std::string archive(archiveName);
  for (char& c : archive) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  Descriptor list;
  // Without a list file name the whole listing goes to the local screen, since write then takes
  // its failed branch from the start.
  bool listFailed = listFileName.empty();
  if (!listFileName.empty()) {
    const ResolvedName where = names.Resolve(listFileName, DosNames::Purpose::Create);
    int code = 0;
    if (!where.ok()) {
      code = ListerCodeFromDosError(where.error);
    } else if (where.isDevice()) {
      code = ArchiveAccessDenied;  // a listing is a file, never a device
    } else {
      // Created and emptied before the archive is looked at, so that a message about the archive
      // has a file to go to.
      list.fd = open(where.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (list.fd < 0) code = ListerCodeFromErrno(errno, true);
    }
    if (code != 0) {
      localScreen(ArchiveListerMessage(code) + LineEnd);
      return code;
    }
  }
  // Once the list file refuses a write, that text and the rest go to the local screen.
  const auto write = [&](std::string_view text) -> int {
    if (listFailed) {
      localScreen(text);
      return 0;
    }
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(list.fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int code = n < 0 ? ListerCodeFromErrno(errno, true) : ArchiveWriteError;
        listFailed = true;
        // Only the part not yet written is shown, so no text appears twice. The code goes back to
        // ListArchive, which stops, and its message then reaches the screen as well.
        localScreen(text.substr(done));
        return code;
      }
      done += static_cast<std::size_t>(n);
    }
    return 0;
  };
  const auto fail = [&](int code) {
    write(ArchiveListerMessage(code) + LineEnd);
    return code;
  };

  if (archive.empty()) return fail(ArchiveNotFound);
  // The name starts after the last backslash, failing that the last slash, failing that the last
  // colon: C:\A\X.ZIP and C:X.ZIP both give X.ZIP.
  std::size_t cut = archive.rfind('\\');
  if (cut == std::string::npos) cut = archive.rfind('/');
  if (cut == std::string::npos) cut = archive.rfind(':');
  const std::string namePart = cut == std::string::npos ? archive : archive.substr(cut + 1);
  if (ArchiveFormatOf(namePart) == ArchiveFormat::None) return fail(ArchiveInvalidType);

  const ResolvedName where = names.Resolve(archive);
  if (!where.ok()) return fail(ListerCodeFromDosError(where.error));
  if (where.isDevice()) return fail(ArchiveAccessDenied);
  Descriptor in;
  in.fd = open(where.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return fail(ListerCodeFromErrno(errno, false));
  // Asked of the open descriptor, so type and size belong to the very file that is read, even if
  // the name is given to another.
  struct stat status {};
  if (fstat(in.fd, &status) != 0) return fail(ListerCodeFromErrno(errno, false));
  if (!S_ISREG(status.st_mode)) return fail(ArchiveAccessDenied);
  FileArchive source(in.fd, static_cast<uint64_t>(status.st_size));
  return ListArchive(source, namePart, write);
}

// The return code is not used, as a failure has already been written as text to the list file or
// the local screen.
void RunArchiveLister(Node& node) {
  node.files->Close(2);
  ListArchiveContents(*node.platform.names, node.cycle.core.ArchiveListFile,
                      node.cycle.terminal.WorkFileName,
                      [&node](std::string_view text) { WriteLocalText(node, text); });
}

}  // namespace morv
