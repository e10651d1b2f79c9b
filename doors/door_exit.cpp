/*
 * Carries a call across a program exit and back. On the way out the session goes into the node
 * record, a restore file of 28 lines and a list of marked files; the exit batch becomes a shell
 * script, and a ProgramExit is thrown with the text that lets the next start recognise the call.
 * On the way back that text is checked against the record's exit stamp and the line on descriptor
 * 3, and the session is rebuilt: record first, then restore file, door definition, marked files
 * and door results. The steps share one work file number, so each closes it before the next opens
 * it.
 */
#include "doors/door_exit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "callers/logon_checks.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "core/program_exit.h"
#include "core/time_accounting.h"
#include "doors/door_results.h"
#include "doors/doors.h"
#include "files/file_index.h"
#include "messages/message_file.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/network_line.h"
#include "platform/numbers.h"
#include "platform/serial_port.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/modem.h"
#include "terminal/modem_text.h"
#include "terminal/serial_line.h"
#include "doors/external_program.h"

namespace morv {

// The parts are joined as they stand and only the dot is added, so FmsDirectoryName must bring its
// own separator at the end.
std::string DefaultDirectoryFile(const Node& node) {
  const NodeConfig& c = node.config;
  return c.FmsDirectoryName + c.DefaultDirectoryName + "." + c.DirExtension;
}

namespace {

// One file number serves the exit batch, the restore file, the door definitions and the
// marked-files list. Whoever opens it has to close it before calling another function here that
// uses it.
constexpr int WorkFile = 2;
// RestoreFileText must list exactly this many values and TakeRestoreLine must have a case for
// each; the log text for a short file also names the number.
constexpr int kRestoreLines = 28;
// No value the node writes is longer; a longer line is cut.
constexpr std::size_t kMaxRestoreValue = 512;
// A marked-files list longer than any call marks is not read further.
constexpr int kMaxMarkedNames = 1000;
constexpr std::size_t kMaxMarkedName = 128;

// The blank before the 0 fills the place of the sign. Reading back takes every value other than 0
// as true.
std::string TruthText(bool value) { return value ? "-1" : " 0"; }
// The same -1 and 0 for the numeric columns of the node record, where the restore tests only for a
// value other than 0.
int16_t Flag(bool value) { return value ? int16_t{-1} : int16_t{0}; }

// A value of one line of the restore file: what would end the line or the file is left out.
std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) {
    // Values are found by their line number alone, so a single line break inside one of them would
    // shift all the values after it.
    if (c != '\r' && c != '\n' && c != '\x1a') out += c;
  }
  return out;
}

// Without a blank find gives npos and substr returns the whole text, so a single word and an empty
// text need no special case.
std::string FirstWord(const std::string& text) {
  const std::string trimmed = TrimBlanks(text);
  return trimmed.substr(0, trimmed.find(' '));
}

// Returns the prefix or an empty text, not a truth value, so that ScriptLine can erase as many
// characters as the result has; no match erases none.
std::string StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return "";
  return UpperCase(text.substr(0, prefix.size())) == UpperCase(prefix) ? prefix : "";
}

// The word must be given in upper case. What follows it must be the end, a blank or a dot, so
// "ECHO." and "ECHO HI" match while "ECHOES" does not.
bool IsWordStart(const std::string& upper, const std::string& word) {
  return upper.compare(0, word.size(), word) == 0 &&
         (upper.size() == word.size() || upper[word.size()] == ' ' || upper[word.size()] == '.');
}

bool LocalCall(const Node& node) { return node.cycle.core.LocalSession; }

// The configured line's device (empty for the local console).
std::string LineDevice(Node& node) {
  // ExitToBatchFile writes this text into the hand-over and HandOverMatches computes it again to
  // compare, so the same port name has to give the same device on both sides.
  if (IsLocalPortName(node.config.PortName)) return "";
  return PortDevicePath(node.platform.names.get(), node.config.PortName);
}

// The file is created for its owner alone, as it can hold session data. It is closed after a
// failed write too, which leaves the shared file number free.
bool WriteWholeFile(Node& node, const std::string& name, const std::string& text) {
  FileTable& files = NodeFiles(node);
  if (files.Open(WorkFile, name, FileMode::Output, 128, 0600) != 0) return false;
  const bool written = files.Write(WorkFile, text) == 0;
  files.Close(WorkFile);
  return written;
}

// Runs as the change inside UpdateNodeRecord. Nearly every column set here is read by name in
// RestoreSessionAfterDoor, so a change in how a value is coded has to be made in both.
void FillExitColumns(Node& node, NodeRecord& r) {
  const CoreState& core = node.cycle.core;
  const TerminalState& t = node.cycle.terminal;
  const LibraryState& library = node.cycle.library;
  // The name column is touched only for a sysop session; for other callers the name already in the
  // record stays, and RestoreNames splits it again.
  if (node.cycle.caller.SysopSessionFlag) r.SetSysopSessionName();
  r.SetResumeMarker(Flag(core.ResumingSession));
  r.SetEightBitLine(Flag(t.EightBitLine));
  r.SetSpeedCode(t.SpeedCode);
  r.SetUpperCaseOnly(Flag(t.UpperCaseOnly));
  r.SetRequestBytes(static_cast<Single>(library.RequestBytes));
  r.SetBatchTransferActive(library.BatchTransferActive);
  r.SetGraphicsMode(t.GraphicsMode);
  r.SetSysopFlag(Flag(node.cycle.caller.SysopFlag));
  r.SetMainLogonTimeText(t.LogonTimeText);
  r.SetExternalTransferPending(Flag(core.ExternalTransferPending));
  // The logon door's 3 is the core's; an outside transfer's direction is the transfer's.
  r.SetTransferDirection(core.TransferDirection != 0 ? core.TransferDirection
                                                     : library.transfer.TransferDirection);
  // The column holds one character, so an empty code is stored as a blank, which the restore turns
  // back into an empty text.
  r.SetUsedProtocolCode(library.UsedProtocolCode.empty() ? ' ' : library.UsedProtocolCode[0]);
  r.SetErrorCorrectingLink(Flag(t.ErrorCorrectingLink));
  // Only the bare name is kept. The restore adds the path and extension of the main menu file, so
  // a menu is found again only if it shares both with it.
  r.SetMenuName(SplitFileSpec(t.CurrentMenuFile, false).name);
  r.SetConsoleSession(core.LocalSession);
  r.SetLocalOnlyNode(Flag(core.LocalOnlyNode));
  r.SetConferenceWord(FirstWord(node.cycle.conference.ConferenceName));
  r.SetUncountedSeconds(core.UncountedSeconds);
  r.SetAutoLogoffRequested(t.AutoLogoffRequested);
  r.SetSectionNumber(core.SectionNumber);
  const LocalTime now = node.platform.clock->Now();
  // The stamp ties the hand-over to this one exit. It holds the year's last two digits and goes
  // down to the minute.
  r.SetExitStamp({now.month, now.day, now.year % 100, now.hour, now.minute});
}

// The position in this list is the file format: value n is read by case n of TakeRestoreLine. A
// value added in the middle renumbers all the cases after it.
std::string RestoreFileText(Node& node) {
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  const TerminalState& t = node.cycle.terminal;
  const LibraryState& library = node.cycle.library;
  const TransferState& transfer = library.transfer;
  const NodeConfig& config = node.config;
  // Either condition is enough: the upload directory is the default one, compared without regard
  // to case, or the configuration says the FMS directory is in use.
  const bool fmsUpload = UpperCase(config.UploadDirFileName) == UpperCase(DefaultDirectoryFile(node)) ||
                         config.FmsDirectoryInUse != 0;
  const std::vector<std::string> values = {
      IntegerText(core.HandedOverMinutes),
      core.CallSummaryText,
      caller.IndividualFieldValue,
      caller.MainLastOnText,
      t.LogonTimeText,
      IntegerText(caller.CallerRecordNumber),
      config.UploadDirFileName,
      TruthText(fmsUpload),
      t.CallerSpeedText,
      TruthText(transfer.ExtendedDescriptionMode),
      TruthText(t.AutoLogoffRequested),
      TruthText(library.BidirectionalProtocol),
      TruthText(library.BatchUploadActive),
      transfer.UploadAddressee,
      TruthText(transfer.UploadCreditGiven),
      NumberText(transfer.TransferEfficiency),
      core.StatsSinceDate,
      core.StatsSinceTime,
      IntegerText(core.StatsUploads),
      IntegerText(core.StatsNewCallers),
      IntegerText(core.StatsCalls),
      IntegerText(core.StatsSysopMessages),
      TruthText(t.RipEnabled),
      config.UploadPath,
      TruthText(core.DescribeAfterUpload),
      TruthText(transfer.SkipUploadProcessing),
      TruthText(library.CdRomActive),
      node.cycle.doors.CurrentDoorName,
  };
  std::string text;
  // An empty value still produces its own CR LF, which keeps the count of lines right.
  for (const std::string& value : values) text += OneLine(value) + "\r\n";
  return text;
}

// One value of the restore file into its place (line numbers 1-28).
void TakeRestoreLine(Node& node, int line, const std::string& value) {
  CoreState& core = node.cycle.core;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  TransferState& transfer = library.transfer;
  // The helpers read the value only when a case calls them, so a text line is never turned into a
  // number. Fractions are rounded, halves to the even neighbour.
  auto number = [&] { return RoundHalfEven(Val(value)); };
  auto whole16 = [&] { return ToInt16(Val(value)); };
  auto whole32 = [&] {
    const long long n = number();
    // Clamping comes before the cast, so an oversized number such as 3000000000 ends as 2147483647
    // instead of wrapping to a negative count.
    return static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
  };
  auto truth = [&] { return Val(value) != 0; };
  switch (line) {
    case 1: core.HandedOverMinutes = whole16(); break;
    case 2: core.CallSummaryText = value; break;
    case 3: caller.IndividualFieldValue = value; break;
    case 4: caller.MainLastOnText = value; break;
    case 5: t.LogonTimeText = value; break;
    case 6: caller.CallerRecordNumber = whole16(); break;
    case 7: node.cycle.doors.RestoredUploadDirFileName = value; break;
    case 8: node.cycle.doors.RestoredFmsUpload = truth(); break;
    case 9: t.CallerSpeedText = value; break;
    case 10: transfer.ExtendedDescriptionMode = truth(); break;
    case 11: t.AutoLogoffRequested = truth(); break;
    case 12: library.BidirectionalProtocol = truth(); break;
    case 13: library.BatchUploadActive = truth(); break;
    case 14: transfer.UploadAddressee = value; break;
    case 15: transfer.UploadCreditGiven = truth(); break;
    case 16: transfer.TransferEfficiency = static_cast<Single>(Val(value)); break;
    case 17: core.StatsSinceDate = value; break;
    case 18: core.StatsSinceTime = value; break;
    case 19: core.StatsUploads = whole32(); break;
    case 20: core.StatsNewCallers = whole32(); break;
    case 21: core.StatsCalls = whole32(); break;
    case 22: core.StatsSysopMessages = whole32(); break;
    case 23: t.RipEnabled = truth(); break;
    case 24: node.config.UploadPath = value; break;
    case 25: core.DescribeAfterUpload = truth(); break;
    case 26: transfer.SkipUploadProcessing = truth(); break;
    case 27: library.CdRomActive = truth(); break;
    case 28: node.cycle.doors.CurrentDoorName = value; break;
    default: break;
  }
}

// The door the call left for, found again: whether it skips the password, its drop file and
// its return text. A door no longer defined gets none of them.
void FindReturningDoor(Node& node) {
  CoreState& core = node.cycle.core;
  DoorState& door = node.cycle.doors;
  // Both texts are cleared before the early return, so nothing from an earlier door remains when
  // there is no door name or the call is not being resumed.
  door.DropFileType.clear();
  door.DoorReturnFile.clear();
  if (door.CurrentDoorName.empty() || !core.ResumingSession) return;
  OpenTextForInput(node, node.config.DoorDefinitionFileName, WorkFile);
  // The result of the open comes back through CheckResult. If the definitions cannot be read the
  // door is skipped without a log line, since nothing is known about it.
  if (node.cycle.CheckResult == TrueValue) {
    if (std::optional<DoorRecord> record = FindDoorRecord(node, door.CurrentDoorName)) {
      // Indexes count from 0, so this is the seventh field of the door's record. Any text but a
      // plain "Y" means the password is asked.
      core.ResumeWithoutPassword = (*record)[6] == "Y";
      door.DropFileType = (*record)[11];
      door.DoorReturnFile = (*record)[7];
    } else {
      WriteCallersLog(node, "Door " + door.CurrentDoorName + " no longer defined",
                      LogKind::Untimed);
    }
  }
  NodeFiles(node).Close(WorkFile);
  node.cycle.ErrorCode = 0;
}

void RestoreNames(Node& node, const NodeRecord& record) {
  CallerState& caller = node.cycle.caller;
  if (record.IsSysopSession()) {
    caller.CallerFirstName = UpperCase(TrimBlanks(node.config.SysopLogonFirstName));
    caller.CallerName = SysopLogonName(node.config);
  } else {
    const std::string name = record.CallerName();
    // The name column is padded with blanks. The first blank ends the first name and the next pair
    // of blanks ends the last name, so "JOHN VAN DYKE   " gives JOHN and VAN DYKE. Without a blank
    // the whole text is the first name and the last name stays empty.
    const std::size_t blank = name.find(' ');
    caller.CallerFirstName = name.substr(0, blank);
    std::string last;
    if (blank != std::string::npos) {
      const std::size_t end = name.find("  ", blank + 1);
      last = name.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
    }
    caller.CallerLastName = TrimBlanks(last);
    std::string full = caller.CallerFirstName + " " + caller.CallerLastName;
    // The joined name is cut to 31 characters, while the separate first and last names keep their
    // full length.
    if (full.size() > 31) full.resize(31);
    caller.CallerName = full;
  }
  node.cycle.core.CommandWord = caller.CallerFirstName;
}

// A line of the exit batch in shell form.
std::string ScriptLine(Node& node, const std::string& written) {
  const bool local = LocalCall(node);
  // Descriptor 3 is the caller's line, inherited by the shell. A local session has none, so its
  // commands keep the console.
  const std::string onLine = local ? "" : " <&3 >&3";
  // Used only inside parentheses, in a subshell, so the change of directory ends with that one
  // command and does not affect later lines of the script.
  const std::string directory = ShellQuote(NodeNames(node).CurrentHostDirectory());
  std::string line = written;
  line.erase(0, StartsWithNoCase(line, node.config.BatchPrefix).size());
  // The upper-case copy serves only to recognise the command. The text that is run or printed is
  // taken from the line itself, so its case is kept.
  const std::string upper = UpperCase(TrimBlanks(line));
  if (upper == "CLS") return "printf '\\033[H\\033[2J'";
  // A colon is the shell's command that does nothing, so the line keeps its place without any
  // effect.
  if (upper == "ECHO OFF" || upper == "ECHO ON" || upper == "@ECHO OFF") return ":";
  // The console forms name the line themselves; here the shell always gets it.
  if (IsWordStart(upper, "CTTY")) return ":";
  if (IsWordStart(upper, "ECHO")) {
    const std::string trimmed = TrimBlanks(line);
    const std::string text = trimmed.size() > 5 ? trimmed.substr(5) : "";
    // "ECHO Hello" loses its first five characters and prints Hello; "ECHO." prints an empty line.
    // The text is quoted and passed as an argument to printf, so percent signs, backslashes and
    // quotes in it come out as they are.
    return "printf '%s\\n' " + ShellQuote(text);
  }
  if (IsWordStart(upper, "COMMAND")) {
    const std::string trimmed = TrimBlanks(line);
    std::string rest = TrimBlanks(trimmed.substr(7));
    if (UpperCase(rest.substr(0, 2)) == "/C") {
      // "COMMAND /C LIST" leaves LIST, which is quoted as one word and given to a shell of its
      // own. The exec saves a process, since the subshell has nothing left to do afterwards.
      const std::string command = TrimBlanks(rest.substr(2));
      return "(cd " + directory + " && exec /bin/sh -c " + ShellQuote(command) + ")" + onLine;
    }
    // The console: an interactive shell, with the line's own editing while it runs.
    if (local) return "(cd " + directory + " && exec /bin/sh -i)";
    // stty puts back echo and line editing, which a raw line lacks; its complaint is dropped when
    // descriptor 3 is not a terminal, such as a network connection. Error output goes to the line
    // too, so that the caller sees the prompt and messages of the shell.
    return "(cd " + directory + " && stty sane 2>/dev/null; exec /bin/sh -i) <&3 >&3 2>&3";
  }
  // Anything not recognised goes into the script as it stands and is read by the shell as shell
  // text.
  return line;
}

}  // namespace

// Built from NodeText, while the marked-files list uses NodeId. No separator is added, so
// NodeWorkPath has to end with one.
std::string SessionRestoreFileName(const Node& node) {
  return node.cycle.core.NodeWorkPath + "DRST" + node.cycle.core.commandLine.NodeText + ".DEF";
}

std::string MarkedFilesFileName(const Node& node) {
  return node.cycle.core.NodeWorkPath + "MARK" + node.cycle.core.commandLine.NodeId + ".LST";
}

std::string ExitBatchScript(Node& node, const std::vector<std::string>& lines) {
  std::string script = "#!/bin/sh\n";
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    script += ScriptLine(node, line) + "\n";
  }
  return script;
}

// Returns only when the batch could not be written or its name not resolved; on success it leaves
// by the exception. Code after a call to it therefore handles the failed exit, with the caller
// still on line.
void ExitToBatchFile(Node& node, const std::vector<std::string>& lines) {
  CoreState& core = node.cycle.core;
  NodeFiles(node).Close(WorkFile);
  ProgramExit exit;
  exit.kind = ExitKind::BatchFile;
  exit.why = "exit to " + node.config.ExitBatchFileName;
  const std::string name = node.config.ExitBatchFileName;
  // The script is run by the host's shell, so the exit needs the host path and not the DOS name
  // from the configuration.
  const ResolvedName where = NodeNames(node).Resolve(name, DosNames::Purpose::Create);
  if (!WriteWholeFile(node, name, ExitBatchScript(node, lines)) || !where.ok()) {
    // Without its batch the node could not come back: the call goes on.
    WriteCallersLog(node, "Cannot write " + name, LogKind::Untimed);
    node.cycle.ErrorCode = 0;
    return;
  }
  exit.batchFile = where.hostPath;
  // Set before the session is saved, because FillExitColumns copies it into the resume marker.
  core.ResumingSession = true;
  SaveCallerAtLogoff(node, true);
  SplitElapsedTime(node);
  SaveSessionForDoor(node, 1);
  // The stamp is read back from the record instead of being made again from the clock: the minute
  // could change in between, and the hand-over would then not match.
  NodeRecord own;
  ReadNodeRecord(node, core.NodeRecordNumber, own);
  node.cycle.ErrorCode = 0;
  // The form is node, device, stamp. A local call leaves the device empty but keeps both commas,
  // as in "2,,stamp", because the check counts on them.
  exit.resume = core.commandLine.NodeText + "," + (LocalCall(node) ? "" : LineDevice(node)) + "," +
                own.ExitStampText();
  // The wait grows with the speed code, 9 seconds for code 0 and 12 for code 3. The record and the
  // files are already written by then.
  WaitSeconds(node, node.cycle.terminal.SpeedCode + 9);
  throw exit;
}

// Entry 2 writes the record buffer as it is now to the node's own record and releases the message
// file's lock. Any other entry saves the whole session.
void SaveSessionForDoor(Node& node, int entry) {
  if (entry == 2) {
    WriteMessageRecord(node, node.cycle.core.NodeRecordNumber);
    NodeLock(node, LockAction::ReleaseMessageFile);
    return;
  }
  UpdateNodeRecord(node, [&](NodeRecord& record) { FillExitColumns(node, record); });
  node.cycle.ErrorCode = 0;
  // A failure here is logged but does not stop the exit: the node can still resume from the
  // record, with the values of this file missing.
  if (!WriteWholeFile(node, SessionRestoreFileName(node), RestoreFileText(node))) {
    WriteCallersLog(node, "Cannot write " + SessionRestoreFileName(node), LogKind::Untimed);
  }
  const std::string& marked = node.cycle.library.MarkedFiles;
  // The names in the list are each ended by a CR, so the added CR LF makes one empty line at the
  // end, which ReadMarkedFilesFile drops. With nothing marked no file is written.
  if (!marked.empty()) WriteWholeFile(node, MarkedFilesFileName(node), marked + "\r\n");
  node.cycle.ErrorCode = 0;
}

// False means there was no file to read. A file that ends early still gives true: the values read
// so far are in place and the others keep what they had.
bool ReadSessionRestoreFile(Node& node) {
  FileTable& files = NodeFiles(node);
  const std::string name = SessionRestoreFileName(node);
  if (!FileExists(node, name) || files.Open(WorkFile, name, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    WriteCallersLog(node, "No " + name + ": resumed with what the node record holds",
                    LogKind::Untimed);
    return false;
  }
  int line = 0;
  std::string value;
  // The node wrote every line itself: each is taken as it stands, whatever it begins with.
  while (line < kRestoreLines && !files.Eof(WorkFile) && files.ReadLine(WorkFile, value) == 0) {
    if (value.size() > kMaxRestoreValue) value.resize(kMaxRestoreValue);
    // The count goes up before the call, so the first line is number 1, as in the cases of
    // TakeRestoreLine.
    TakeRestoreLine(node, ++line, value);
  }
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  if (line < kRestoreLines) {
    WriteCallersLog(node, name + " short: " + IntegerText(line) + " of 28 lines", LogKind::Untimed);
  }
  return true;
}

void ReadMarkedFilesFile(Node& node) {
  const std::string name = MarkedFilesFileName(node);
  if (!FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  FileTable& files = NodeFiles(node);
  if (files.Open(WorkFile, name, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return;
  }
  std::string& marked = node.cycle.library.MarkedFiles;
  marked.clear();
  std::vector<std::string> names;
  std::string line;
  // One line more than the limit may be read. For 1000 names that is the empty last line, which is
  // removed again; for a longer list it is another name, and the count of 1001 shows that the list
  // is too long.
  while (static_cast<int>(names.size()) <= kMaxMarkedNames && !files.Eof(WorkFile) &&
         files.ReadLine(WorkFile, line) == 0) {
    names.push_back(TrimBlanks(line.substr(0, kMaxMarkedName)));
  }
  files.Close(WorkFile);
  // The last line is the empty one after the list.
  if (!names.empty() && names.back().empty()) names.pop_back();
  for (const std::string& each : names) {
    // A list over the limit is dropped as a whole, not cut to its first 1000 names.
    if (!each.empty() && names.size() <= static_cast<std::size_t>(kMaxMarkedNames)) marked += each + "\r";
  }
  // The list is used once. If it stayed, a later exit with nothing marked would write no new file
  // and the old names would come back.
  DeleteFileIfExists(node, name);
  node.cycle.ErrorCode = 0;
}

// Everything the record holds is set first, because the files read afterwards refine it: the
// restore file replaces the logon time text and the automatic logoff with its own values. If the
// record cannot be read, the session is left untouched.
void RestoreSessionAfterDoor(Node& node) {
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  NodeRecord record;
  if (!ReadNodeRecord(node, core.NodeRecordNumber, record)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  node.cycle.messages.MessageRecordBuffer.SetText(40, 2, "00");

  t.ErrorCorrectingLink = record.ErrorCorrectingLink() != 0;
  t.EightBitLine = record.EightBitLine() != 0;
  t.SpeedCode = record.SpeedCode();
  // The record keeps only the speed code. The speed comes from the table, and the description is
  // built after it.
  t.ConnectSpeed = static_cast<Single>(Val(SpeedTableEntry(t.SpeedCode)));
  BuildConnectDescription(node);
  t.UpperCaseOnly = record.UpperCaseOnly() != 0;
  library.RequestBytes = record.RequestBytes();
  library.BatchTransferActive = record.BatchTransferActive();
  t.GraphicsMode = record.GraphicsMode();
  t.LogonTimeText = record.MainLogonTimeText();

  const int direction = record.TransferDirection();
  core.TransferDirection = static_cast<int16_t>(direction);
  // The mirror of the saving side: 1 and 2 are also a transfer's direction, while the logon door's
  // 3 stays with the core alone.
  if (direction == 1 || direction == 2) library.transfer.TransferDirection = direction;
  const char code = record.UsedProtocolCode();
  library.UsedProtocolCode = code == ' ' || code == '\0' ? "" : std::string(1, code);
  core.UncountedSeconds = Double(record.UncountedSeconds());
  core.SectionNumber = record.SectionNumber();

  std::string menu;
  for (char c : record.MenuName()) {
    if (c != ' ') menu += c;
  }
  if (!menu.empty()) {
    const FileSpec main = SplitFileSpec(node.config.MainMenuFile, true);
    menu = main.path + menu + main.extension;
  }
  t.CurrentMenuFile = menu;
  t.MenuMode = !menu.empty();

  core.LocalSession = record.ConsoleSession();
  core.LocalOnlyNode = record.LocalOnlyNode() != 0;
  std::string conference = TrimBlanks(record.ConferenceWord());
  // The main board is no conference to join, so its name becomes an empty text.
  if (UpperCase(conference) == "MAIN") conference.clear();
  node.cycle.conference.NextLinkedConference = conference;
  t.AutoLogoffRequested = record.AutoLogoffRequested();

  SelectLineSettings(node);  // the speed, and 7 bits with even parity for a 7-bit caller
  const NodeClockBytes logon = record.MainLogonTime();
  core.TimerAnchored = false;
  // The start is put back from the stored logon time, 13:05:10 giving 47110, so the time spent in
  // the door counts as part of the call. The running clock must be taken from the wall clock
  // again, since this run has no mark for the old one. StartSessionClock would not do here: it
  // would begin the session now.
  core.SessionStartTimer = Double(logon.hours * 3600 + logon.minutes * 60 + logon.seconds);
  // A limit of 0 or less becomes 3 minutes, so the resumed call does not start with its time
  // already used up.
  if (node.config.SessionMinutes < 1) node.config.SessionMinutes = 3;

  RestoreNames(node, record);
  ReadSessionRestoreFile(node);
  // Needs the restore file to have been read, as the door's name is its last line.
  FindReturningDoor(node);
  NodeFiles(node).Close(WorkFile);
  node.cycle.ErrorCode = 0;
  ReadMarkedFilesFile(node);
  // Comes last, so the door's results are applied to a session that is otherwise complete.
  // EndResumedCallWithoutCaller looks at the outcome kept here.
  node.cycle.doors.RestoredRecordLoaded = ApplyDoorResultFile(node);
}

// The returned minutes are not needed; the call refreshes the elapsed time and the minutes left.
// It has to follow RestoreSessionAfterDoor, which sets the session's start.
void ChargeResumedMinutes(Node& node) { ComputeMinutesLeft(node); }

void ShowDoorReturnScreen(Node& node) {
  const std::string& file = node.cycle.doors.DoorReturnFile;
  // A door without a return text, or one that is no longer defined, has an empty name here and
  // shows nothing.
  if (TrimBlanks(file).empty()) return;
  int16_t abort = 0;
  TypeTextFile(node, file, abort, false);
}

void EndResumedCallWithoutCaller(Node& node) {
  CallerState& caller = node.cycle.caller;
  // The restored session counts as logged on: the final save charges the whole call.
  caller.LogonCompleted = caller.CallerRecordNumber >= 1 && node.cycle.doors.RestoredRecordLoaded;
  // ReleaseHandedOverLine tests this flag. Once it is off, a network connection is closed and not
  // taken over, unless an outside transfer is pending.
  node.cycle.core.ResumingSession = false;
  WriteCallersLog(node, "Caller gone at the return from " +
                            (node.cycle.doors.CurrentDoorName.empty() ? std::string("the exit")
                                                                      : node.cycle.doors.CurrentDoorName),
                  LogKind::Untimed);
}

bool HandOverMatches(Node& node, std::string_view handOver, std::string_view exitStamp,
                     bool consoleSession) {
  // The first and the last comma are used, so a device text may itself contain commas. With fewer
  // than two commas the text cannot be a hand-over and is refused.
  const std::size_t first = handOver.find(',');
  const std::size_t last = handOver.rfind(',');
  if (first == std::string_view::npos || first == last) return false;
  if (handOver.substr(0, first) != node.cycle.core.commandLine.NodeText) return false;
  if (handOver.substr(last + 1) != exitStamp) return false;
  const std::string device(handOver.substr(first + 1, last - first - 1));
  // A console session passes only with an empty device; a text that names a line belongs to
  // another kind of call.
  if (consoleSession) return device.empty();
  // The line's name and a device on 3, not the device itself: a line that hung up answers no
  // terminal questions any more, and behind the name a new line may have taken its place;
  // the call on it is still to be ended as a call.
  if (device.empty() || device != LineDevice(node) || !node.handedOverLine) return false;
  struct stat three{};
  if (fstat(3, &three) != 0) return false;
  // A network line hands over the caller's connection, a serial line its device.
  return IsNetworkLineValue(device) ? S_ISSOCK(three.st_mode) : S_ISCHR(three.st_mode);
}

void ReleaseHandedOverLine(Node& node) {
  if (!node.handedOverLine) return;
  // Cleared before anything else, so a second call cannot close descriptor 3 after the number has
  // been given to another file.
  node.handedOverLine = false;
  const CoreState& core = node.cycle.core;
  // The cast gives null for a port that is not a network line, and descriptor 3 is then simply
  // closed.
  auto* network = dynamic_cast<NetworkLine*>(node.platform.port.get());
  // The resumed call's connection becomes the network line's call; otherwise it is hung up.
  if (network != nullptr && (core.ResumingSession || core.ExternalTransferPending) && network->Adopt(3)) return;
  close(3);
}

}  // namespace morv
