/*
 * Judges a file name the caller gave in two stages: its form first, then the sysop's list of
 * refused extensions. CheckTransferFileName runs TransferNameShape, charges a device name to the
 * caller, and hands a non-sysop's upload to CheckBadExtension, which shows the help and logs the
 * attempt when a line refuses it. ViolationText must be set before the check: it tells an upload
 * from other uses, and a device name is then appended to it.
 */
#include "files/transfer_names.h"

#include <vector>

#include "callers/logon_checks.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"

namespace morv {

namespace {

// Within each list the entries have one length, three or four letters. With the minimum sizes
// tested in InDeviceLists, a name without a colon can therefore match only a whole entry: "CO" and
// "COM" are no devices, "COM1" is one.
constexpr char kShortDevices[] = "PRN:CON:AUX:NUL:";
constexpr char kLongDevices[] = "COM1:COM2:COM3:COM4:LPT1:LPT2:LPT3:SCRN:KYBD:CONS:";
constexpr std::size_t kMaxBadExtensionLines = 1000;

bool InDeviceLists(const std::string& name) {
  if (name.size() >= 3 && std::string_view(kShortDevices).find(name) != std::string_view::npos) return true;
  if (name.size() >= 4 && std::string_view(kLongDevices).find(name) != std::string_view::npos) return true;
  return false;
}

}  // namespace

TransferNameKind TransferNameShape(std::string_view rawName, bool pathAllowed, bool foreignDevices) {
  if (rawName.empty()) return TransferNameKind::Bad;
  // A "\" or a drive's colon is not refused here even when no path is allowed; the test of the
  // path part further down catches those.
  const std::string badChars = pathAllowed ? "[]|<>+=;, ?*" : "/[]|<>+=;, ?*";
  for (unsigned char c : rawName) {
    if (c >= 128 || badChars.find(static_cast<char>(c)) != std::string::npos) return TransferNameKind::Bad;
  }
  const std::string name = UpperCase(std::string(rawName));
  // The path part ends at the last "\" or "/" (or a drive's colon).
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string path = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
  const std::size_t dot = file.find('.');
  // This comes before the device tests, so "CON.A.B" is merely Bad and costs the caller no
  // violation.
  if (dot != std::string::npos && file.find('.', dot + 1) != std::string::npos) return TransferNameKind::Bad;
  if ((foreignDevices && InDeviceLists(name)) || DosNames::DeviceOf(file).kind != DosDevice::None) {
    return TransferNameKind::Device;
  }
  const std::string part = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  // The path's length includes its closing separator. An empty extension passes, an empty name
  // part does not, so ".ZIP" and "SUB\" are both Bad.
  if (path.size() > 64 || part.empty() || part.size() > 8 || ext.size() > 3) return TransferNameKind::Bad;
  // The earlier test saw the whole name; this one finds a listed device behind an extension, as in
  // "CONS.ZIP".
  if (foreignDevices && InDeviceLists(part)) return TransferNameKind::Device;
  if (!path.empty() && !pathAllowed) return TransferNameKind::Bad;
  // Holds for the sysop too: a path may go down or to another drive, but not up through "..".
  if (path.find("..") != std::string::npos) return TransferNameKind::Bad;
  return TransferNameKind::Good;
}

TransferNameKind CheckTransferFileName(Node& node, std::string_view rawName) {
  CallerState& caller = node.cycle.caller;
  // Only the sysop reaches below the download and upload paths.
  const bool sysop = caller.SysopFlag;
  const TransferNameKind kind = TransferNameShape(rawName, sysop, true);
  if (kind == TransferNameKind::Device) {
    // The count is set to the maximum, not raised by one, so a single device name uses up the
    // whole allowance.
    caller.SecurityViolationCount = node.config.MaxViolations;
    caller.ViolationText += UpperCase(std::string(rawName));
    return kind;
  }
  if (kind != TransferNameKind::Good) return kind;
  if (caller.ViolationText == "Upload " && !sysop) {
    const std::string name = UpperCase(std::string(rawName));
    const std::size_t cut = name.find_last_of("\\/:");
    const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::size_t dot = file.find('.');
    const std::string part = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    // Both parts come from the upper-cased name, which CheckBadExtension needs because it
    // upper-cases only the list's side of the comparison.
    return CheckBadExtension(node, ext, part);
  }
  return TransferNameKind::Good;
}

TransferNameKind CheckBadExtension(Node& node, const std::string& extension, const std::string& namePart) {
  const std::string list = node.config.HelpFilePrefix + "BADEXTS";
  if (!FileExists(node, list)) {
    WriteCallersLog(node, list + " NOT Found! - Extension Not Checked", LogKind::TimedIfAllEvents);
    return TransferNameKind::Good;
  }
  FileTable& files = NodeFiles(node);
  // A list that exists but cannot be opened lets the upload pass as a missing one does, only
  // without a log line.
  if (files.Open(2, list, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return TransferNameKind::Good;
  }
  std::vector<std::string> item(3);
  std::string refusedHelp;
  bool refused = false;
  for (std::size_t n = 0; n < kMaxBadExtensionLines; ++n) {
    bool ok = true;
    for (std::string& i : item) {
      // An entry cut short at the end of the list is dropped, and the search ends without a
      // refusal.
      if (files.ReadItem(2, i) != 0) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
    // The level must be strictly above the caller's: 50 refuses a caller at 49 and lets one at 50
    // pass. A line that names the extension at a lower level does not end the search, so a later
    // line can still refuse it.
    if (UpperCase(TrimBlanks(item[1])) == extension && Val(item[0]) > node.cycle.caller.CallerSecurity) {
      refused = true;
      refusedHelp = TrimBlanks(item[2]);
      break;
    }
  }
  files.Close(2);
  node.cycle.ErrorCode = 0;
  if (!refused) return TransferNameKind::Good;
  ShowBadExtensionHelp(node, refusedHelp);
  WriteCallersLog(node, "Attempted bad upload " + namePart + "." + extension, LogKind::TimedIfAllEvents);
  return TransferNameKind::Bad;
}

TransferNameKind ShowBadExtensionHelp(Node& node, const std::string& helpName) {
  const std::string prefix = node.config.HelpFilePrefix;
  // With an empty name the path would be the bare prefix, so that case goes straight to
  // BADFILE.HLP.
  if (!helpName.empty() && FileExists(node, prefix + helpName)) {
    ShowFile(node, prefix + helpName, DisplayStyle::NoPauses);
  } else if (FileExists(node, prefix + "BADFILE.HLP")) {
    ShowFile(node, prefix + "BADFILE.HLP", DisplayStyle::NoPauses);
  } else {
    WriteCallersLog(node, "Cannot find " + prefix + "BADFILE.HLP", LogKind::TimedIfAllEvents);
  }
  return TransferNameKind::Bad;
}

}  // namespace morv
