#include "core/main_commands.h"

#include <optional>
#include <string>

#include "callers/logon_checks.h"
#include "callers/number_field.h"
#include "core/command_loop.h"
#include "core/command_translators.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "doors/doors.h"
#include "files/archive_view.h"
#include "files/cdrom.h"
#include "files/directory_files.h"
#include "files/library_disks.h"
#include "messages/message_dialogue.h"
#include "messages/message_file.h"
#include "transfers/external_protocols.h"
#include "platform/dos_files.h"
#include "terminal/display_files.h"
#include "terminal/menus.h"
#include "terminal/output.h"
#include "terminal/voice.h"
#include "transfers/protocols.h"

namespace morv {

namespace {

// The message part's entry that builds the message index (quietly: no listing).
constexpr int16_t MessageIndexEntry = 5;
// The file section's display and download codes.
constexpr int16_t DisplayFileCode = 1;
constexpr int16_t DownloadCode = 3;
// The voice phrase of the door menu.
constexpr int DoorPhrase = 5;
constexpr int WorkFileNumber = 2;
constexpr int16_t DoorMenuElement = 5;
constexpr int16_t PageLengthMost = 255;
constexpr int RecoverMostNumber = 9999;
constexpr std::size_t ProtocolNameMost = 4096;

// The end of every body: an entry a called part asked for, else the command loop's end.
Entry Finish(Node& node, std::optional<Entry> jump = std::nullopt) {
  return jump ? *jump : EndCommand(node);
}

// A node that answers no calls opens doors only when it is set to.
bool AnswersForDoors(const Node& node) {
  return node.config.RingsToAnswer != 0 || node.config.DoorsWithoutModem != 0;
}

bool TimeLockApplies(const Node& node, int16_t bit, bool exempt) {
  return !exempt && (node.config.TimeLockFlags & bit) != 0;
}

}  // namespace

Entry OpenDoorCommand(Node& node, int16_t) {
  const NodeConfig& config = node.config;
  TerminalState& t = node.cycle.terminal;
  if (!AnswersForDoors(node) || config.DoorsEnabled == 0) {
    SendLine(node, NoDoorsText);
    return Finish(node);
  }
  if (TimeLockApplies(node, TimeLockDoors, node.cycle.core.ResumedOrExternal) &&
      !CheckDownloadTimeLock(node)) {
    return Finish(node);
  }
  for (;;) {
    std::string menu = config.MenuFiles[DoorMenuElement];
    SpeakPhrase(node, DoorPhrase);
    t.NoContinuousWord = true;
    bool listed = false;
    const bool found = FindMenuOption(node, menu, DoorMenuOptions(), listed);
    if (node.gone() || !found) return Finish(node);
    // A door the menu lists may run without a record in the door definition file.
    std::string option = node.cycle.core.CommandWord;
    const bool inMenu = listed || FindWordInListFile(node, menu, option);
    node.cycle.core.CommandWord = t.WorkFileName;
    OpenDoor(node, !inMenu);
    if (node.gone() || node.cycle.caller.LockOutPending) return Finish(node);
  }
}

Entry ViewArchiveCommand(Node& node, int16_t) {
  ViewArchive(node);
  // A caller lost while viewing ends the session like any other: the call's minutes and
  // counters are saved before the after-call work.
  return Finish(node);
}

Entry ProtocolCommand(Node& node, int16_t) {
  CallerState& caller = node.cycle.caller;
  TransferState& lists = node.cycle.library.transfer;
  if (!lists.OfferBuilt) SetDefaultProtocol(node);
  if (node.gone()) return Finish(node);
  // A blank marks a line not offered, so only a code that is no blank can be found.
  std::size_t n = std::string::npos;
  if (!caller.DefaultProtocol.empty() && caller.DefaultProtocol[0] != ' ') {
    n = lists.ProtocolCodes.find(caller.DefaultProtocol[0]);
  }
  if (n == std::string::npos) n = lists.ProtocolLetters.find('N');
  const std::string current =
      n < lists.ProtocolCodes.size() ? lists.ProtocolCodes.substr(n, 1) : std::string();
  SendLine(node, "Current Protocol: " + current);
  if (node.gone()) return Finish(node);
  // Only a choice made now becomes the default: an earlier transfer's code does not.
  node.cycle.library.UsedProtocolCode.clear();
  ChooseTransferProtocol(node, 3, !caller.ExpertMode, "Default ");
  if (node.gone()) return Finish(node);
  const std::string& used = node.cycle.library.UsedProtocolCode;
  if (!used.empty()) caller.DefaultProtocol = used.substr(0, 1);
  int16_t abortCounter = 0;
  const std::string line = ("Protocol: " + lists.ProtocolName).substr(0, ProtocolNameMost);
  EmitTextBuffer(node, line, abortCounter);
  if (node.gone()) return Finish(node);
  SendLineEnds(node, 1);
  return Finish(node);
}

Entry SetPageLength(Node& node, int16_t) {
  TerminalState& t = node.cycle.terminal;
  const std::optional<int> length =
      EditNumberField(node, {"Page Length", t.PageLength, 0, PageLengthMost, true});
  if (length) t.PageLength = static_cast<int16_t>(*length);
  return Finish(node);
}

Entry LibraryArchiveCommand(Node& node, int16_t) {
  if (!node.cycle.library.CdRomActive) {
    RunLibraryDiskCommand(node, LibraryStep::Archive);
  }
  return Finish(node);
}

Entry ChangeLibraryDiskCommand(Node& node, int16_t) {
  LibraryState& library = node.cycle.library;
  if (!library.CdRomActive) {
    RunLibraryDiskCommand(node, LibraryStep::ChooseDisk);
    return Finish(node);
  }
  ListCdRomDisks(node, CdRomListMode::ChooseDisk);
  if (node.gone()) return Finish(node);
  if (library.UploadAbandoned) {
    // The caller left the choice unanswered: the disk in use stays.
    library.UploadAbandoned = false;
    return Finish(node);
  }
  SizeDirectoryLists(node);
  return Finish(node);
}

Entry LibraryDownloadCommand(Node& node, int16_t) {
  const LibraryState& library = node.cycle.library;
  if (TimeLockApplies(node, TimeLockLibrary, node.cycle.core.ResumedAfterExternal) &&
      !CheckDownloadTimeLock(node)) {
    return Finish(node);
  }
  if (!library.CdRomActive && library.CurrentLibraryDisk == "0000") {
    SendLine(node, NoLibraryDiskText);
    return Finish(node);
  }
  if (!library.CdRomActive) {
    RunLibraryDiskCommand(node, LibraryStep::OrderingNotice);
    if (node.gone()) return Finish(node);
  }
  return Finish(node, FileSectionCommand(node, DownloadCode));
}

Entry ShowCommentsFile(Node& node, int16_t) {
  TerminalState& t = node.cycle.terminal;
  PlayTune(node, 7);
  t.WorkFileName = node.config.CommentsFileName;
  if (!t.OutputUnstoppable) {
    node.cycle.OutputLine = CommentsAbortHint;
    EmitOutputLine(node, OutputMode::AlertLineEndsAround);
    if (node.gone()) return Finish(node);
  }
  return Finish(node, FileSectionCommand(node, DisplayFileCode));
}

Entry RecoverMessages(Node& node, int16_t) {
  bool restoredAny = false;
  TerminalMessageDialogue dialogue;
  for (;;) {
    const std::optional<int> number = EditNumberField(node, {"Recover Msg #", 0, 1, RecoverMostNumber});
    if (node.gone()) return Finish(node);
    if (!number) break;
    ReopenMessageFile(node);
    if (node.gone()) return Finish(node);
    bool restored = false;
    RestoreMessage(node, *number, restored, dialogue);
    if (node.gone()) return Finish(node);
    restoredAny = restoredAny || restored;
  }
  if (!restoredAny) return Finish(node);
  return Finish(node, CallMessageSub(node, MessageIndexEntry, true));
}

Entry DeleteComments(Node& node, int16_t) {
  const bool yes = AskYesNo(node, "Delete comments (Y,[N])", false, false);
  if (yes) OpenFileForOutput(node, node.config.CommentsFileName);
  NodeFiles(node).Close(WorkFileNumber);
  return Finish(node);
}

Entry RemoteDosCommand(Node& node, int16_t) {
  if (!AnswersForDoors(node)) {
    SendLine(node, NoRemoteDosText);
    return Finish(node);
  }
  if (node.cycle.core.LocalSession && !node.cycle.core.commandLine.DebugMode) {
    SendLine(node, RemoteSysopsOnlyText);
    return Finish(node);
  }
  // Leaves the program through the exit batch file when it runs.
  OpenRemoteDosConsole(node);
  return Finish(node);
}

}  // namespace morv
