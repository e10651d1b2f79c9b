// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "platform/real.h"

namespace morv {

struct NodeLockFiles;  // core/node_lock.cpp: the open descriptions that hold this node's locks

struct CoreState {
  // node record
  int16_t NodeRecordNumber = 2;  // this node's record: node number + 1, from the command line
  // file helpers
  bool ShareActive = false;  // TRUE when the shared open form is in use

  // Node configuration reader (core/config)
  CommandLineValues commandLine;  // NodeConfigName, NodeText ... parsed from the command tail
  std::string ConfigFileOpenName;  // the configuration file read last
  std::string ConfigErrorText;     // what the last failed read stopped at, for the sysop
  std::string LastBulletinMenu;    // bulletin menu whose logon step has run in this call
  std::string CheckedBulletinPrefix;  // the bulletin prefix CheckNewBulletins last ran for

  // Set by the call cycle and the command loop, read by the caller terminal as well
  bool LocalSession = false;         // the sysop is the caller, at the console
  std::string CommandContext = "  "; // section letter + command scope letter
  int16_t FileSectionCode = 0;       // sub-command of the file section in progress

  // Multi-node locking and environment detection (core/node_lock).
  std::string LockStateText = "UM UU UB UD";  // right end of the sysop status line
  // The sysop status line (callers/status_line).
  std::string PageMarker;       // "PG!" after the caller paged, "AP!" after the automatic page
  bool ForceLineChat = false;   // the sysop answered the page with Alt-F10
  std::string StatusFlagText;   // the flag part, kept for the redraw-only form
  // The operator page (core/operator_page).
  int16_t PagePassCount = 0;    // passes of the page's bell loop, over all pages of the cycle
  bool MessageFileLocked = false;             // TRUE while held
  bool UserFileLocked = false;
  bool UserBlockLocked = false;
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


  // Callers log and statistics file (callers_log).
  std::string OpenCallersLogName;   // the name under which the callers log is open now
  std::string NodeCallersLogName;   // the node's own log, kept when a conference has its own
  int32_t CallersLogRecords = 0;    // number of the last record written
  std::string CallSummaryText;      // 128 characters, prepared by the logon
  bool PrinterLogOn = false;        // log lines are copied to the printer (node record 38-39)
  std::string StatsSinceDate;       // mm-dd-yy from which the counters run
  std::string StatsSinceTime;       // hh:mm from which the counters run
  int32_t StatsUploads = 0;
  int32_t StatsNewCallers = 0;
  int32_t StatsCalls = 0;
  int32_t StatsSysopMessages = 0;
  // The counters as the file held them when read: the logoff adds only this call's increase.
  int32_t StatsUploadsRead = 0;
  int32_t StatsNewCallersRead = 0;
  int32_t StatsCallsRead = 0;
  int32_t StatsSysopMessagesRead = 0;

  // Time accounting (time_accounting). Clock values are seconds since midnight.
  std::string ShortDateText;           // mm-dd-yy, refreshed by MakeClockText
  std::string TimeOfDayText;           // "hh:mm AM", refreshed by MakeClockText
  Double SessionStartTimer = 0;        // the caller's logon, from Timer()
  Double SessionElapsedSeconds = 0;
  Double SessionAllowedSeconds = 0;
  Double UncountedSeconds = 0;         // time of the call not charged to the daily time
  Double ExternalTimeMark = 0;         // SessionElapsedSeconds at AccountExternalTime(1)
  int16_t MinutesLeft = 0;
  int16_t MinutesUsedToday = 0;
  int16_t HandedOverMinutes = 0;       // "/T:" minutes; -1 for more than 1440 (no limit)
  int16_t TimeBankBalance = 0;         // 0-255: one byte of the user record
  bool TimeBankDisabled = false;       // flag: withdrawals switched off for this caller
  bool TimeCheckSuspended = false;     // flag: an unstoppable logon display runs
  Double EventSeconds = 0;             // EventTime as seconds since midnight, 0 = none
  std::string LastEventDate;           // mm-dd-yyyy the event last ran on this node
  bool EventShortened = false;         // the call was shortened for a front end's event
  int16_t LastAlertMinutes = 0;
  bool EventNoticeShown = false;       // "Shortened session time to" is shown once a call
  int16_t SessionHours = 0;            // SplitElapsedTime
  int16_t SessionMinutesPart = 0;
  int16_t SessionSecondsPart = 0;
  // The configuration's limits, kept at node set-up so that WarnOfEvent can restore them
  // after a password-file entry or a conference changed the live values.
  int16_t ConfiguredSessionMinutes = 0;
  int16_t ConfiguredDailyMinutesLimit = 0;
  int16_t ConfiguredTimeBankMax = 0;
  bool ConfiguredLimitsSaved = false;
  // Timer(): the monotonic clock and the wall clock read at one moment of this cycle.
  bool TimerAnchored = false;
  int64_t TimerAnchorMillis = 0;
  Double TimerAnchorSeconds = 0;

  // The call cycle (core/main_program, core/startup).
  std::string VersionText = "17.5 \xE1 - 06/07/94 ";
  bool ResumingSession = false;          // the node record says a call was left for a door
  bool ExternalTransferPending = false;  // an external protocol's results wait to be processed
  bool ResumedAfterExternal = false;
  bool ResumedOrExternal = false;        // exempts the doors command from the download time lock
  bool HandedOverCall = false;           // a front end handed over a connected caller
  bool SysopNext = false;                // the sysop takes the node at the next wait
  bool SysopAvailable = false;
  bool PageAlertOn = false;
  bool LocalOnlyNode = false;            // the port is "COM0": console sessions only
  bool WaitingForCall = false;
  int16_t CommandNumber = 0;
  int16_t LogonWordIndex = 1;
  int16_t MainConferenceSecurityFloor = 0;  // the main board's, kept for the conference part
  int16_t MainMinLogonSecurity = 0;
  std::string ConfigMissingName;         // the file named by "... missing/invalid.  Run CONFIG"
  bool ConfigMissingAfterCall = false;   // found with a caller on line: the call ends first
  std::string ConfigMissingReason;       // why the file cannot be used, when it is there
  std::string MessageFileDirectory;      // where the logon screens, news and conference files lie
  std::string MainBoardName;             // "MAIN" for the main message file "MESSAGES"
  std::string CurrentBoardName;
  std::string MainNewsFileName;
  std::string NewsFileName;
  std::string NodeWorkPath;              // drive and directory of the callers log
  std::string ArchiveListFile;           // where the archive viewers write their listing
  std::string FreeSpaceFile;
  std::string SysopFullName;             // 22 characters
  std::string FullArchiveExtension;      // DefaultArchiveExtension before it was cut at "."
  std::string SmartTextMarker;
  bool WildcardSearchFileExists = false;
  bool DescribeAfterUpload = false;
  bool NoticeShown = false;


  // Command loop and section prompts (core/command_loop, core/command_lookup,
  // core/section_prompts). CommandContext and FileSectionCode are above.
  std::string CommandLetters;         // the six letter strings joined: one letter per command
  int16_t MainSectionStart = 1;       // where each section's letters begin in CommandLetters
  int16_t FileSectionStart = 0;
  int16_t UtilitySectionStart = 0;
  int16_t LibrarySectionStart = 0;
  int16_t SectionNumber = 2;          // 2 MAIN, 3 FILE, 4 UTIL, 6 LIBR
  int16_t SectionStart = 0;           // the current section's start
  std::string SectionTag;             // "MAIN" ...; fixed length, empty until the logon ends
  std::string SectionLetter;          // first character of SectionTag
  std::string SectionLetterList;      // the current section's formatted letters, or ""
  std::string SectionPromptWord;      // "Your" or SectionTag
  std::string SectionPromptText;      // the command prompt
  std::string UnavailableOptionLetters;  // the current section's refused letters
  std::string MainCommandList;        // per section: the formatted letters the caller may use
  std::string FileCommandList;
  std::string UtilityCommandList;
  std::string LibraryCommandList;
  std::string MainRefusedLetters;     // per section: the sorted letters the caller may not use
  std::string FileRefusedLetters;
  std::string UtilityRefusedLetters;
  std::string LibraryRefusedLetters;
  std::string DirectoryPath;          // where the section's directory files lie
  std::string DirectoryExtension;     // the directory extension of the command in progress
  std::string DirectoryPrompt;        // the file section's question for directories
  std::string SectionChangePrompt;    // the Q command's question, long and expert form
  std::string SectionChangeExpertPrompt;
  std::string SectionChangeLetters;   // the answers it takes, by position (blank: refused)
  std::string CommandWord;            // the word being looked up
  int16_t MacroAnswerMinLength = 0;   // shortest answer offered as a macro name
  bool LookUpStackedCommand = false;  // the loop resumes at the look-up of the stacked line
  int16_t MessageCommandCode = 0;     // entry into the message part, its exit code back
  int16_t MessageSubResult = 0;       // the message part's last exit code
  int16_t ConferenceCommandCode = 0;  // entry into the conference part, its outcome back

  // Read and set by the logon (callers/logon) until the units that own them land: the
  // doors and the modem's port rate.
  bool ResumeWithoutPassword = false;  // the door skips the password on return
  int16_t TransferDirection = 0;       // 3: the logon door runs
  std::string PortRateText;            // the port's rate as the node record shows it

  // Logoff and after-call work (core/logoff).
  bool LogoffChosen = false;  // the caller chose to leave, or the session ends on the main board
  int16_t LogoffChoice = 0;  // LogoffMenu: 1 abort, 2 bank time, 3 comment and log off, 4 log off
};

}  // namespace morv
