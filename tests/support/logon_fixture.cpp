#include "tests/support/logon_fixture.h"

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "platform/dos_files.h"

namespace morv {

LogonFixture::LogonFixture() : nodeRecords(4, Record(128)) {
  node.startDirectory = dir.path();
  NodeConfig& c = node.config;
  c.UsersFileName = "USERS";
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
  c.NodeCount = 2;
  c.MinOldCallerSpeed = 300;
  c.MinNewCallerSpeed = 1200;
  c.PortModeSetting = "M";
  c.DefaultPageLength = 23;
  c.SessionMinutes = 60;
  c.ExpiredSecurity = 7;
  c.TempPasswordSecurity = 10;
  c.HelpFilePrefix = "HELP\\";
  c.HelpFileExtension = "HLP";
  c.MessagesFileName = "MESSAGES";
  for (int i = 1; i <= 56; ++i) c.CommandSecurity[i] = 5;
  CoreState& core = node.cycle.core;
  core.ConnectSpeed = 2400;
  core.SpeedCode = -4;
  core.ConnectText = "2400 BPS,N,8,1";
  core.CallerSpeedText = "2400";
  core.PortRateText = "2400";
  CreateBlankUserFile(dir / "USERS", 64);
  node.seams.writeCallersLog = [this](Node&, const std::string& text, int kind) {
    log.emplace_back(text, kind);
  };
  node.seams.printLogLine = [this](Node&, const std::string& text) { printed.push_back(text); };
  node.seams.logon.readNodeRecord = [this](Node&, int number, Record& out) {
    if (number < 0 || number >= static_cast<int>(nodeRecords.size())) return false;
    out = nodeRecords[number];
    return true;
  };
  node.seams.logon.updateOwnNodeRecord = [this](Node& n, const std::function<void(Record&)>& patch) {
    patch(nodeRecords[n.cycle.core.commandLine.NodeRecordNumber]);
  };
}

std::string LogonFixture::LogText() const {
  std::string text;
  for (const auto& line : log) text += line.first + "\n";
  return text;
}

bool LogonFixture::Logged(const std::string& text) const {
  for (const auto& line : log) {
    if (line.first == text) return true;
  }
  return false;
}

int LogonFixture::AddUser(const std::string& name, const std::string& password, int16_t level,
                          int16_t timesOn, const std::string& city) {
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
    if (UserRecord(bytes).UserRecName().rfind(name + " ", 0) == 0) return n;
  }
  return 0;
}

}  // namespace morv
