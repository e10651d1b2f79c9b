/*
 * Turns a failed level check into a help text, a log line and a count, and past the configured
 * maximum into a lock-out. RecordSecurityViolation leaves the new level in the caller state and
 * the closing message in OutputLine; WriteCallerSecurity then sends the one and stores the other,
 * so it has to run second. Dropped carriers are counted apart from this.
 */
#include "callers/security.h"

#include <string>

#include "callers/logon_checks.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

void RecordSecurityViolation(Node& node) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  // Stacked answers are dropped outside the file section, whose batch lists go on.
  if (node.cycle.core.FileSectionCode == 0) DiscardPendingInput(node);
  std::string help = config.ViolationHelpFile;
  // The search is case-sensitive. Without DOWNVIO.HLP on disk the general help file stays chosen.
  if (caller.ViolationText.find("Download") != std::string::npos ||
      caller.ViolationText.find("Mark") != std::string::npos) {
    const std::string download = config.HelpFilePrefix + "DOWNVIO.HLP";
    if (FileExists(node, download)) help = download;
  }
  if (!ShowFile(node, help, DisplayStyle::Stoppable)) {
    SendLine(node, "Sorry, " + caller.CallerFirstName + ", action not permitted");
  }
  if (node.gone()) return;
  WriteCallersLog(node, "SV!-" + caller.ViolationText, LogKind::Untimed);
  PlayTune(node, 3);
  // Stops at the int16_t maximum; one more step would not fit the type.
  if (caller.SecurityViolationCount < 32767) ++caller.SecurityViolationCount;
  // Compared after the increment: with a maximum of 3, the fourth violation locks out.
  if (config.MaxViolations != 0 && caller.SecurityViolationCount > config.MaxViolations &&
      caller.CallerRecordNumber >= 1) {
    node.cycle.OutputLine = caller.CallerSecurity <= config.MinLogonSecurity
                                ? std::string()
                                : "SECURITY VIOLATION!  Sysop can reinstate";
    caller.CallerSecurity = LockedOutLevel;
    caller.LockOutPending = true;
  }
}

void WriteCallerSecurity(Node& node) {
  CallerState& caller = node.cycle.caller;
  if (!node.cycle.OutputLine.empty()) {
    const std::string line = node.cycle.OutputLine;
    SendLine(node, line);
  }
  SetDenyReason(node, deny::AutoLockout);
  const int16_t level = caller.CallerSecurity;
  PatchCallerRecord(node, [level](Record& record) { record.SetInt16(47, level); });
  caller.UserRecordBuffer.SetUserRecSecurity(level);
}

void CountDroppedCarrier(Node& node) {
  CallerState& caller = node.cycle.caller;
  if (caller.Limits.DropLimit != 0) return;
  // The working count and the main board's count that the end-of-call save writes.
  for (int16_t* count : {&caller.DroppedCarrierCount, &caller.MainCounters.DroppedCarriers}) {
    ++*count;
    // A count at 32000 goes to 32001 here and so back to 0.
    if (*count > 32000) *count = 0;
  }
}

}  // namespace morv
