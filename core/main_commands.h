// The main board's own commands that are more than one call into another area: doors,
// the default protocol, the page length, the sysop's comments file and message recovery,
// remote DOS, the library disk commands and the main program's side of viewing an archive.
//
// Each takes the command number it runs for and returns the entry to go on with
// (CommandLoopTop: prompt again). A caller who is gone leaves through NegativeModeDispatch
// (ModeWord -1 there is EndSession); a lock-out pending after a step writes the caller's
// level and refuses the caller.
#pragma once

#include <cstdint>

#include "core/main_program.h"

namespace morv {

struct Node;

Entry OpenDoorCommand(Node& node, int16_t command);            // 4
Entry ViewArchiveCommand(Node& node, int16_t command);         // 26, 45
Entry ProtocolCommand(Node& node, int16_t command);            // 30
Entry SetPageLength(Node& node, int16_t command);              // 32
Entry LibraryArchiveCommand(Node& node, int16_t command);      // 39
Entry ChangeLibraryDiskCommand(Node& node, int16_t command);   // 40
Entry LibraryDownloadCommand(Node& node, int16_t command);     // 41
Entry ShowCommentsFile(Node& node, int16_t command);           // 50
Entry RecoverMessages(Node& node, int16_t command);            // 52
Entry DeleteComments(Node& node, int16_t command);             // 53
Entry RemoteDosCommand(Node& node, int16_t command);           // 56

// The texts of the abort hint of the comments file and of the refusals.
inline constexpr char CommentsAbortHint[] = "* Ctrl-K(^K) / ^X aborts. ^S suspends, ^Q resumes *";
inline constexpr char NoDoorsText[] = "No doors available";
inline constexpr char NoRemoteDosText[] = "Remote DOS unavailable";
inline constexpr char RemoteSysopsOnlyText[] = "Only for remote SysOps";
inline constexpr char NoLibraryDiskText[] = "You must select a Library disk first!";

// The download time lock's bits in TimeLockFlags.
constexpr int16_t TimeLockDoors = 1;
constexpr int16_t TimeLockLibrary = 2;

}  // namespace morv
