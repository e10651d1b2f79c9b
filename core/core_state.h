// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morv {

struct NodeLockFiles;  // core/node_lock.cpp: the open descriptions that hold this node's locks

struct CoreState {
  // file helpers
  int16_t ShareActive = 0;  // TRUE when the shared open form is in use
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
  int16_t CommandNumber = 0;          // the command found (0 = none)
  std::string CommandWord;            // the word being looked up
  int16_t MacroAnswerMinLength = 0;   // shortest answer offered as a macro name
  bool LookUpStackedCommand = false;  // the loop resumes at the look-up of the stacked line
  int16_t MessageCommandCode = 0;     // entry into the message part, its exit code back
  int16_t MessageSubResult = 0;       // the message part's last exit code
  int16_t ConferenceCommandCode = 0;  // entry into the conference part, its outcome back
  // Read by the command loop; owned by the spine, which adds its own block.
  std::string NodeId;                 // node number as text
  std::string NodeWorkPath;           // drive and directory of the node's work files
};

}  // namespace morv
