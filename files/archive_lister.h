// The built-in archive lister: reads the member headers of an ARC, PAK, ZIP or LZH archive
// (never the compressed data) and writes one fixed-width line per member, the totals, and a
// message when the archive cannot be read to its end.
//
// The formats are converted into one member record. Member names come from whoever made the
// archive: they reach the listing without control characters, so no escape sequence does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morv {

struct Node;
class DosNames;

// Result codes: the operating system's file error codes, and the lister's own 11, 12, 13.
enum ArchiveListerResult : int {
  ListingComplete = 0,
  ArchiveNotFound = 2,
  ArchivePathNotFound = 3,
  ArchiveNoHandle = 4,
  ArchiveAccessDenied = 5,
  ArchiveHeaderError = 11,
  ArchiveInvalidType = 12,
  ArchiveFormatError = 13,
  ArchiveWriteError = 29,
  ArchiveReadError = 30,
};

// The message written for a result code ("" for 0, "Unknown error" for a code without one).
std::string ArchiveListerMessage(int code);

enum class ArchiveFormat { None, Arc, Zip, Lzh };  // ARC and PAK are read alike

// The format the name part's extension names: a "." within its first 12 characters, then
// ZIP, ARC, PAK or LZH (upper case). None otherwise.
ArchiveFormat ArchiveFormatOf(std::string_view namePart);

// One member, in the layout of an ARC member header.
struct ArchiveMember {
  int method = 0;          // ARC/PAK method 1-11, or ZIP method + 1
  std::string methodText;  // LZH: the 5-character method text
  std::string name;        // at most 12 characters, no control characters
  uint32_t compressedSize = 0;
  uint16_t date = 0;  // DOS date and time
  uint16_t time = 0;
  uint16_t crc = 0;   // CRC-16, or the low 16 bits of a ZIP member's CRC-32
  uint32_t size = 0;  // uncompressed
};

// The archive being read, by position; a file or, for tests and fuzzing, bytes in memory.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `count` bytes at `position` (fewer at the end): 0, or an error code of the table.
  virtual int Read(uint64_t position, std::size_t count, std::string& bytes) = 0;
};

class MemoryArchive : public ArchiveSource {
 public:
  explicit MemoryArchive(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  int Read(uint64_t position, std::size_t count, std::string& bytes) override;

 private:
  std::string bytes_;
};

// Where the lister stands in the archive.
struct ArchiveCursor {
  ArchiveFormat format = ArchiveFormat::None;
  uint64_t position = 0;  // the next header; after a header, where its data begins
  uint64_t skip = 0;      // what SkipArchiveData passes over to reach the next header
};

// What reading a header found.
enum class HeaderOutcome { Member, End, Error };

// Fills the member from the header at the cursor, in the cursor's format; on Error `result`
// holds the code. The cursor then stands where the member's data begins.
HeaderOutcome ReadNextMemberHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                                   ArchiveMember& member, int& result);
HeaderOutcome ReadZipHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                            ArchiveMember& member, int& result);
HeaderOutcome ReadLzhHeader(ArchiveSource& archive, ArchiveCursor& cursor,
                            ArchiveMember& member, int& result);
// Moves the cursor past the member's data to the next header.
void SkipArchiveData(ArchiveCursor& cursor);

// The member's line (without its line end) and the totals' two lines (with theirs).
std::string FormatMemberLine(const ArchiveMember& member, ArchiveFormat format);
std::string FormatArchiveTotals(uint64_t count, uint64_t sizes, uint64_t compressedSizes);

// The listing of an archive whose name part (upper case) is `namePart`: every piece of text
// goes to `write`, which returns 0 or a write error code; the first error ends the listing.
int ListArchive(ArchiveSource& archive, std::string_view namePart,
                const std::function<int(std::string_view)>& write);

// Lists the archive (a DOS name) into the list file (a DOS name, created or replaced), or to
// the local screen without a list file name. Returns the result code; its message is already
// in the listing. What cannot go to the list file goes to the local screen.
int ListArchiveContents(const DosNames& names, std::string_view listFileName,
                        std::string_view archiveName,
                        const std::function<void(std::string_view)>& localScreen);

// Closes file 2 and lists WorkFileName into ArchiveListFile.
void RunArchiveLister(Node& node);

}  // namespace morv
