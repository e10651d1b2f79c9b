// Multi-node locking and environment detection.
//
// Several nodes (separate processes) share the message file, the user file and list files.
// Before a node changes a shared record it takes a lock through NodeLock and releases it
// afterwards. Every lock method of the configuration (NetworkType) is carried out with
// open-file-description byte-range locks (platform/locks.h):
//
//   1, 0, above 7  no lock: only the lock-state text and the flags change
//   2, 3, 4, 5     named locks (the semaphores, resident interfaces and mailboxes of the
//                  original services), held on the named file itself (platform/locks.h):
//                    message file (3, 4)  MessageFileName, slot 0
//                    user file (5, 7)     CurrentUserFileName, slot 0
//                    user block (6, 8)    CurrentUserFileName, slot 1 + block number
//                    append (9, 10)       AppendLockTarget, slot 0 (created when missing)
//                  so a user-file lock and a block lock do not exclude each other, and two
//                  different blocks do not either. Every name of a file meets its lock.
//                  A name that cannot be opened (a missing directory, a device) has nothing
//                  to guard: the action is done and the step's own open reports the error.
//   6, 7           record locks on the flag file IBMFLAGS in the directory of
//                  MessagesFileName, three 2-byte records: message file record 1, append
//                  record 2, user file and user block both record 3 (counted in
//                  FlagLockNesting, so a node's user and block locks nest and only the last
//                  release unlocks). The flag file is held on a description of its own,
//                  outside the numbered files, so that no open of a numbered file closes it.
//
// Waits are bounded (kLockWaitMillis, minutes: a registering caller holds the block lock
// through a whole dialogue) and poll on the node's clock. A lock not had within the bound is
// reported, never waited for without end: the node says so on the line, in the callers log
// and on the local screen, ModeWord becomes -1 and NodeLock returns LockOutcome::NotHad.
//
// For the callers of NodeLock: on NotHad the shared record must not be changed (the lock is
// not held), and the call ends through EndSession - which NegativeModeDispatch does for
// ModeWord -1 - so that the caller's record is saved and the line hung up. Do not turn the
// -1 into the sysop-key handler's -9: that path ends the program with a caller on line.
// EndSession's own save takes the block lock again; a second NotHad there leaves the record
// unwritten (logged) rather than written unguarded.
// The wait does not give up when the carrier drops: the locked step that follows usually
// stores what the caller left (a message, the record at logoff), and the bound already keeps
// the node from hanging.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morv {

struct Node;

enum class LockOutcome {
  Done,    // the action was carried out (or had nothing to do)
  NotHad,  // the lock could not be had within its bound; ModeWord is -1
};

// The ten actions. The original took the action number in ModeWord; the numbers are kept
// for that form (NodeLock(Node&)) and for the lock peer's command lines.
enum class LockAction {
  ReleaseAll = 1,        // as ReleaseUserFile, then ReleaseMessageFile
  ReopenAndRelease = 2,  // close file 1, release the message file, reopen it
  LockMessageFile = 3,
  ReleaseMessageFile = 4,
  LockUserFile = 5,
  LockUserBlock = 6,
  ReleaseUserFile = 7,
  ReleaseUserBlock = 8,
  LockAppend = 9,  // the file named by AppendLockTarget
  ReleaseAppend = 10,
};

// The action of a number 1-10; nothing for any other.
std::optional<LockAction> LockActionFromNumber(int number);

// How long a lock action waits for another node before it reports NotHad.
constexpr int64_t kLockWaitMillis = 10 * 60 * 1000;

// Flag-file records (network types 6 and 7).
constexpr int kFlagRecordMessage = 1;
constexpr int kFlagRecordAppend = 2;
constexpr int kFlagRecordUser = 3;
constexpr const char* kFlagFileName = "IBMFLAGS";

// Carries out one action. Afterwards ModeWord is 2 (it was used to redraw the status line)
// unless it held a negative outcome already, or -1 when the lock could not be had.
LockOutcome NodeLock(Node& node, LockAction action);
// The original form: the action number in ModeWord (any number outside 1-10 does nothing).
LockOutcome NodeLock(Node& node);

// Lets go of every lock this node holds, at once and quietly (no status line): main's last
// act when the program ends from inside a call (ProgramExit).
void DropAllLocks(Node& node);

// The block of four user records that holds a record: 1-4 block 1, 5-8 block 2, ...
int16_t UserBlockNumber(long callerRecordNumber);

// Record locks on the flag file: operation 1 locks, 0 unlocks one record (1-3). Record 3
// nests (FlagLockNesting). Bounded like every lock wait.
LockOutcome LockRecordRetry(Node& node, int operation, int record);

// Prepares the flag file: ShareActive := TRUE, the file made with three zero records when it
// does not exist, then held open for record locks. ErrorCode tells when it cannot be made.
void CreateIbmFlags(Node& node);

// What the machine answers to the environment tests. Linux gives fixed answers: the DOS
// version the file helpers report (GetDosVersion), no OS/2, no DESQview, and SHARE present -
// files are always opened in the shared form here.
struct EnvironmentAnswers {
  int dosMajor = 6;
  int dosMinor = 22;
  bool desqview = false;
  int desqviewMajor = 0;
  int desqviewMinor = 0;
  bool share = true;  // files are always opened shareable here
};
EnvironmentAnswers LinuxEnvironment(Node& node);

// At every cycle start, after the configuration is read: the version texts, the OS/2 and
// DESQview rules, "SHARE detected!" and ShareActive.
void DetectEnvironment(Node& node);
void DetectEnvironment(Node& node, const EnvironmentAnswers& answers);

// Gives up the rest of the time slice: a real short wait on the node's clock. Every idle
// loop calls it between polls.
constexpr int64_t kTimeSliceMillis = 10;
void GiveUpTimeSlice(Node& node);
inline void ReleaseTimeSlice(Node& node) { GiveUpTimeSlice(node); }

// TRUE when a network file server is present. There is none on Linux: files are shared
// between nodes as they are, and there is no shareable attribute to set. FALSE.
int16_t TestNetworkPresent();

// The shareable attribute of network file servers. Linux files are shareable as they are,
// so nothing is changed: 0 when the file is there, -1 when it cannot be reached (as the
// original's failed attribute call).
int16_t SetShareable(Node& node, const std::string& dosName);

// The host path of a DOS name, through the node's DOS names (a new file gets its upper-case
// DOS name); empty for a device or a name that leads nowhere, with the error number in
// *error.
std::string LockHostPath(Node& node, const std::string& dosName, bool forNewFile,
                         int* error = nullptr);

}  // namespace morv
