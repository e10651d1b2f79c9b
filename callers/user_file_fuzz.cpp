// The hashed look-up over up to 64 records of any bytes, with any key fields: it ends
// within one probe per record, reads only records of the file, and what it reports holds
// for the records it read.
#include <string>
#include <vector>

#include "callers/user_hash.h"
#include "tests/support/fuzz_support.h"

using morv::Record;

namespace {

class FuzzUserFile : public morv::UserRecordReader {
 public:
  std::vector<Record> records;  // may be fewer than the size searched: the rest fail
  std::vector<int> failing;     // record numbers that report a read error
  int reads = 0;

  int ReadUserRecord(int number, Record& record) override {
    ++reads;
    FUZZ_CHECK(number >= 0 && number <= 64);
    if (number < 1 || number > static_cast<int>(records.size())) return 63;
    for (int bad : failing) {
      if (bad == number) return 57;
    }
    record = records[static_cast<std::size_t>(number - 1)];
    return 0;
  }
};

std::string Padded(std::string_view text, int width) {
  std::string out(text.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0));
  out.resize(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
  return out;
}

}  // namespace

// Input: size, record count, key field start and length, second key start and length, a
// failing record, key, zero byte, second key, zero byte, then the records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const int16_t fileSize = static_cast<int16_t>(input.Byte() % 65);
  const int count = input.Byte() % 65;
  morv::UserKeyFields fields;
  fields.keyStart = static_cast<int8_t>(input.Byte());
  fields.keyLength = static_cast<int8_t>(input.Byte());
  fields.secondStart = static_cast<int8_t>(input.Byte());
  fields.secondLength = static_cast<int8_t>(input.Byte());
  FuzzUserFile file;
  if (const int bad = input.Byte() % 65) file.failing.push_back(bad);
  const std::string key(input.Part());
  const std::string second(input.Part());
  for (int i = 0; i < count; ++i) {
    std::string bytes(input.Take(128));
    bytes.resize(128, ' ');
    file.records.emplace_back(bytes);
  }

  Record buffer;
  const morv::FindUserResult result = morv::FindUser(file, buffer, key, second, fields, fileSize);
  FUZZ_CHECK(result.probes == file.reads);
  FUZZ_CHECK(result.probes <= (fileSize > 0 ? fileSize : 0));
  FUZZ_CHECK(result.record >= 0 && result.record <= fileSize);
  FUZZ_CHECK(result.reusable >= 0 && result.reusable <= fileSize);
  if (!result.searched) FUZZ_CHECK(result.probes == 0 && !result.found);
  if (result.found) {
    FUZZ_CHECK(result.record >= 1 && result.record <= static_cast<int>(file.records.size()));
    const Record& found = file.records[static_cast<std::size_t>(result.record - 1)];
    FUZZ_CHECK(found.Text(fields.keyStart, fields.keyLength) == Padded(key, fields.keyLength));
    FUZZ_CHECK(buffer.bytes() == found.bytes());
  }
  return 0;
}
