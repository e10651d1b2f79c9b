#include "callers/user_hash.h"

#include "core/config.h"

namespace morv {

namespace {

int Code(char c) { return static_cast<unsigned char>(c); }

bool AllBlanks(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The key as it stands in a field of the given width: padded with blanks, cut at the width.
std::string FieldText(std::string_view key, int width) {
  std::string text(key.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0));
  text.resize(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
  return text;
}

}  // namespace

UserHash UserNameHash(std::string_view key, int16_t size) {
  UserHash hash;
  if (size < 1 || key.empty()) return hash;
  const int length = static_cast<int>(key.size());
  // A one-character key has no second character; it steps as if that were byte 0.
  const int second = length >= 2 ? Code(key[1]) : 0;
  const int middle = Code(key[(length + 1) / 2 - 1]);  // position (L + 1) / 2 from 1
  hash.step = static_cast<int16_t>((second * 10 + 7) % size);
  hash.start = static_cast<int16_t>(
      (Code(key.front()) * 100 + middle * 10 + Code(key.back())) % size + 1);
  return hash;
}

UserKeyFields KeyFieldsOf(const NodeConfig& config) {
  return UserKeyFields{config.HashFieldStart, config.HashFieldLength,
                       config.IndividualFieldStart, config.IndividualFieldLength};
}

bool IsReusableKeyField(std::string_view field, int keyLength) {
  if (!field.empty() && field.front() == '\0') return true;
  static constexpr std::string_view reserved = "NEWUSER  ";
  std::string_view prefix = reserved.substr(0, static_cast<std::size_t>(
                                                   keyLength + 2 < 0 ? 0 : keyLength + 2));
  return !prefix.empty() && field.substr(0, prefix.size()) == prefix;
}

FindUserResult FindUser(UserRecordReader& file, Record& buffer, std::string_view key,
                        std::string_view secondKey, const UserKeyFields& fields, int16_t size) {
  FindUserResult result;
  if (AllBlanks(key)) return result;  // empty or all blanks: nothing to look for
  result.searched = true;
  if (size < 1) return result;  // an empty file has no slot either

  const std::string paddedKey = FieldText(key, fields.keyLength);
  const std::string paddedSecond = FieldText(secondKey, fields.secondLength);
  const UserHash hash = UserNameHash(key, size);
  std::string reusableKey;
  // Wider than 16 bits: record + step can pass 32767 in a large file.
  int record = hash.start;
  for (int probe = 0; probe < size; ++probe) {
    ++result.probes;
    if (file.ReadUserRecord(record, buffer) == 0) {
      const std::string field = buffer.Text(fields.keyStart, fields.keyLength);
      if (field == paddedKey) {
        if (!fields.HasSecondKey()) {
          result.found = true;
        } else {
          const std::string second = buffer.Text(fields.secondStart, fields.secondLength);
          result.found = second == paddedSecond || AllBlanks(second);
        }
        if (result.found) {
          result.record = static_cast<int16_t>(record);
          return result;
        }
      }
      if (AllBlanks(field)) {
        // The end of this key's chain: the first reusable slot on the way, else this one.
        if (result.reusable != 0) {
          result.record = result.reusable;
          result.slotKey = reusableKey;
        } else {
          result.record = static_cast<int16_t>(record);
          result.slotKey = field;
        }
        return result;
      }
      if (result.reusable == 0 && IsReusableKeyField(field, fields.keyLength)) {
        result.reusable = static_cast<int16_t>(record);
        reusableKey = field;
      }
    }
    // Record `size` is reachable only as the start; record 0 is never read.
    record += hash.step;
    if (record > size - 1) record -= size;
  }
  result.record = result.reusable;
  result.slotKey = reusableKey;
  return result;
}

bool RoomForNewCaller(int nextUserRecord, int16_t fileRecords) {
  const Single limit = 0.95f * static_cast<Single>(fileRecords - 1);
  return static_cast<Single>(nextUserRecord) < limit;
}

}  // namespace morv
