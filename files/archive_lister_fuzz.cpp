// Any bytes as an archive of each format: the listing ends, its result is one of the codes a
// header or the data can give, no byte of the archive brings a control character into it,
// and a complete listing has one line per member with totals that add its members up.
#include <string>

#include "files/archive_lister.h"
#include "tests/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  static const char* const names[] = {"X.ARC", "X.PAK", "X.ZIP", "X.LZH"};
  const char* name = names[input.Byte() % 4];
  morv::MemoryArchive archive{std::string(input.Rest())};
  std::string text;
  const int result = morv::ListArchive(archive, name, [&text](std::string_view piece) {
    text += piece;
    return 0;
  });
  FUZZ_CHECK(result == 0 || result == morv::ArchiveHeaderError ||
             result == morv::ArchiveFormatError);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r') FUZZ_CHECK(at + 1 < text.size() && text[at + 1] == '\n');
    if (byte == '\n') FUZZ_CHECK(at > 0 && text[at - 1] == '\r');
    FUZZ_CHECK(byte >= 0x20 ? byte != 0x7F : byte == '\r' || byte == '\n');
  }
  // Lines: the name, a blank line, the two header lines, then the members.
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  FUZZ_CHECK(lines >= 4);
  // A member may be named "*Total": the totals are the line after the separator.
  const std::string separator = "------------  --------            ----  --------\r\n";
  std::size_t totals = text.find("\r\n" + separator + "*Total");
  if (totals != std::string::npos) totals += 2 + separator.size();
  if (result != 0) {
    FUZZ_CHECK(totals == std::string::npos);
    FUZZ_CHECK(text.size() > 2 && text.rfind(morv::ArchiveListerMessage(result) + "\r\n") ==
                                      text.size() - morv::ArchiveListerMessage(result).size() - 2);
  } else if (totals != std::string::npos) {
    // "*Total" + the count: one line per member between the header and the separator.
    const std::size_t members = lines - 4 - 2;
    FUZZ_CHECK(std::stoul(text.substr(totals + 6, text.find(' ', totals + 11) - totals - 6)) ==
               members);
  } else {
    FUZZ_CHECK(lines == 4);
  }
  return 0;
}
