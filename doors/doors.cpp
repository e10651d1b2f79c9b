/*
 * Decides whether a caller may use a door, prepares its files and runs it, either as a child of
 * the node or by leaving through a batch file. OpenDoor checks that the program exists, looks for
 * the door's record, compares levels, then takes the record's settings into the door state before
 * anything is announced. A child door comes back here and its results are applied at once; the
 * exit form hands over a list of batch lines instead, as the remote console does. The definition
 * file and the program checks share one file number, so one must be closed before the other
 * starts.
 */
#include "doors/doors.h"

#include <cstdio>

#include "callers/questionnaires.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "doors/door_exit.h"
#include "doors/door_results.h"
#include "doors/drop_files.h"
#include "doors/external_program.h"
#include "files/file_index.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
constexpr int CallersLogFile = 4;
constexpr int UserFile = 5;
// More records than any door list holds: a runaway file is not read to its end.
constexpr int kMaxDoorRecords = 2000;

// The number at the start of a level field, when it fits in 16 bits.
std::optional<int16_t> LevelOf(const std::string& value) {
  // The range is checked before narrowing: 99999 would otherwise wrap to -31073 and admit nearly
  // anyone. An empty field counts as 0, so an empty highest level turns away a caller at level 20.
  const long long number = RoundHalfEven(Val(value));
  if (number < -32768 || number > 32767) return std::nullopt;
  return static_cast<int16_t>(number);
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// The door's name is taken from CurrentDoorName, which must be set before the call; the text
// passed in ends with a blank for that reason.
void Refuse(Node& node, const std::string& text) {
  TerminalState& t = node.cycle.terminal;
  SendLineEnds(node, 1);
  SendLineWithEnds(node,
                   t.HighlightColor[7] + text + t.HighlightColor[10] +
                       node.cycle.doors.CurrentDoorName + t.NormalColor,
                   2);
  PauseForMore(node, "", false, false, false);
}

// The program is not there: said on the local screen and in the callers log only.
void MissingDoorProgram(Node& node) {
  node.cycle.OutputLine = "Missing door program";
  WriteCallersLog(node, "Missing door program " + node.cycle.core.CommandWord,
                  LogKind::TimedIfAllEvents);
  node.cycle.terminal.LocalDisplayOn = true;
  WriteLocalLine(node, node.cycle.OutputLine, 1);
}

// Existence is tested by opening the file. The file number is closed and the error code cleared on
// failure too, so a missing program does not look like an error to later code.
bool ProgramExists(Node& node, const std::string& name) {
  if (name.empty()) return false;
  OpenTextForInput(node, name, WorkFile);
  const bool found = node.cycle.CheckResult == TrueValue;
  NodeFiles(node).Close(WorkFile);
  node.cycle.ErrorCode = 0;
  return found;
}

// Without a blank, find gives npos and substr takes the whole text; "DOORS\HELLO.BAT 7" gives
// "DOORS\HELLO.BAT". A blank command gives an empty name, which ProgramExists reports as not
// found.
std::string FirstWord(const std::string& command) {
  const std::string trimmed = TrimBlanks(command);
  return trimmed.substr(0, trimmed.find(' '));
}

// Nothing an earlier door or call left reaches this door.
void DeleteStaleDoorFiles(Node& node) {
  DeleteFileIfExists(node, DoorResultFileName(node));
  DeleteFileIfExists(node, DoorSysFileName(node));
  DeleteFileIfExists(node, DoorInfoFileName(node));
  node.cycle.ErrorCode = 0;
}

}  // namespace

// Reading goes on from the current position, so calling again finds the next record of the same
// name. A record is eleven items counted off in a row, and the limit on records applies to each
// call.
std::optional<DoorRecord> FindDoorRecord(Node& node, std::string_view name) {
  FileTable& files = NodeFiles(node);
  for (int count = 0; count < kMaxDoorRecords; ++count) {
    DoorRecord record;
    for (int field = 1; field <= kDoorRecordFields; ++field) {
      if (files.Eof(WorkFile) || files.ReadItem(WorkFile, record.fields[field]) != 0) {
        return std::nullopt;
      }
    }
    if (record[1] == name) return record;
  }
  return std::nullopt;
}

void OpenDoor(Node& node, bool definedDoorsOnly) {
  CoreState& core = node.cycle.core;
  DoorState& door = node.cycle.doors;
  TerminalState& t = node.cycle.terminal;
  const std::string commandWord = core.CommandWord;
  if (commandWord.empty() || UpperCase(commandWord) == "NONE") return;
  if (!ProgramExists(node, commandWord)) {
    MissingDoorProgram(node);
    return;
  }
  // "DOORS\HELLO.BAT" becomes "HELLO", the name that records are compared with, case included.
  door.CurrentDoorName = SplitFileSpec(commandWord, false).name;

  bool childForm = false;
  std::string command;
  CommandCodes codes = CommandCodes::Templates;
  std::optional<DoorRecord> record;
  // A record whose level field cannot be read is passed over: the search goes on.
  const int16_t security = node.cycle.caller.CallerSecurity;
  const char* refusal = nullptr;
  OpenTextForInput(node, node.config.DoorDefinitionFileName, WorkFile);
  if (node.cycle.CheckResult == TrueValue) {
    // Each pass overwrites the record, so when the search runs out after unreadable levels it is
    // empty and the door counts as one without a record.
    while ((record = FindDoorRecord(node, door.CurrentDoorName))) {
      const std::optional<int16_t> lowest = LevelOf((*record)[2]);
      if (!lowest) continue;
      if (*lowest > security) {
        refusal = "Too low security to use door ";
        break;
      }
      const std::optional<int16_t> highest = LevelOf((*record)[9]);
      if (!highest) continue;
      // Both limits are inclusive, and the first record with two readable levels decides: level 20
      // passes 10 to 100 but not 0 to 10. Later records of the door are not looked at.
      if (*highest < security) refusal = "Too high security to use Door ";
      break;
    }
    // Closed before the program check below, which opens the same file number.
    NodeFiles(node).Close(WorkFile);
  }
  node.cycle.ErrorCode = 0;
  if (refusal != nullptr) {
    Refuse(node, refusal);
    return;
  }

  if (!record) {
    if (definedDoorsOnly) return;
    // Without a record the door is started by its bare name and the node number, for example
    // "HELLO 1", and always in the exit form.
    command = door.CurrentDoorName + " " + core.commandLine.NodeId;
  } else {
    // The record's command may name another program than the one asked for, so it is checked
    // separately. The log line still shows CommandWord.
    if (!ProgramExists(node, FirstWord((*record)[5]))) {
      MissingDoorProgram(node);
      return;
    }
    childForm = (*record)[4] == "S";
    command = (*record)[5];
    codes = CommandCodes::SmartTextAndTemplates;
    door.DoorReturnFile = (*record)[7];
    door.DoorTimeLimit = ToInt16(Val((*record)[8]));
    door.DropFileType = (*record)[11];
    const std::string& questionnaire = (*record)[3];
    if (!TrimBlanks(questionnaire).empty()) {
      RunQuestionnaire(node, questionnaire);
      if (node.gone()) return;
    }
    t.WordLimit = 0;
    t.InputWordCount = 0;
  }
  // Expanded once, here: the child run and the exit batch take it as it stands.
  const std::string prepared = ShellCommandLine(node, command, codes);

  const LocalTime now = node.platform.clock->Now();
  const std::string time = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  const std::string date =
      TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year);
  // Only the banner changes for a registration; the log and the door state keep the door's own
  // name.
  const std::string shownName = core.TransferDirection == 3 ? "Registration" : door.CurrentDoorName;
  node.cycle.OutputLine = t.HighlightColor[10] + shownName + t.HighlightColor[9] + " door loaded at " +
                          t.HighlightColor[10] + time + t.HighlightColor[9] + " on " +
                          t.HighlightColor[10] + date + t.NormalColor;
  EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
  if (node.gone()) return;
  WriteCallersLog(node, door.CurrentDoorName + " door opened at " + time, LogKind::Untimed);

  // The old files must go before the new drop file is written, or this would delete the one meant
  // for the door.
  DeleteStaleDoorFiles(node);
  WriteDoorInfoFile(node);

  if (!childForm) {
    ExitToBatchFile(node,
                    {node.config.BatchPrefix + "COMMAND /C " + prepared, node.config.ExitBatchReturnLine});
    return;
  }
  // Saved before the door runs, because the results are applied to the stored record and the call
  // then takes its values from there; unsaved changes would be lost.
  SaveCallerAtLogoff(node, false);
  NodeFiles(node).Close(CallersLogFile);
  NodeFiles(node).Close(UserFile);
  RunExternalProgram(node, prepared, CommandCodes::Prepared);
  // The log was closed for the door, so the remembered name no longer stands for an open file.
  core.OpenCallersLogName.clear();
  OpenCallersLog(node);
  core.ResumingSession = true;
  ApplyDoorResultFile(node);
  // Only a record can select the child form, so this text belongs to the current door and not to
  // an earlier one.
  if (!door.DoorReturnFile.empty()) {
    int16_t abort = 0;
    TypeTextFile(node, door.DoorReturnFile, abort, false);
  }
  core.ResumingSession = false;
}

void OpenRemoteDosConsole(Node& node) {
  const NodeConfig& config = node.config;
  std::string device = config.RemoteConsoleDevice;
  if (device.empty()) {
    // The last character of the port name is the port's digit, so "COM2" gives "COM2". An empty
    // name is handled apart because substr would throw on it.
    device = "COM" + (config.PortName.empty() ? std::string() : config.PortName.substr(config.PortName.size() - 1));
  }
  std::vector<std::string> lines;
  // CTTY moves the whole console to the device and needs "CTTY CON" afterwards to give it back.
  // The other form redirects just the one shell, as in "COMMAND >COM2 <COM2", and has nothing to
  // undo.
  if (config.RemoteConsoleByCtty != 0) {
    lines = {"ECHO OFF", "CTTY " + device, config.BatchPrefix + "COMMAND", "CTTY CON",
             config.ExitBatchReturnLine};
  } else {
    lines = {"ECHO OFF", config.BatchPrefix + "COMMAND >" + device + " <" + device,
             config.ExitBatchReturnLine};
  }
  MakeClockText(node);
  // The log line and the messages come before the exit, since nothing after it runs when the exit
  // is there.
  WriteCallersLog(node, "Exited to DOS at " + node.cycle.core.TimeOfDayText, LogKind::Untimed);
  SendLine(node, "MORV-PC " + node.cycle.core.VersionText);
  SendLine(node, "SysOp in Remote Console mode");
  ExitToBatchFile(node, lines);
}

}  // namespace morv
