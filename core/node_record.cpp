/*
 * Reads and changes the fixed-column node record, and carries those changes to and from the
 * message file. The accessors work on a Record held in memory. Reaching the disk takes a read into
 * the shared MessageRecordBuffer, a patch on a copy, and a write of the whole record from that
 * buffer. UpdateNodeRecord wraps this cycle in the message-file lock, while
 * UpdateNodeRecordInOpenFile runs it on the file already open. ClaimNodeNumber separately keeps
 * two processes from running under one node number.
 */
#include "core/node_record.h"

#include <cstdio>
#include <utility>

#include "core/node.h"
#include "core/node_lock.h"
#include "messages/message_file.h"
#include "platform/dos_names.h"
#include "platform/locks.h"

namespace morv {

namespace {

// Removes blanks only; an all-blank field becomes an empty string.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Two decimal digits with a leading zero; values outside 0-99 keep their last two digits.
std::string TwoDigits(int value) {
  if (value < 0) value = -value;
  char text[3];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

int DigitsValue(const Record& record, int column, int width) {
  return static_cast<int>(RoundHalfEven(Val(record.Text(column, width))));
}

}  // namespace

void PutTwoColumnNumber(Record& record, int column, int value) {
  // SetText cuts a longer text at the width: "-12" is kept as "-1", " 123" as " 1".
  record.SetText(column, 2, IntegerText(value));
}

// Only -9 to 9 survive the round trip: 12 is stored as " 1" and reads back as 1.
int16_t TwoColumnNumber(const Record& record, int column) {
  return ToInt16(Val(record.Text(column, 2)));
}

NodeRecord::NodeRecord(Record record) : record_(std::move(record)) {
  // Pads a short record with blanks and cuts a long one, so every column up to 128 exists for the
  // accessors.
  if (record_.size() != kLength) record_.bytes().resize(kLength, ' ');
}

std::string NodeRecord::CallerName() const { return record_.Text(1, 31); }

void NodeRecord::SetCallerName(std::string_view name) { record_.SetText(1, 31, name); }

void NodeRecord::SetSysopSessionName() { record_.SetText(1, 30, "SYSOP"); }

bool NodeRecord::IsSysopSession() const { return record_.Text(1, 7) == "SYSOP  "; }

std::string NodeRecord::ShownName() const { return TrimRight(record_.Text(1, 26)); }

bool NodeRecord::HoldsName(std::string_view name) const {
  std::string key = std::string(name) + "  ";
  // A name of 29 characters keeps one of the two blanks, and one of 30 or more keeps neither, so a
  // long name matches on its first 30 characters.
  if (key.size() > 30) key.resize(30);
  return record_.bytes().find(key) != std::string::npos;
}

int16_t NodeRecord::SpeedCode() const {
  return static_cast<int16_t>(-TwoColumnNumber(record_, 44));
}

void NodeRecord::SetSpeedCode(int speedCode) {
  // The last two characters, not the first: speed codes run to -17, and "17" must survive.
  std::string text = IntegerText(-static_cast<long long>(speedCode));
  // The number text has a sign or a blank before its digits, so it is at least two characters long
  // and the subtraction cannot wrap.
  record_.SetText(44, 2, text.substr(text.size() - 2));
}

NodeClockBytes NodeRecord::MainLogonTime() const {
  return {record_.Byte(65), record_.Byte(66), record_.Byte(67)};
}

void NodeRecord::SetMainLogonTime(const NodeClockBytes& time) {
  record_.SetByte(65, static_cast<uint8_t>(time.hours));
  record_.SetByte(66, static_cast<uint8_t>(time.minutes));
  record_.SetByte(67, static_cast<uint8_t>(time.seconds));
}

std::string NodeRecord::MainLogonTimeText() const {
  NodeClockBytes time = MainLogonTime();
  return TwoDigits(time.hours) + ":" + TwoDigits(time.minutes) + ":" + TwoDigits(time.seconds);
}

void NodeRecord::SetMainLogonTimeText(std::string_view hhmmss) {
  auto part = [&](std::size_t at) {
    // The bounds test is needed because substr throws when the start lies past the end. "12:30"
    // therefore gives 12, 30 and 0 seconds.
    return at < hhmmss.size() ? static_cast<int>(RoundHalfEven(Val(hhmmss.substr(at, 2)))) : 0;
  };
  SetMainLogonTime({part(0), part(3), part(6)});
}

int NodeRecord::TransferDirection() const { return DigitsValue(record_, 74, 1); }

void NodeRecord::SetTransferDirection(int direction) {
  std::string text = IntegerText(direction);
  // Drops the leading blank of the number text: 2 becomes " 2" and is stored as "2".
  record_.SetText(74, 1, text.substr(text.size() - 1));
}

DosDate NodeRecord::LastEventDate() const {
  return DecodeDosDate(static_cast<uint16_t>(record_.Int16(77)));
}

void NodeRecord::SetLastEventDate(const DosDate& date) {
  // DOS dates from 2044 on set the top bit and are stored as negative integers; the uint16_t cast
  // in LastEventDate restores them.
  record_.SetInt16(77, static_cast<int16_t>(EncodeDosDate(date)));
}

std::string NodeRecord::ShownCity() const { return TrimRight(record_.Text(93, 22)); }

void NodeRecord::SetUncountedSeconds(Double seconds) {
  Double whole = static_cast<Double>(RoundHalfEven(seconds));
  // 150 seconds is 2.5 minutes, which is kept as 2 and reads back as 120 seconds.
  SetUncountedMinutes(ToInt16(whole / 60.0));
}

NodeExitStamp NodeRecord::ExitStamp() const {
  return {DigitsValue(record_, 119, 2), DigitsValue(record_, 121, 2), DigitsValue(record_, 123, 2),
          DigitsValue(record_, 125, 2), DigitsValue(record_, 127, 2)};
}

void NodeRecord::SetExitStamp(const NodeExitStamp& stamp) {
  record_.SetText(119, 10,
                  TwoDigits(stamp.month) + TwoDigits(stamp.day) + TwoDigits(stamp.year) +
                      TwoDigits(stamp.hours) + TwoDigits(stamp.minutes));
}

namespace {

NodeRecordUpdate PatchOwnRecord(Node& node, const std::function<void(NodeRecord&)>& patch) {
  if (!NodeNumberFits(node)) return NodeRecordUpdate::kNotANodeRecord;
  // Taken before the patch runs, so the read and the write use the same record number.
  const int number = node.cycle.core.NodeRecordNumber;
  if (!ReadMessageRecord(node, number)) return NodeRecordUpdate::kFileError;
  NodeRecord record(node.cycle.messages.MessageRecordBuffer);
  patch(record);
  node.cycle.messages.MessageRecordBuffer = record.record();
  if (!WriteMessageRecord(node, number)) return NodeRecordUpdate::kFileError;
  return NodeRecordUpdate::kWritten;
}

}  // namespace

bool NodeNumberFits(const Node& node) {
  const int number = node.cycle.core.NodeRecordNumber;
  // Record 1 is not a node's: with three nodes, records 2 to 4 fit.
  return number >= 2 && number <= node.config.NodeCount + 1;
}

bool ClaimNodeNumber(Node& node) {
  if (node.runLock || !node.platform.names) return true;
  const std::string name =
      DosDirectoryPart(node.config.MessagesFileName) + RunLockFileName;
  ResolvedName where = node.platform.names->Resolve(name, DosNames::Purpose::Create);
  if (!where.ok() || where.isDevice()) return true;
  std::unique_ptr<RangeLockFile> file = RangeLockFile::Open(where.hostPath, true);
  if (!file) return true;
  int error = 0;
  // A refusal with error 0 means another process holds the byte, the one case that returns false.
  if (!file->TryLock(node.cycle.core.commandLine.NodeRecordNumber, 1, &error)) return error != 0;
  // Handing the file to the node keeps the lock after this function returns, and makes a later
  // call return at once.
  node.runLock = std::move(file);
  return true;
}

NodeRecordUpdate UpdateNodeRecord(Node& node, const std::function<void(NodeRecord&)>& patch) {
  if (!NodeNumberFits(node)) return NodeRecordUpdate::kNotANodeRecord;
  MessageState& messages = node.cycle.messages;
  // The switch to the main board's file is not undone here, so a caller working in another message
  // file must set MessageFileName again.
  messages.MessageFileName = messages.MainMessageFileName;
  if (NodeLock(node, LockAction::LockMessageFile) != LockOutcome::Done) {
    return NodeRecordUpdate::kLockFailed;
  }
  OpenMessageFile(node);
  // A failed open skips the patch but still goes on to the release below.
  NodeRecordUpdate result = node.cycle.ErrorCode != 0 ? NodeRecordUpdate::kFileError
                                                      : PatchOwnRecord(node, patch);
  // The release must not hide the error of the write.
  int error = node.cycle.ErrorCode;
  NodeLock(node, LockAction::ReleaseMessageFile);
  node.cycle.ErrorCode = error;
  return result;
}

NodeRecordUpdate UpdateNodeRecordInOpenFile(Node& node,
                                            const std::function<void(NodeRecord&)>& patch) {
  return PatchOwnRecord(node, patch);
}

bool ReadNodeRecord(Node& node, int recordNumber, NodeRecord& out) {
  // Replaces what MessageRecordBuffer held; on failure `out` stays unchanged.
  if (!ReadMessageRecord(node, recordNumber)) return false;
  out = NodeRecord(node.cycle.messages.MessageRecordBuffer);
  return true;
}

}  // namespace morv
