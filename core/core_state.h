// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace morv {

struct NodeLockFiles;  // core/node_lock.cpp: the open descriptions that hold this node's locks

struct CoreState {
  // file helpers
  int16_t ShareActive = 0;  // TRUE when the shared open form is in use

  // Node configuration reader (core/config)
  CommandLineValues commandLine;  // NodeConfigName, NodeText ... parsed from the command tail
  std::string ConfigFileOpenName;  // the configuration file read last
  std::string LastBulletinMenu;    // bulletin menu whose logon step has run in this call

  // read by the caller terminal (terminal/output, terminal/input) until the call cycle lands
  bool LocalSession = false;         // the sysop is the caller, at the console
  std::string CommandContext = "  "; // section letter + command scope letter
  int16_t FileSectionCode = 0;       // sub-command of the file section in progress

  // Multi-node locking and environment detection (core/node_lock).
  std::string LockStateText = "UM UU UB UD";  // right end of the sysop status line
  int16_t MessageFileLocked = 0;              // TRUE while held
  int16_t UserFileLocked = 0;
  int16_t UserBlockLocked = 0;
  int16_t UserBlockNumber = 0;                // block of four user records: (record + 3) / 4
  int16_t FlagLockNesting = 0;                // user and block locks sharing flag record 3
  std::string AppendLockTarget;               // the file that lock action 9 is to lock
  std::string AppendLockHeld;                 // the file whose append lock is held, or empty
  std::string DosVersionText;
  std::string Os2VersionText;
  std::string DesqviewVersionText;
  // The descriptions that hold the locks; a fresh cycle state drops them, and with them
  // every lock this node held, as closing the files did.
  std::shared_ptr<NodeLockFiles> lockFiles;

  // Error handling by line (core/error_handler).
  int16_t SlowIoRetries = 0;  // slow-device retries of the existence test in this cycle

  // Read or set by the error handler; owned by the spine and the callers log, which add
  // their own blocks - these move there when they land.
  int16_t DebugMode = 0;       // the word DEBUG was on the command line
  int16_t PrinterLogOn = 0;    // node record columns 38-39
  int32_t CallersLogRecords = 0;

  // Logoff and after-call work (core/logoff).
  int16_t LogoffChosen = 0;  // the caller chose to leave, or the session ends on the main board
  int16_t LogoffChoice = 0;  // LogoffMenu: 1 abort, 2 bank time, 3 comment and log off, 4 log off

  // Read by the logoff (core/logoff, core/logoff_menu); owned by the spine, the command loop,
  // the callers log and time accounting - each moves to its owner's block when it lands.
  int16_t LocalOnlyNode = 0;             // the port is COM0: no modem
  int16_t ResumingSession = 0;           // the call resumes after a door exit
  std::string MainBoardName = "MAIN";
  std::string CallSummaryText;           // 128 characters, prepared by the logon
  int16_t MessageSubResult = 0;          // the message part's last exit code
  std::string UnavailableOptionLetters;  // menu letters shown starred
  double SessionElapsedSeconds = 0;
  double UncountedSeconds = 0;           // time of the call not charged to the daily time
  int16_t MinutesUsedToday = 0;
  int16_t TimeBankBalance = 0;           // 0-255: one byte of the user record
  int16_t TimeBankDisabled = 0;          // withdrawals switched off for this caller
};

}  // namespace morv
