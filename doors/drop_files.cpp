/*
 * Puts the state of the call into the drop files a door reads, and takes back from DOOR.SYS what a
 * door may have altered. Two builders turn node state into a list of lines, one shared routine
 * puts the joined text on disk, and the reader picks its values out of DOOR.SYS by line number.
 * The place of an entry in the list is therefore the contract between builder, door and reader.
 * File number 2 and the node's ErrorCode are shared with the rest of the node, so the number is
 * released again before control goes back.
 */
#include "doors/drop_files.h"

#include <vector>

#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/file_index.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
// The last DOOR.SYS line read back.
constexpr int LastLineReadBack = 49;

std::string YesNo(bool flag) { return flag ? "Y" : "N"; }
// The text of a number that is not negative starts with a blank, which a plain DOOR.SYS line does
// not carry: " 20" becomes "20".
std::string Trimmed(const std::string& numberText) { return TrimBlanks(numberText); }
// A number text followed by one blank: " 30 ".
std::string Printed(Double value) { return NumberText(value) + " "; }

// The last two characters of a number's text: " 5" for 5, "95" for 95.
std::string LastTwo(int value) {
  const std::string text = IntegerText(value);
  // The leading blank already makes 5 two characters long, " 5", while " 95" has three and loses
  // the first. The padding serves only a text shorter than two characters.
  return text.size() <= 2 ? std::string(2 - text.size(), ' ') + text : text.substr(text.size() - 2);
}

// An empty entry still gives its own CR LF, so the count of lines equals the count of entries as
// long as no entry holds a line break itself.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Creates (or empties) the file as file 2, writes the text and closes it.
void WriteWholeFile(Node& node, const std::string& name, const std::string& text,
                    int permissions) {
  FileTable& files = NodeFiles(node);
  // Whatever still uses the number is closed first, so that the open below finds it free.
  files.Close(WorkFile);
  node.cycle.ErrorCode = files.Open(WorkFile, name, FileMode::Output, 128, permissions);
  if (node.cycle.ErrorCode != 0) return;
  // ErrorCode keeps the outcome of the write, and the file is closed whether or not the write
  // succeeded.
  node.cycle.ErrorCode = files.Write(WorkFile, text);
  files.Close(WorkFile);
}

}  // namespace

// Nothing is put between path and name, so a work path that is not empty must bring its own
// separator at the end.
std::string DoorSysFileName(const Node& node) { return node.cycle.core.NodeWorkPath + "DOOR.SYS"; }

std::string DoorInfoFileName(const Node& node) {
  return "DINF" + node.cycle.core.commandLine.NodeText + ".DEF";
}

// Built from NodeId, where the DINF name takes NodeText.
std::string DoorResultFileName(const Node& node) {
  return "DOUT" + node.cycle.core.commandLine.NodeId + ".DEF";
}

int DoorMinutesLeft(Node& node) {
  int minutes = ComputeMinutesLeft(node);
  const int16_t limit = node.cycle.doors.DoorTimeLimit;
  // With 45 minutes left a limit of 30 gives 30 and a limit of 60 leaves 45. Zero or a negative
  // limit means no limit.
  if (limit > 0 && limit < minutes) minutes = limit;
  return minutes;
}

std::string DoorSysText(Node& node) {
  const NodeConfig& config = node.config;
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  const TerminalState& terminal = node.cycle.terminal;
  const UserRecord& record = caller.UserRecordBuffer;
  const int minutes = DoorMinutesLeft(node);

  const std::string lastOn = record.UserRecLastOn();
  const LastCallDate lastCall = record.UserRecLastCallDate();
  const std::string logonTime = terminal.LogonTimeText.substr(0, 5);
  const std::string& lastOnText = caller.CallerLastOnText;
  std::string remainingBytes;
  if (caller.Limits.RatioMode == 3) {
    remainingBytes = Trimmed(DoubleText(static_cast<Double>(caller.Limits.RatioLimit) -
                                        caller.TodayDownloadBytes -
                                        node.cycle.library.RequestBytes));
  }
  const std::string name = caller.SysopSessionFlag
                               ? config.SysopFirstName + " " + config.SysopLastName
                               : caller.CallerFirstName + " " + caller.CallerLastName;
  const bool sysopAround = core.SysopAvailable || core.PageAlertOn;

  return Joined({
      core.LocalSession ? "COM0:" : config.PortName + ":",                      // 1
      terminal.CallerSpeedText,                                                 // 2
      terminal.EightBitLine ? "8" : "7",                                        // 3
      core.commandLine.NodeText,                                                // 4
      core.PortRateText,                                                        // 5
      YesNo(terminal.LocalDisplayOn),                                           // 6
      YesNo(core.PrinterLogOn),                                                 // 7
      YesNo(sysopAround),                                                       // 8
      YesNo(sysopAround),                                                       // 9
      name,                                                                     // 10
      record.UserRecCity(),                                                     // 11
      "",                                                                       // 12
      "",                                                                       // 13
      caller.CallerPassword,                                                    // 14
      Trimmed(IntegerText(caller.CallerSecurity)),                              // 15
      Trimmed(IntegerText(caller.TimesOn)),                                     // 16
      lastOn.substr(0, 2) + "/" + lastOn.substr(3, 2) + "/" + lastOn.substr(6, 2),  // 17
      Trimmed(NumberText(static_cast<Single>(minutes) * 60.0f)),                 // 18
      Printed(minutes),                                                         // 19
      terminal.GraphicsMode == 2 ? "GR" : "NG",                                 // 20
      Trimmed(IntegerText(terminal.PageLength)),                                // 21
      YesNo(caller.ExpertMode),                                                 // 22
      "",                                                                       // 23
      TrimBlanks(node.cycle.conference.ConferenceName),                           // 24
      caller.ExpiryDateText,                                                    // 25
      Trimmed(IntegerText(caller.CallerRecordNumber)),                          // 26
      caller.DefaultProtocol,                                                   // 27
      caller.CallerUploads == 0 ? "1" : Trimmed(IntegerText(caller.CallerUploads)),  // 28
      Trimmed(IntegerText(caller.CallerDownloads)),                             // 29
      Trimmed(NumberText(caller.TodayDownloadBytes)),                           // 30
      remainingBytes,                                                           // 31
      "",                                                                       // 32
      SplitFileSpec(config.UsersFileName, false).path,                          // 33
      "",                                                                       // 34
      config.SysopFirstName,                                                    // 35
      caller.CallerName,                                                        // 36
      "",                                                                       // 37
      YesNo(terminal.ErrorCorrectingLink),                                      // 38
      "",                                                                       // 39
      YesNo(core.ShareActive),                                                  // 40
      "",                                                                       // 41
      Trimmed(IntegerText(record.UserRecBankedMinutes())),                      // 42
      TrimBlanks(LastTwo(lastCall.Month) + "/" + LastTwo(lastCall.Day) + "/" +
                 LastTwo(lastCall.YearOfCentury)),                              // 43
      logonTime,                                                                // 44
      lastOnText.size() <= 5 ? lastOnText : lastOnText.substr(lastOnText.size() - 5),  // 45
      "",                                                                       // 46
      Trimmed(NumberText(caller.TodayDownloads)),                               // 47
      Trimmed(NumberText(static_cast<Single>(caller.CallerUploadBytes / 1000.0f))),    // 48
      Trimmed(NumberText(static_cast<Single>(caller.CallerDownloadBytes / 1000.0f))),  // 49
      "MORV-PC is the Best!",                                                   // 50
      "",                                                                       // 51
      "",                                                                       // 52
  });
}

std::string DoorInfoText(Node& node) {
  const NodeConfig& config = node.config;
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  const TerminalState& terminal = node.cycle.terminal;
  const int minutes = DoorMinutesLeft(node);

  std::string rate = core.PortRateText + " BAUD";
  if (terminal.ErrorCorrectingLink) rate += "-R";
  const std::size_t comma = terminal.ConnectText.find(',');
  // The text is taken from the first comma on, the comma included: "  2400 BPS,N,8,1" on an
  // error-correcting link at 2400 gives "2400 BAUD-R,N,8,1". Without a comma nothing is added.
  if (comma != std::string::npos) rate += terminal.ConnectText.substr(comma);
  // Type 7 is reported to the door as 6, and other types go out unchanged.
  const int network = config.NetworkType == 7 ? 6 : config.NetworkType;

  return Joined({
      config.BoardName,
      config.SysopFirstName,
      config.SysopLastName,
      core.LocalSession ? "COM0" : config.PortName,
      rate,
      Printed(network),
      caller.SysopSessionFlag ? "SYSOP" : caller.OwnCallerFirstName,
      caller.SysopSessionFlag ? "" : caller.CallerLastName,
      caller.UserRecordBuffer.UserRecCity(),
      Printed(terminal.GraphicsMode),
      Printed(caller.CallerSecurity),
      Printed(minutes),
      Printed(config.FossilInUse),
  });
}

void WriteDoorInfoFile(Node& node) {
  // WriteDoorSysFile deletes the old file before WriteWholeFile does its own close, so the number
  // is released here already.
  NodeFiles(node).Close(WorkFile);
  const std::string& type = node.cycle.doors.DropFileType;
  if (type == "R" || type == "S") {
    WriteDoorSysFile(node);
    return;
  }
  // The DINF lines carry no password, so this file asks for the wide mode that DOOR.SYS must not
  // have.
  WriteWholeFile(node, DoorInfoFileName(node), DoorInfoText(node), 0666);
}

void WriteDoorSysFile(Node& node) {
  const std::string text = DoorSysText(node);
  // Made afresh, so that it never keeps a wider mode an older copy had: it holds the password.
  DeleteFileIfExists(node, DoorSysFileName(node));
  WriteWholeFile(node, DoorSysFileName(node), text, 0600);
}

void ReadDoorSysFile(Node& node) {
  FileTable& files = NodeFiles(node);
  node.cycle.ErrorCode = files.Open(WorkFile, DoorSysFileName(node), FileMode::Input);
  if (node.cycle.ErrorCode != 0) {
    // A file that cannot be opened counts as a door that changed nothing, so the error is not left
    // for later code to find.
    node.cycle.ErrorCode = 0;
    return;
  }
  // Every line up to the last one used; a file cut short gives nothing back: its missing
  // lines would read as zeros and wipe the level and the counters. Comment lines ("|") count
  // only before the first line: after it, a line that begins with "|" is the caller's own
  // text (a password, a name, a city), and leaving it out would read every later line one
  // place early, the level from the count of calls among them.
  std::vector<std::string> lines(1);
  std::string line;
  while (static_cast<int>(lines.size()) <= LastLineReadBack && files.ReadLine(WorkFile, line) == 0) {
    // A size of 1 means that no line has been stored yet, so several comment lines at the top are
    // all skipped.
    if (lines.size() == 1 && !line.empty() && line[0] == '|') continue;
    // Text from a "|" onward is dropped, but the line keeps its place even when nothing is left of
    // it.
    lines.push_back(TrimBlanks(line.substr(0, line.find('|'))));
  }
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  // Nothing in the call or the record has been touched up to here, which makes the read-back all
  // or nothing.
  if (static_cast<int>(lines.size()) <= LastLineReadBack) {
    WriteCallersLog(node, "DOOR.SYS ended early: not read back", LogKind::Untimed);
    return;
  }

  CallerState& caller = node.cycle.caller;
  UserRecord& record = caller.UserRecordBuffer;
  const int16_t level = ToInt16(Val(lines[15]));
  // An unchanged level must neither write a log line nor raise SecurityChanged.
  if (level != caller.CallerSecurity) {
    WriteCallersLog(node,
                    "Door set Security Level From" + IntegerText(caller.CallerSecurity) + " to" +
                        IntegerText(level),
                    LogKind::Untimed);
    caller.SecurityChanged = true;
    caller.CallerLogonLevel = level;
    // While the caller is in a conference or subboard, the main board's level stays as it was.
    if (!node.cycle.messages.InConference && !node.cycle.messages.SubboardFlag) {
      caller.MainBoardSecurity = level;
    }
  }
  // Set even when the level did not change, so that call and record hold the same one afterwards.
  caller.CallerSecurity = level;
  record.SetUserRecSecurity(level);

  // The counters go into the record only; CallerUploads and CallerDownloads of the call keep their
  // values here.
  record.SetUserRecUploads(ToInt16(Val(lines[28])));
  record.SetUserRecDownloads(ToInt16(Val(lines[29])));
  record.SetUserRecTodayBytes(static_cast<Single>(Val(lines[30])));
  const long long banked = RoundHalfEven(Val(lines[42]));
  // The record keeps the minutes in one byte, so they are limited before the cast: 300 becomes
  // 255, where the bare cast would give 44, and a negative number becomes 0.
  record.SetUserRecBankedMinutes(static_cast<uint8_t>(banked < 0 ? 0 : banked > 255 ? 255 : banked));
  record.SetUserRecTodayDownloads(static_cast<Single>(Val(lines[47])));
  // Back from thousands to bytes: "12.5" gives 12500.
  record.SetUserRecUploadBytes(static_cast<Single>(Val(lines[48]) * 1000));
  record.SetUserRecDownloadBytes(static_cast<Single>(Val(lines[49]) * 1000));
}

}  // namespace morv
