// Any 128 bytes as a caller record: every accessor reads it, and writing back what was read
// keeps the bytes, field by field and for the whole record. The one exception is a real
// whose exponent byte is 0 to 2: that is a zero, or a value below single precision's normal
// range, and is written back in its standard form. The option bytes, the colour byte and a
// typed date keep their rules whatever they hold.
#include <string>

#include "callers/user_record.h"
#include "tests/support/fuzz_support.h"

using morv::UserRecord;
namespace col = morv::user_columns;

namespace {

bool TinyMbf(const std::string& bytes, int column) {
  return static_cast<uint8_t>(bytes[static_cast<std::size_t>(column - 1 + 3)]) <= 2;
}

// Sets every field to the value its reader gives.
void WriteBack(const UserRecord& from, UserRecord& to) {
  to.SetUserRecName(from.UserRecName());
  to.SetUserRecPassword(from.UserRecPassword());
  to.SetUserRecSecurity(from.UserRecSecurity());
  to.SetOptions(from.Options());
  to.SetUserRecCity(from.UserRecCity());
  to.SetUserRecDrops(from.UserRecDrops());
  to.SetUserRecBankedMinutes(from.UserRecBankedMinutes());
  to.SetUserRecTodayDownloads(from.UserRecTodayDownloads());
  to.SetUserRecTodayBytes(from.UserRecTodayBytes());
  to.SetUserRecDownloadBytes(from.UserRecDownloadBytes());
  to.SetUserRecUploadBytes(from.UserRecUploadBytes());
  to.SetUserRecLastOn(from.UserRecLastOn());
  to.SetUserRecLastCallDate(from.UserRecLastCallDate());
  to.SetUserRecDownloads(from.UserRecDownloads());
  to.SetUserRecUploads(from.UserRecUploads());
  to.SetUserRecTimeUsed(from.UserRecTimeUsed());
}

}  // namespace

// Input: the record (128 bytes, blank-padded), then a typed date.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  std::string bytes(input.Take(morv::UserRecordLength));
  bytes.resize(morv::UserRecordLength, ' ');
  const UserRecord record(bytes);
  FUZZ_CHECK(record.bytes() == bytes);
  FUZZ_CHECK(record.IsFreeSlot() == (bytes[0] == '\0'));

  // Onto a record of other bytes: every byte the readers cover comes back.
  std::string inverted = bytes;
  for (char& c : inverted) c = static_cast<char>(~c);
  UserRecord copy(inverted);
  WriteBack(record, copy);
  UserRecord same(bytes);
  WriteBack(record, same);
  for (int column = 1; column <= morv::UserRecordLength; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - 1);
    bool real = false;
    for (int start : {col::TodayDownloads, col::TodayBytes, col::DownloadBytes, col::UploadBytes}) {
      if (column >= start && column < start + 4 && TinyMbf(bytes, start)) real = true;
    }
    if (real) continue;
    FUZZ_CHECK(same.bytes()[i] == bytes[i]);
    if (column != col::Filler) FUZZ_CHECK(copy.bytes()[i] == bytes[i]);
  }

  // The option bytes: packing what was unpacked gives them back.
  const std::string options = bytes.substr(col::Options - 1, col::OptionsWidth);
  FUZZ_CHECK(morv::PackUserOptions(morv::UnpackUserOptions(options)) == options);
  const morv::UserOptions o = record.Options();
  FUZZ_CHECK(morv::MarginFromOption(o.RightMargin) <= 72);
  const char echo = morv::EchoFromOption(o.EchoLetter);
  FUZZ_CHECK(echo == 'I' || echo == 'C' || echo == 'M');
  FUZZ_CHECK(morv::ProtocolFromOption(o.DefaultProtocol) != ' ');

  // The colour byte: a decoded choice is a colour 31-37 (or the byte's own wider value) with a
  // graphics mode 0-2, and a choice the encoder takes decodes to itself.
  const morv::ColorChoice colour = morv::DecodeColorByte(o.ColorByte);
  FUZZ_CHECK(colour.GraphicsMode >= 0 && colour.GraphicsMode <= 2);
  const uint8_t encoded = morv::EncodeColorByte(colour);
  if (encoded != '0' || o.ColorByte == '0') {
    FUZZ_CHECK(morv::DecodeColorByte(encoded) == colour);
  }

  // A typed date: a real date from 1980 to 2107 whose text reads back as the same date.
  const std::string_view typed = input.Take(32);
  if (const auto word = morv::ParseDateText(typed)) {
    const morv::DosDate date = morv::DecodeDosDate(*word);
    FUZZ_CHECK(date.year >= 1980 && date.year <= 2107);
    FUZZ_CHECK(date.month >= 1 && date.month <= 12);
    FUZZ_CHECK(date.day >= 1 && date.day <= 31);
    const std::string text = morv::DateWordText(*word);
    FUZZ_CHECK(text.size() == 8);
    if (date.year < 2080) FUZZ_CHECK(morv::ParseDateText(text) == word);
  }
  return 0;
}
