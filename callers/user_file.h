// The user file of the node: opening it as file 5, the caller's look-up and new-caller
// slot, the fresh record, and the caller's preferences packed into and unpacked from the
// record buffer (`UserRecordBuffer`).
//
// The user file holds every caller's password (upper case, in the clear: the record format
// is shared with existing files and every node), so a user file this node creates is
// readable by its owner only, and nothing here writes a password anywhere but the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "callers/user_hash.h"
#include "callers/user_record.h"

namespace morv {

struct Node;

constexpr int UserFileNumber = 5;

// Closes file 5 and opens the active user file (`CurrentUserFileName`, the main one when
// that is empty) as file 5 with 128-byte records; a missing file is created with mode
// 0600. `UserFileRecords` := the whole records in it (at most 32767). Error 75 while the
// shared form is in use is waited for (30 seconds, at most 10 times), unless the file is a
// directory or the host refuses it (no permission, a read-only file system).
int16_t OpenUserFile(Node& node);
// The active user file: `CurrentUserFileName`, the main one when that is empty.
std::string ActiveUserFileName(const Node& node);
// Writes a user file of `records` blank records, as the operator's configuration program
// leaves a new board's user file, readable by its owner only. 0 or the error number.
int CreateBlankUserFile(const std::string& hostPath, int records);

// Reads record `number` of file 5 into `UserRecordBuffer`; 0 or the error number.
int ReadUserRecord(Node& node, int number);
// Writes `UserRecordBuffer` as record `number` of file 5; only records 1-32767 are
// written (63 otherwise).
int WriteUserRecord(Node& node, int number);

// Opens the user file and searches it for the key and the second key with the configured
// key fields. Found: `CallerRecordNumber` := the record, which is in `UserRecordBuffer`.
// Not found: `CallerRecordNumber` := the slot for a new caller (0: none), with
// `NewUserSlotReused` and `NewUserSlotKey` for the reservation. A blank key changes nothing.
FindUserResult FindUserInFile(Node& node, std::string_view key, std::string_view secondKey);

enum class SlotClaim {
  Reserved,  // the slot is this caller's: "NEWUSER" and the second key are written
  Taken,     // another node wrote the slot since the look-up
  Failed,    // the slot could not be read or written (ErrorCode holds the error)
};
// With the user block of `CallerRecordNumber` locked: reads the slot again and, when its
// key field is still what the look-up saw, reserves it ("NEWUSER" in the key field, the
// second key in its field) and writes it. The record then stays in `UserRecordBuffer`.
SlotClaim ReserveNewCallerSlot(Node& node, std::string_view secondKey);

enum class NewCallerSlot {
  Reserved,     // the slot is reserved; the user block lock of CallerRecordNumber is held
  FoundCaller,  // another node registered this caller meanwhile: CallerRecordNumber is the
                // caller's record (in the buffer), the user-file lock is held
  NoRoom,       // no slot left (CallerRecordNumber 0), the user-file lock is held
  NotHad,       // a lock could not be had (ModeWord -1)
  Failed,       // the slot could not be read or written (ErrorCode holds the error)
};
// The registration's claim on the slot the look-up gave, called with the user-file lock
// held (NodeLock 5) and `CallerRecordNumber` the slot: takes the slot's user block lock
// (6), releases the user-file lock (7) and reserves the slot. When another node took the
// slot since the look-up, the block is let go (8) and the look-up made again under the
// user-file lock (5), so two registrations never share a record. `NewUserSlotReused` tells
// the slot finally reserved: the checkpoint's next user record grows only for a blank one.
NewCallerSlot ClaimNewCallerSlot(Node& node, std::string_view key, std::string_view secondKey);

enum class RecordWrite {
  Written,
  NotOurs,  // the slot no longer holds the caller the look-up found: nothing written
  Failed,   // the record could not be read or written (ErrorCode holds the error)
  NotHad,   // the user block lock could not be had (ModeWord -1)
};
// The logon's write of a known caller's record, read as `asRead` at the look-up and changed
// by the logon since in `UserRecordBuffer`. Under the user block lock the slot is read
// again: it must still hold the caller's key field, and what another node changed there
// meanwhile stays wherever the logon left the byte alone. The buffer then holds what was
// written.
RecordWrite WriteKnownCallerRecord(Node& node, const UserRecord& asRead);

enum class CallerLookUp {
  Found,     // CallerRecordNumber is the caller's record, in the buffer
  NotFound,  // CallerRecordNumber is the slot for a new caller (0: none)
  Unusable,  // the user file holds no record or cannot be written (ErrorCode may tell why)
  NotHad,    // a lock could not be had (ModeWord -1); no lock is held
};
// The look-up of the logon and of a conference join: with the message file and the user
// file locked (actions 3 and 5) the checkpoint is read (the room rule needs its next user
// record), the active user file opened and the key fields searched. The locks stay held
// for the caller to release, except on NotHad.
CallerLookUp LookUpCallerLocked(Node& node, std::string_view key, std::string_view secondKey);

// The record of a user file (a DOS name, not necessarily the one in use) whose name field
// holds `name`, read without touching file 5 or the caller's record: its number, 0 when
// there is none, -1 when the file cannot be read. `record` gets it when given.
int16_t FindNameInUserFile(Node& node, const std::string& fileName, std::string_view name,
                           UserRecord* record = nullptr);

// Fills `UserRecordBuffer` as a fresh record for `CallerName` at level `CallerSecurity`.
void InitUserRecord(Node& node);
// Packs the call's preferences into the option bytes of `UserRecordBuffer`.
void StoreCallerPreferences(Node& node);

// Unpacks `UserRecordBuffer` into the call's settings (at logon and after a sysop edit).
void LoadCallerSettings(Node& node);

// Checks a typed "MM-DD-YY" or "MM-DD-YYYY" date; valid: `CheckResult` TRUE and
// `RegistrationDate` (with its parts) set from it; otherwise `CheckResult` FALSE.
void ParseDate(Node& node, std::string_view text);
// `RegistrationDate` from the record's option bytes 11-12, today when they are 0 (the text
// then shows "00-00-00"), with its year, month, day and "MM-DD-YY" text.
void GetRegistrationDate(Node& node);
void SetRegistrationDateToday(Node& node);

}  // namespace morv
