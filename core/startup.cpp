/*
 * Turns the command line and the node configuration into the values a cycle works with.
 * InitConstants parses the command line and reads the configuration, StartupAfterConfig completes
 * names and texts inside that configuration, and DeriveNodeSetupValues builds board names, work
 * paths and time limits from the result. The order matters: later steps join strings that earlier
 * ones have given their prefix, dot or directory. Results go to node.config and node.cycle, and a
 * failed read shows in ErrorCode.
 */
#include "core/startup.h"

#include "core/command_lookup.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include <unistd.h>

#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/wildcard.h"
#include "core/time_accounting.h"
#include "files/file_index.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {
namespace {

// Deletes every file a DOS pattern matches; failures are of no interest to the caller.
void DeleteMatchingFiles(Node& node, const std::string& pattern) {
  // First and Next return 0 while there is a match; any other result ends the loop, so a pattern
  // without matches deletes nothing.
  DirectorySearch search;
  for (int found = search.First(NodeNames(node), pattern); found == 0; found = search.Next())
    ::unlink(search.Current().hostPath.c_str());
}

}  // namespace

void ExpandNumericEscapes(std::string_view open, std::string_view close, std::string& text) {
  std::string out;
  size_t at = 0;
  // "A[65]B[66" shows the path: "A" is copied, 65 becomes "A", and the search goes on after the
  // "]". The next "[" has no close, so the loop stops and the rest, "B[66", is appended as it is,
  // giving "AAB[66".
  while (at < text.size()) {
    size_t start = text.find(open, at);
    if (start == std::string::npos) break;
    size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) break;
    out.append(text, at, start - at);
    std::string number = text.substr(start + open.size(), end - start - open.size());
    // A code outside a byte is kept to its low eight bits, as the byte it would have been
    // written as.
    long long code = RoundHalfEven(Val(number));
    // The mask keeps the value within 0 to 255: 321 gives 65, the letter A.
    out.push_back(static_cast<char>(static_cast<unsigned char>(code & 0xFF)));
    // The search resumes after the close, so a character just produced is never taken for the
    // start of another escape.
    at = end + close.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

void InitConstants(Node& node) {
  CoreState& core = node.cycle.core;
  // The default name is set before the parse, so that a name the parse stores there is the one
  // read below.
  core.commandLine.NodeConfigName = "MORV-PC.DEF";
  ParseCommandLine(node.commandTail, core.commandLine);
  core.NodeRecordNumber = core.commandLine.NodeRecordNumber;
  if (core.commandLine.LocalWord) node.config.PortName = "COM0";
  node.cycle.ModeWord = 1;
  ReadNodeConfig(node, core.commandLine.NodeConfigName);
  // After a failed read the names below are not copied, and ErrorCode tells the caller of this
  // function.
  if (node.cycle.ErrorCode > 0) return;

  SetKeyCheckedOutput(node);
  core.NodeCallersLogName = node.config.CallersLogName;
  node.cycle.messages.MainMessageFileName = node.config.MessagesFileName;
  node.cycle.caller.PromptBellOn = node.config.PromptBellDefault != 0;
}

void StartupAfterConfig(Node& node, const std::function<int(std::string&)>& items) {
  NodeConfig& config = node.config;
  CoreState& core = node.cycle.core;

  BuildCommandTables(node);
  // The names below are joined without a separator, so the extension has to bring its own dot:
  // "HLP" becomes ".HLP", and an empty one stays empty.
  if (!config.HelpFileExtension.empty() && config.HelpFileExtension[0] != '.')
    config.HelpFileExtension = "." + config.HelpFileExtension;
  // The full text is kept before the cut. With "ZIP.X" the full form stays "ZIP.X" and the default
  // extension becomes "ZIP".
  core.FullArchiveExtension = config.DefaultArchiveExtension;
  size_t dot = config.DefaultArchiveExtension.find('.');
  if (dot != std::string::npos) config.DefaultArchiveExtension.erase(dot);
  // The prefix is added in place, so this needs freshly read names; a second pass over the same
  // configuration would prefix them twice.
  for (std::string* help : {&config.PrivacyHelpName, &config.LineEditorHelpName,
                            &config.ReaderHelpName, &config.GraphicsHelpFile})
    *help = config.HelpFilePrefix + *help;
  config.UploadCategoryFileName =
      config.HelpFilePrefix + config.UploadCategoryFileName + config.HelpFileExtension;
  core.MessageFileDirectory = DosDirectoryPart(config.LogonFileName);

  for (std::string* text : {&config.AsciiUploadAckText, &config.InterimModeOnText,
                            &config.InterimModeOffText, &config.Position300,
                            &config.ConfiguredEmphasis})
    ExpandNumericEscapes("[", "]", *text);

  // With this outcome the escapes are already expanded, but the port, directory and library values
  // below stay untouched.
  if (node.cycle.ModeWord == -62) return;

  core.LocalOnlyNode = IsLocalPortName(config.PortName);
  if (core.LocalOnlyNode) config.ExitAfterCall = TrueValue;
  node.cycle.caller.IdlePortMode = config.PortModeSetting.empty() ? "M" : config.PortModeSetting;
  if (config.SeenByText.size() < 2) config.SeenByText = std::string(1, '\x01');
  core.SmartTextMarker = std::string(1, static_cast<char>(config.SmartTextMarkerCode & 0xFF));
  if (config.MacroVariableCount < 13) config.MacroVariableCount = 13;
  if (!config.DefaultDirectoryName.empty()) {
    node.cycle.library.DirectoryFileName =
        config.FmsDirectoryName + config.DefaultDirectoryName + "." + config.DirExtension;
    node.cycle.library.LibraryDirectoryName = config.LibraryDirectoryPrefix +
                                              config.DefaultDirectoryName + "." +
                                              config.LibraryDirExtension;
  }
  // The paths are read through `items`, so the configuration file must still be open here.
  ReadDownloadPaths(node, items);
  LoadFileIndex(node);

  if (!config.LibraryDrive.empty()) {
    node.cycle.library.LibraryAvailable = true;
    // Work files a library listing left behind go, unless a caller is on line now.
    if (!CarrierNow(node)) {
      DeleteMatchingFiles(node, config.LibraryWorkPath + core.commandLine.NodeSuffix +
                                    "DK*.ARC");
    }
  }
}

void DeriveNodeSetupValues(Node& node) {
  NodeConfig& config = node.config;
  CoreState& core = node.cycle.core;
  const MessageState& messages = node.cycle.messages;

  std::string board = DosFileNamePart(messages.MainMessageFileName);
  // When there is no dot, find returns npos and min turns that into the size, so nothing is
  // erased.
  board.erase(std::min(board.size(), board.find('.')));
  // The board's name comes from its message file: "MESSAGES.DEF" gives "MAIN", and "SALESM.DEF"
  // loses its extension and the final M to give "SALES".
  if (board == "MESSAGES") {
    board = "MAIN";
  } else if (!board.empty() && board.back() == 'M') {
    board.pop_back();
  }
  core.MainBoardName = board;
  // Re-run for a caller inside a subboard, the set-up keeps the board and news the join
  // chose, and the main board's news (the subboard's configuration moved the directory).
  if (!(messages.SubboardFlag && messages.InConference)) {
    core.CurrentBoardName = board;
    core.MainNewsFileName = core.MessageFileDirectory + board + ".NWS";
    core.NewsFileName = core.MainNewsFileName;
  }

  core.NodeWorkPath = DosDirectoryPart(config.CallersLogName);
  core.ArchiveListFile = core.NodeWorkPath + "AWRK" + core.commandLine.NodeText + ".DEF";
  // Only the last drive letter counts: "CDE" gives "E:FREESPAC.UPL". An empty list leaves the name
  // starting with the colon.
  std::string drives = config.DownloadDrives;
  core.FreeSpaceFile = (drives.empty() ? std::string() : drives.substr(drives.size() - 1)) +
                       ":FREESPAC.UPL";
  std::string sysop = config.SysopFirstName + " " + config.SysopLastName + "  ";
  core.SysopFullName = sysop.substr(0, 22);
  core.DescribeAfterUpload = config.DescribeBeforeUpload == 0;
  core.WildcardSearchFileExists =
      !config.WildcardSearchFileName.empty() && FileExists(node, config.WildcardSearchFileName);
  // These saved limits are what WarnOfEvent goes back to when no password entry applies, so they
  // must be taken from the configuration before a call changes it.
  SaveConfiguredTimeLimits(node);
  core.EventSeconds = EventSecondsOf(config.EventTime);

  // Only the node's own configuration sets the current message and user files; under another
  // configuration they keep the values they had.
  if (core.ConfigFileOpenName == core.commandLine.NodeOwnConfigName) {
    node.cycle.messages.MessageFileName = config.MessagesFileName;
    node.cycle.caller.CurrentUserFileName = config.UsersFileName;
  }
  core.SessionAllowedSeconds = Double(config.SessionMinutes) * 60.0;
}

}  // namespace morv
