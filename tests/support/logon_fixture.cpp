/*
 * Lays out a board on disk, starts a call on it and lets a test inspect the files afterwards. The
 * constructor writes the drive map, the configuration, a user file and a message file, then calls
 * NewCall, which a test may call again for the next caller on the same files. The inspecting
 * methods open the user and message files through a FileTable of their own, so they see the disk
 * and not the node's buffers.
 */
#include "tests/support/logon_fixture.h"

#include "callers/user_file.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "messages/message_file.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "tests/support/message_fixture.h"

namespace morv {

namespace {

// Used for both the configuration and the message file, which must agree: three nodes take records
// 2 to 4.
constexpr int kNodes = 3;

}  // namespace

LogonFixture::LogonFixture() {
  // The map has to be on disk before ReadNameMap; it sends PRN to the file that Printed reads.
  dir.Write("DRIVES.MAP", "C: .\r\nPRN: PRINTER.LOG\r\n");
  ReadNameMap();
  NodeConfig& c = node.config;
  c.UsersFileName = "USERS";
  c.MessagesFileName = "MESSAGES";
  c.CallersLogName = "CALLERS";
  c.LogAllEvents = -1;
  c.FirstNamePrompt = "FIRST name";
  c.LastNamePrompt = "LAST name";
  c.CityPrompt = "CITY and STATE";
  c.BoardName = "TEST BOARD";
  c.SysopLogonFirstName = "BOSS";
  c.SysopLogonLastName = "HOGG";
  c.SysopFirstName = "JANE";
  c.SysopLastName = "DOE";
  c.NewUserSecurity = 10;
  c.SysopSecurity = 100;
  c.MinLogonSecurity = 5;
  c.HashFieldStart = 1;
  c.HashFieldLength = 31;
  c.NewCallersRegister = -1;
  c.NodeCount = kNodes;
  c.MinOldCallerSpeed = 300;
  c.MinNewCallerSpeed = 1200;
  c.PortModeSetting = "M";
  c.DefaultPageLength = 23;
  c.SessionMinutes = 60;
  c.ExpiredSecurity = 7;
  c.TempPasswordSecurity = 10;
  c.HelpFilePrefix = "HELP\\";
  c.HelpFileExtension = "HLP";
  // The same level as MinLogonSecurity, given to commands 1 to 56; index 0 is not set.
  for (int i = 1; i <= 56; ++i) c.CommandSecurity[i] = 5;
  CreateBlankUserFile(dir / "USERS", 64);
  fixtures::MessageFileFixture(kNodes).WriteTo(dir / "MESSAGES");
  NewCall();
}

void LogonFixture::NewCall() {
  // Replaces the whole cycle, so the values of the call are set after it. The configuration is
  // outside the cycle and stays.
  node.cycle = CycleState();
  node.cycle.ModeWord = 1;
  CoreState& core = node.cycle.core;
  // Node n has record n + 1, so record 2 makes this node 1.
  core.NodeRecordNumber = 2;
  core.PrinterLogOn = true;
  TerminalState& t = node.cycle.terminal;
  t.ConnectSpeed = 2400;
  t.SpeedCode = -4;
  t.ConnectText = "2400 BPS,N,8,1";
  t.CallerSpeedText = "2400";
  MessageState& messages = node.cycle.messages;
  // The name must be set before OpenMessageFile, since the new cycle has dropped it.
  messages.MessageFileName = messages.MainMessageFileName = "MESSAGES";
  OpenMessageFile(node);
  OpenCallersLog(node);
  BuildLineEnd(node);
}

std::vector<std::string> LogonFixture::LogLines() const {
  std::vector<std::string> lines;
  if (!dir.Exists("CALLERS")) return lines;
  const std::string bytes = dir.Read("CALLERS");
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
    lines.push_back(TrimBlanks(bytes.substr(at, 64)));
  }
  return lines;
}

std::string LogonFixture::LogText() const {
  std::string text;
  for (const std::string& line : LogLines()) text += line + "\n";
  return text;
}

bool LogonFixture::Logged(const std::string& text) const {
  for (const std::string& line : LogLines()) {
    // The match is at the start of the line: "LOGGED ON" finds "LOGGED ON at 09:15 PM" but not
    // "LOGGED ON AGAIN".
    if (line == text || line.rfind(text + " at ", 0) == 0) return true;
  }
  return false;
}

std::string LogonFixture::Printed() const {
  return dir.Exists("PRINTER.LOG") ? dir.Read("PRINTER.LOG") : std::string();
}

int LogonFixture::AddUser(const std::string& name, const std::string& password, int16_t level,
                          int16_t timesOn, const std::string& city) {
  // The search gives the record number for the name, and the Put below relies on the user file it
  // leaves open.
  FindUserResult found = FindUserInFile(node, name, "");
  const int number = found.record;
  UserRecord record;
  record.SetUserRecName(name);
  record.SetUserRecPassword(password);
  record.SetUserRecSecurity(level);
  UserOptions options;
  options.TimesOn = timesOn;
  options.RegistrationDate = EncodeDosDate(DosDate{2025, 12, 1});
  record.SetOptions(options);
  record.SetUserRecCity(city);
  record.SetUserRecLastOn("12-20-25 09:15 PM");
  record.SetUserRecDrops(0);
  record.SetUserRecBankedMinutes(0);
  record.SetUserRecTimeUsed(0);
  NodeFiles(node).Put(UserFileNumber, number, record.bytes());
  NodeFiles(node).Close(UserFileNumber);
  // Clears what the search left in the caller's state. A test that sets caller values itself must
  // do so after AddUser.
  node.cycle.caller = CallerState();
  return number;
}

UserRecord LogonFixture::DiskRecord(int number) {
  FileTable files(&NodeNames(node));
  std::string bytes;
  files.Open(9, "USERS", FileMode::Random, 128);
  files.Get(9, number, bytes);
  return UserRecord(bytes);
}

int LogonFixture::RecordOf(const std::string& name) {
  FileTable files(&NodeNames(node));
  files.Open(9, "USERS", FileMode::Random, 128);
  for (int n = 1; n <= 64; ++n) {
    std::string bytes;
    if (files.Get(9, n, bytes) != 0) break;
    // The added blank keeps "JOHN SMITH" from matching "JOHN SMITHSON".
    if (UserRecord(bytes).UserRecName().rfind(name + " ", 0) == 0) return n;
  }
  return 0;
}

void LogonFixture::SetNodeRecord(int nodeNumber, const std::string& callerName, char state) {
  FileTable other(&NodeNames(node));
  other.Open(9, "MESSAGES", FileMode::Random, 128);
  std::string bytes;
  // The record is read first so that the columns not set here keep their bytes. Node 2 is read
  // from and written to record 3.
  other.Get(9, nodeNumber + 1, bytes);
  Record record(bytes);
  record.SetText(1, 31, callerName);
  record.SetByte(57, static_cast<uint8_t>(state));
  other.Put(9, nodeNumber + 1, record.bytes());
}

Record LogonFixture::NodeRecordOnDisk(int nodeNumber) {
  FileTable files(&NodeNames(node));
  files.Open(9, "MESSAGES", FileMode::Random, 128);
  std::string bytes;
  files.Get(9, nodeNumber + 1, bytes);
  return Record(bytes);
}

}  // namespace morv
