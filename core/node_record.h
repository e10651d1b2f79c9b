// The node record: one 128-byte record per node in the main message file (record number =
// node number + 1), through which the nodes see each other and a call that left the node for
// a door finds its way back.
//
// Every setter replaces exactly the columns of its field and leaves every other byte as it
// was, so a writer that changes one field can never disturb what another step keeps there.
// The record has two forms over columns 93-128: the call form (the caller's city) written at
// logon, and the exit form (the saved state of a call) written when the call leaves the node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/numbers.h"
#include "platform/record.h"

namespace morv {

struct Node;

// Two-column numbers: the number text of the value (" 0", "-1", " 5") written into exactly
// two columns, a longer text cut to its first two characters; read back as the value of the
// two characters.
void PutTwoColumnNumber(Record& record, int column, int value);
int16_t TwoColumnNumber(const Record& record, int column);

// Three bytes holding hours, minutes and seconds (columns 65-67).
struct NodeClockBytes {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Date and time of an exit (columns 119-128): two digits each, the year as its last two.
struct NodeExitStamp {
  int month = 1;
  int day = 1;
  int year = 0;  // last two digits
  int hours = 0;
  int minutes = 0;
};

class NodeRecord {
 public:
  static constexpr std::size_t kLength = 128;
  static constexpr char kOnLine = 'A';
  static constexpr char kIdle = 'I';

  NodeRecord() : record_(kLength) {}
  explicit NodeRecord(Record record);

  const Record& record() const { return record_; }
  Record& record() { return record_; }

  // Columns 1-31: the caller's name, blank-padded.
  std::string CallerName() const;  // with its padding, as stored
  void SetCallerName(std::string_view name);
  // Columns 1-30 := "SYSOP" + 25 blanks: the exit of the sysop's own session.
  void SetSysopSessionName();
  // Columns 1-7 hold "SYSOP" and two blanks.
  bool IsSysopSession() const;
  // The name as the node list and the waiting screen show it: columns 1-26, trailing
  // blanks removed.
  std::string ShownName() const;
  // The duplicate-name test of another node's logon: the name followed by two blanks, cut
  // to 30 characters, anywhere in the record.
  bool HoldsName(std::string_view name) const;

  // Status flags the sysop toggles (columns 32-39, 58-59), TRUE -1 / FALSE 0.
  int16_t SysopAvailable() const { return TwoColumnNumber(record_, 32); }
  void SetSysopAvailable(int16_t flag) { PutTwoColumnNumber(record_, 32, flag); }
  int16_t PageAlertOn() const { return TwoColumnNumber(record_, 34); }
  void SetPageAlertOn(int16_t flag) { PutTwoColumnNumber(record_, 34, flag); }
  int16_t SysopNext() const { return TwoColumnNumber(record_, 36); }
  void SetSysopNext(int16_t flag) { PutTwoColumnNumber(record_, 36, flag); }
  int16_t PrinterLogOn() const { return TwoColumnNumber(record_, 38); }
  void SetPrinterLogOn(int16_t flag) { PutTwoColumnNumber(record_, 38, flag); }
  int16_t LocalDisplayOn() const { return TwoColumnNumber(record_, 58); }
  void SetLocalDisplayOn(int16_t flag) { PutTwoColumnNumber(record_, 58, flag); }

  // Columns 40-41: "-1" while the call is out of the node and is to resume.
  int16_t ResumeMarker() const { return TwoColumnNumber(record_, 40); }
  void SetResumeMarker(int16_t flag) { PutTwoColumnNumber(record_, 40, flag); }
  bool OutInDoor() const { return record_.Text(40, 2) == "-1"; }

  int16_t EightBitLine() const { return TwoColumnNumber(record_, 42); }
  void SetEightBitLine(int16_t flag) { PutTwoColumnNumber(record_, 42, flag); }

  // Columns 44-45: the last two characters of the number text of minus the speed code
  // (-12 is kept as "12", -3 as " 3"); read back negated.
  int16_t SpeedCode() const;
  void SetSpeedCode(int speedCode);

  int16_t UpperCaseOnly() const { return TwoColumnNumber(record_, 46); }
  void SetUpperCaseOnly(int16_t flag) { PutTwoColumnNumber(record_, 46, flag); }

  // Columns 48-51: a 4-byte MBF single.
  Single RequestBytes() const { return record_.Mbf(48); }
  void SetRequestBytes(Single bytes) { record_.SetMbf(48, bytes); }

  // Column 52: "1" or "0".
  bool BatchTransferActive() const { return record_.Text(52, 1) == "1"; }
  void SetBatchTransferActive(bool active) { record_.SetText(52, 1, active ? "1" : "0"); }

  int16_t GraphicsMode() const { return TwoColumnNumber(record_, 53); }
  void SetGraphicsMode(int mode) { PutTwoColumnNumber(record_, 53, mode); }

  // Columns 55-56: "-1" while the sysop's own call is out in a door.
  int16_t SysopFlag() const { return TwoColumnNumber(record_, 55); }
  void SetSysopFlag(int16_t flag) { PutTwoColumnNumber(record_, 55, flag); }
  bool SysopOut() const { return record_.Text(55, 2) == "-1"; }

  // Column 57: "A" on line, "I" idle.
  char NodeState() const { return static_cast<char>(record_.Byte(57)); }
  void SetNodeState(char state) { record_.SetByte(57, static_cast<uint8_t>(state)); }
  bool OnLine() const { return NodeState() == kOnLine; }

  std::string PortRateText() const { return record_.Text(60, 5); }
  void SetPortRateText(std::string_view text) { record_.SetText(60, 5, text); }

  // Columns 65-67: the main-board logon time as three bytes.
  NodeClockBytes MainLogonTime() const;
  void SetMainLogonTime(const NodeClockBytes& time);
  // The same from and to the "hh:mm:ss" text form (leading zeros kept on the way out).
  std::string MainLogonTimeText() const;
  void SetMainLogonTimeText(std::string_view hhmmss);

  int16_t ExternalTransferPending() const { return TwoColumnNumber(record_, 72); }
  void SetExternalTransferPending(int16_t flag) { PutTwoColumnNumber(record_, 72, flag); }

  // Column 74: one digit.
  int TransferDirection() const;
  void SetTransferDirection(int direction);
  // Column 75: the protocol's code character.
  char UsedProtocolCode() const { return static_cast<char>(record_.Byte(75)); }
  void SetUsedProtocolCode(char code) { record_.SetByte(75, static_cast<uint8_t>(code)); }

  // Columns 77-78: the date the scheduled event last ran, a DOS date word.
  DosDate LastEventDate() const;
  void SetLastEventDate(const DosDate& date);

  std::string CallerSpeedText() const { return record_.Text(79, 5); }
  void SetCallerSpeedText(std::string_view text) { record_.SetText(79, 5, text); }

  int16_t ErrorCorrectingLink() const { return TwoColumnNumber(record_, 91); }
  void SetErrorCorrectingLink(int16_t flag) { PutTwoColumnNumber(record_, 91, flag); }

  // Call form: columns 93-116, the caller's city. The node list and the waiting screen show
  // columns 93-114 without trailing blanks.
  std::string City() const { return record_.Text(93, 24); }
  void SetCity(std::string_view city) { record_.SetText(93, 24, city); }
  std::string ShownCity() const;

  // Exit form over the same columns.
  std::string MenuName() const { return record_.Text(93, 8); }
  void SetMenuName(std::string_view name) { record_.SetText(93, 8, name); }
  // Columns 101-102: two carriage returns for a console session, else " 0".
  bool ConsoleSession() const { return record_.Text(101, 2) == "\r\r"; }
  void SetConsoleSession(bool console) { record_.SetText(101, 2, console ? "\r\r" : " 0"); }
  bool NoCityShown() const { return record_.Text(101, 2) == " 0"; }
  int16_t LocalOnlyNode() const { return TwoColumnNumber(record_, 103); }
  void SetLocalOnlyNode(int16_t flag) { PutTwoColumnNumber(record_, 103, flag); }
  std::string ConferenceWord() const { return record_.Text(105, 8); }
  void SetConferenceWord(std::string_view word) { record_.SetText(105, 8, word); }
  // Columns 113-114: the uncounted seconds kept as whole minutes in a 2-byte integer.
  int16_t UncountedMinutes() const { return record_.Int16(113); }
  void SetUncountedMinutes(int16_t minutes) { record_.SetInt16(113, minutes); }
  // Seconds and quotient each rounded to the nearest, halves to even.
  void SetUncountedSeconds(Double seconds);
  long UncountedSeconds() const { return static_cast<long>(UncountedMinutes()) * 60; }
  // Column 115: "1" or "0".
  bool AutoLogoffRequested() const { return record_.Text(115, 1) != "0"; }
  void SetAutoLogoffRequested(bool requested) { record_.SetText(115, 1, requested ? "1" : "0"); }
  int16_t SectionNumber() const { return TwoColumnNumber(record_, 117); }
  void SetSectionNumber(int section) { PutTwoColumnNumber(record_, 117, section); }
  // Columns 119-128.
  std::string ExitStampText() const { return record_.Text(119, 10); }
  NodeExitStamp ExitStamp() const;
  void SetExitStamp(const NodeExitStamp& stamp);

 private:
  Record record_;
};

// What a node-record write reports.
enum class NodeRecordUpdate {
  kWritten,
  kLockFailed,  // the lock reported the caller gone; ModeWord says so
  kFileError,   // ErrorCode holds the number
  kNotANodeRecord,  // the node number lies beyond the node count: nothing is written
};

// True when this node's record number falls among the node records (2 to node count + 1).
// A node number above the node count would put its record over the messages; the writers
// refuse it, and start-up should refuse to run such a node.
bool NodeNumberFits(const Node& node);

// One process per node number: an exclusive lock on the byte at the node record's number in
// RunLockFileName beside the message file, held until the process ends (a crash or a kill
// takes it along, so nothing stale is left). False when another process holds it; a lock
// file that cannot be made or locked for any other reason lets the node run.
bool ClaimNodeNumber(Node& node);
inline constexpr const char* RunLockFileName = "MORVRUN.LCK";

// The one way a node changes its own record: switch to the main board's message file, take
// the message-file lock, open the file again, read this node's record (`NodeRecordNumber`),
// let `patch` read and change it, write it back whole and release the lock. `patch` sees the
// record as it is on disk, so whatever it does not change stays as other steps left it.
NodeRecordUpdate UpdateNodeRecord(Node& node, const std::function<void(NodeRecord&)>& patch);

// The one write without the lock: the "A" right after a wait for a call reads and writes
// the record in the message file as it stands open.
NodeRecordUpdate UpdateNodeRecordInOpenFile(Node& node,
                                            const std::function<void(NodeRecord&)>& patch);

// Reads any node's record from the open message file, without the lock (other nodes'
// records for the node list and the duplicate-name test). False, with ErrorCode set, when
// it cannot be read.
bool ReadNodeRecord(Node& node, int recordNumber, NodeRecord& out);

}  // namespace morv
