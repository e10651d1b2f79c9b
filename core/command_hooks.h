// Where the command loop calls into units that are built elsewhere: the command bodies of
// other subsystems, the three large procedures (message part, conference part, file
// section), the display files, macros, violations, the time check and the library disks.
//
// Each unit fills its members when the node is set up. An empty member means "that unit is
// not there": a command body then does nothing and the loop prompts again, a display shows
// nothing, a check passes. Bodies return the entry to go on with; CommandLoopTop is the
// ordinary "prompt again".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/main_program.h"

namespace morv {

struct Node;

// A command body of another unit, given the command number it runs for.
using CommandBody = std::function<Entry(Node&, int16_t command)>;

struct CommandHooks {
  // --- command bodies, one member per owning unit ---
  // The main program's own bodies: bulletins (2), doors (4), operator page (10), the
  // archive viewer's main-program side (26, 45), protocol (30), page length (32), the
  // library disk commands (39, 40, 41), the comments file (50, 53), message recovery (52),
  // remote DOS (56).
  CommandBody mainModuleBodies;
  // Questionnaires (1).
  CommandBody questionnaireBodies;
  // Caller preferences, toggles and statistics: node list (17), echo (29), graphics (31),
  // profile (35), statistics (36), toggles (37), user list (38, 51), expert mode (49).
  CommandBody preferenceBodies;
  // Password and city (34).
  CommandBody personalInfoBodies;
  // User maintenance (54).
  CommandBody userMaintenanceBodies;
  // Sysop keys: node status (55), the sysop-key handler with ModeWord -8.
  CommandBody sysopKeyBodies;
  // Display files: the pre-logon screens again (7).
  CommandBody displayFileBodies;
  // Conferences: the conference mail scan (16).
  CommandBody conferenceBodies;

  // --- the three large procedures, reached only through their translators ---
  // RunMessageCommand: the entry is in MessageCommandCode, the exit code comes back there.
  std::function<void(Node&, bool quiet, bool logoffAfter, bool newMailOnly,
                     bool marginCommand)>
      runMessageCommand;
  // RunConferenceCommand: the entry is in ConferenceCommandCode, the outcome comes back
  // there; `found` is its found flag.
  std::function<void(Node&, bool& found)> runConferenceCommand;
  // RunFileSection: the sub-command is in FileSectionCode, the result comes back there.
  std::function<void(Node&)> runFileSection;

  // --- steps of other units ---
  // The time check before every prompt (ProcessTransfersAtLogoff): an entry when the
  // caller's time is used up (the prompt is abandoned), nothing otherwise.
  std::function<std::optional<Entry>(Node&)> timeCheck;
  // MarkedFilesWarning: before a join and before leaving a conference with files marked.
  std::function<void(Node&)> markedFilesWarning;
  // Display files: shows a file in its graphics variant; false when it could not be shown.
  std::function<bool(Node&, const std::string& fileName)> showDisplayFile;
  // ShowSectionMenu: one pass of the menu interface in place of the prompt.
  std::function<void(Node&)> showSectionMenu;
  // StartMacro: true when a macro file was found and started.
  std::function<bool(Node&, const std::string& name)> startMacro;
  // RecordSecurityViolation (ViolationText set) and WriteCallerSecurity.
  std::function<void(Node&)> recordSecurityViolation;
  std::function<void(Node&)> writeCallerSecurity;
  // Library disks: ListCdRomDisks in a mode (1 load the first disk, 3 leave the CD-ROM),
  // RunLibraryDiskCommand with mode 1 (the selected disk at the prompt).
  std::function<void(Node&, int mode)> listCdRomDisks;
  std::function<void(Node&, int mode)> runLibraryDiskCommand;
  // The directory arrays sized again from the directory list.
  std::function<void(Node&)> sizeDirectoryLists;
  // ReopenMessageFile: the message file opened again after the node list.
  std::function<void(Node&)> reopenMessageFile;
};

}  // namespace morv
