// The user file's hashed look-up: where a key's search starts, how it steps, and what it
// finds. Records placed by earlier nodes, and by the original program, sit where this
// probe sequence put them, so it must not change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record.h"

namespace morv {

struct NodeConfig;

// The records a search reads: the user file, or a table in memory.
class UserRecordReader {
 public:
  virtual ~UserRecordReader() = default;
  // Reads record `number` (from 1) into `record`; returns 0 or the error number
  // (63 bad record number for 0 or a record past the end).
  virtual int ReadUserRecord(int number, Record& record) = 0;
};

struct UserHash {
  int16_t start = 0;  // first record probed, 1..size
  int16_t step = 0;   // 0..size-1
};

// The hash of a key (unpadded) for a table of `size` records. A size below 1 gives 0, 0.
UserHash UserNameHash(std::string_view key, int16_t size);

// Where the key fields sit in the record (configuration positions 185, 186, 188, 189).
struct UserKeyFields {
  int keyStart = 1;
  int keyLength = 31;
  int secondStart = 0;   // 0: no second key
  int secondLength = 0;

  bool HasSecondKey() const { return secondStart >= 1 && secondLength >= 1; }
};
UserKeyFields KeyFieldsOf(const NodeConfig& config);

// Whether a key field marks a slot a new caller may take over: a deleted record (first
// byte 0) or one reserved by a registration ("NEWUSER" followed by two blanks).
bool IsReusableKeyField(std::string_view field, int keyLength);

struct FindUserResult {
  bool searched = false;  // false: the key was empty or blank and nothing was read
  bool found = false;
  int16_t record = 0;     // found: the caller's record; else the slot for a new caller (0: none)
  int16_t reusable = 0;   // first reusable slot met on the way (0: none)
  std::string slotKey;    // not found: the slot's key field as the search read it
  int probes = 0;         // records read (or tried)
};

// Searches `size` records for the key and, when one is configured, the second key. The
// record last read stays in `buffer`.
FindUserResult FindUser(UserRecordReader& file, Record& buffer, std::string_view key,
                        std::string_view secondKey, const UserKeyFields& fields, int16_t size);

// Capacity rule: a new caller may be placed while the checkpoint's next user record is
// below 95% of the records after the first (single-precision product).
bool RoomForNewCaller(int nextUserRecord, int16_t fileRecords);

}  // namespace morv
