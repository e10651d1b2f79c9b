// A call that leaves the node for a program run outside it (a door of the exit form, the
// sysop's remote console, an outside transfer program) and comes back.
//
// The node writes the exit batch, a /bin/sh script, saves the call (the caller's record
// without this call's time, its node record's exit columns, the session restore file and the
// marked files) and ends with ProgramExit (ExitKind::BatchFile). main then runs the script in
// place of the node, the caller's line on descriptor 3. The line stays open all the while (a
// pseudo-terminal's last close is a hang-up; a serial line keeps DTR with HUPCL off). The
// script's last line starts the node again; it finds the call in its node record, and
// restores it only when the environment variable MORV_RESUME says this very exit handed it
// the line (a crash or a reboot must never resume a stranger's call).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// The environment variable the exit leaves for the restarted node: node text, line device
// (empty for a console session) and the exit stamp of the node record (columns 119-128),
// joined by commas.
inline constexpr const char* kResumeVariable = "MORV_RESUME";

// The exit batch as a shell script from the DOS-form lines the callers give: "CLS" clears the
// local screen, "ECHO" + text shows the text there ("ECHO OFF" and "CTTY" lines have no
// meaning here), BatchPrefix + "COMMAND /C " + a prepared command runs it in the node's
// directory on the line, "COMMAND" alone or with redirections opens an interactive shell on
// it; any other line (the return line) stands as written. Every value is one quoted word.
std::string ExitBatchScript(Node& node, const std::vector<std::string>& lines);

// Leaves the node for the exit batch with these lines (empty ones are skipped): throws
// ProgramExit. Returns only when the batch cannot be written (logged; the call goes on).
void ExitToBatchFile(Node& node, const std::vector<std::string>& lines);

// Entry 1: the return state (node record exit columns, session restore file, marked files),
// under the message-file lock. Entry 2: writes the record buffer as this node's record and
// releases the message-file lock (for a caller that holds the lock and changed a column).
void SaveSessionForDoor(Node& node, int entry);

// The call's state back at the restart of a node that left a call, ending with the door's
// results.
void RestoreSessionAfterDoor(Node& node);
// The FMS default directory file (FMS path, default name, directory extension).
std::string DefaultDirectoryFile(const Node& node);

// The session restore file's values into the call (steps of the restore, by themselves for
// the tests and the fuzzing): lines present are taken, the rest keep their values. False
// when there is no file.
bool ReadSessionRestoreFile(Node& node);
// The marked files of the call back from their file, which is then deleted.
void ReadMarkedFilesFile(Node& node);
std::string SessionRestoreFileName(const Node& node);
std::string MarkedFilesFileName(const Node& node);

// A resumed call's logon: the time since the interrupted logon counts as used (its clock
// runs from that logon), and the minutes left are computed.
void ChargeResumedMinutes(Node& node);

// A resumed call's logon: the door's return text, when the door named one.
void ShowDoorReturnScreen(Node& node);

// A resumed call whose caller is gone at the restart: it ends as a call, saved and charged.
void EndResumedCallWithoutCaller(Node& node);

// What the node read of MORV_RESUME at start: whether it names this node's exit and whether
// descriptor 3 is the configured line. Consumed by the first cycle.
bool HandOverMatches(Node& node, std::string_view handOver, std::string_view exitStamp,
                     bool consoleSession);

// Descriptor 3, the line the exit batch kept open, is closed once the node holds its own.
void ReleaseHandedOverLine(Node& node);

}  // namespace morv
