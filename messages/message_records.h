// Records of a message file: the checkpoint (record 1), message headers and text records.
// Pure codecs over 128-byte records; the file operations are in message_file.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record.h"

namespace morv {

constexpr int kMessageRecordLength = 128;
constexpr uint8_t kActiveMark = 225;
constexpr uint8_t kKilledMark = 226;
constexpr uint8_t kLineEndMark = 227;

// Numbers kept as decimal text in the checkpoint and the headers. Written as the number's
// text with its leading blank, left-aligned, replacing only as many columns as the text has
// (the rest of the field keeps what it held). Read as BASIC VAL reads them (blanks ignored,
// stopping at the first other character) and taken to the nearest whole number.
void PutNumberText(Record& record, int column, int width, std::string_view text);
int32_t StoredNumber(const Record& record, int column, int width);
// The same reading, but nothing when the text does not begin with a number (after blanks):
// for the steps that must tell "0" from "XX".
std::optional<int32_t> ParseStoredNumber(std::string_view text);

// Record 1 of every message file. Only these columns belong to the node program; all
// others stay as the operator's configuration program wrote them.
struct Checkpoint {
  int32_t HighestMessageNumber = 0;   // 1-8
  int16_t ConferenceMinSecurity = 0;  // 9-10, 2-byte integer
  Single CallerCounter = 0;            // 11-20, single-precision text
  bool NoPrivacyU = false;            // 21 "/"
  bool NoPrivacyR = false;            // 22 "/"
  bool NoPrivacyP = false;            // 23 "/"
  int32_t NextUserRecord = 0;         // 57-61
  int32_t FirstHeaderRecord = 0;      // 68-74
  int32_t NextFreeRecord = 0;         // 75-81
  int32_t LastMessageRecord = 0;      // 82-88
  int32_t MaxActiveMessages = 0;      // 89-95
  int NodeCount = 0;                  // 127-128 (main file only)
};

Checkpoint DecodeCheckpoint(const Record& record);
// Writes the six values the save keeps up to date (highest number, caller counter, next user
// record, first header, next free, last message record) into `record` as it stands.
void EncodeCheckpoint(const Checkpoint& values, Record& record);

// The privacy answers offered at saving: "U", "R", "P" unless the checkpoint strikes them out,
// then "EH"; a caller at the kill-any level gets every letter; "EH" alone becomes "UEH".
std::string PrivacyLettersFor(const Checkpoint& checkpoint, int callerSecurity,
                              int killAnySecurity);

// One header record of a message. A message has as many identical headers as receivers;
// they differ only in the receiver field.
struct MessageHeader {
  bool ReceiverOnly = false;        // 1: "*"
  int32_t Number = 0;               // 2-5 (1-5 as the number's text)
  std::string Sender;               // 6-36
  std::string Receiver;             // 37-58
  std::string TimeText;             // 59-66 "hh:mm:ss"
  uint8_t HeaderCount = 1;          // 67, a byte
  std::string DateText;             // 68-75 "mm-dd-yy"
  std::string Subject;              // 76-100
  std::string Password;             // 101-115
  uint8_t Status = kActiveMark;     // 116
  int32_t RecordCount = 1;          // 117-120, headers included
  std::optional<int16_t> Security;  // 121-122; two blanks = the minimum logon security
  std::optional<std::array<uint8_t, 6>> Received;  // 123-128; none: six blanks
};

// The header as the save writes it: 122 columns in one piece, the received stamp blank
// unless one is given.
Record EncodeHeader(const MessageHeader& header);
// Fields as stored, blank padding removed from the texts.
MessageHeader DecodeHeader(const Record& record);

// Field readers on a raw header record.
bool IsHeaderRecord(const Record& record);  // columns 70 and 73 "-", column 116 225 or 226
int32_t HeaderNumber(const Record& record);     // columns 2-5
int HeaderCountByte(const Record& record);   // column 67
int32_t HeaderRecordCount(const Record& record);  // columns 117-120
std::string HeaderPasswordField(const Record& record);  // columns 101-115, trimmed
std::string HeaderReceiver(const Record& record);  // columns 37-58, trimmed
int16_t HeaderSecurity(const Record& record, int16_t minLogonSecurity);
// Received stamp: month, day, year modulo 100, hour, minute, second as bytes.
void SetReceivedStamp(Record& record, const std::array<uint8_t, 6>& stamp);
bool IsReceived(const Record& record);  // not six blanks and not six zero bytes

// Compares a name with the sender (column 6, width 30) or receiver field (column 7 or more:
// column 37, width 22). The name plus two blanks, cut to the width, must equal the field
// with its first "@" and the five characters after it blanked; so "JOE BLOW@NET" and
// "JOE BLOW @NET" match "JOE BLOW", but "JOE BLOWER" does not. When the name fails and an
// alternative is given, the alternative is tried the same way.
bool MatchHeaderName(const Record& record, std::string_view name, std::string_view alternative,
                     int column);

// Text records: every line followed by the byte 227, run together and cut into 128-byte
// records, the last padded with blanks.
std::vector<Record> EncodeMessageText(const std::vector<std::string>& lines);
int32_t TextRecordCount(const std::vector<std::string>& lines);
std::vector<std::string> DecodeMessageText(const std::vector<Record>& records);

}  // namespace morv
