// How the node reaches the areas that are not part of it yet: one table per area, one member
// per operation. Every member starts as what a board without that area does (the comment
// beside it says what that is), so a caller never tests a member before calling it. A test
// that needs a stand-in replaces a member; the node and its tests otherwise run the same code.
//
// When an area is built, its table goes: its callers then call the area's units directly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/main_program.h"

namespace morv {

struct Node;

// A command body of an area, given the command number it runs for; returns the entry to go
// on with (CommandLoopTop is the ordinary "prompt again").
using CommandBody = std::function<Entry(Node&, int16_t command)>;

// Macro files.
struct MacroSeams {
  // RunMacroLines, as the line input sees it: leaves the answer in OutputLine, or sets
  // MacroPromptVariable with the prompt in OutputLine, or a page pause, or clears
  // MacroRunning. Without the area: MacroRunning is cleared (no macro can run).
  std::function<void(Node&)> RunMacroLines;
  // The answer check of a macro; the result in CheckResult. Without: accepted (TRUE).
  std::function<void(Node&)> CheckAnswerInRange;
  // True when the running macro's file is at its end. Without the area: false (no macro
  // runs; RunMacroLines ends one).
  std::function<bool(Node&)> MacroFileAtEnd;
  // StartMacro: true when a macro file was found and started. Without the area: false.
  std::function<bool(Node&, const std::string& name)> StartMacro;
  MacroSeams();
};

// Voice announcements.
struct VoiceSeams {
  // Speaks a phrase number, or a text with phrase 65. Without the area: silence.
  std::function<void(Node&, int phrase, const std::string& text)> SpeakPhrase;
  VoiceSeams();
};

// The sysop's user maintenance.
struct UserMaintenanceSeams {
  // EditNumberField without the show flag: label, lowest, highest; no value when the caller
  // typed nothing or Q. Without the area: the question is asked in the same form as a plain
  // line ("label (lowest -highest, [Q]uit)").
  std::function<std::optional<int>(Node&, const std::string& label, int lowest, int highest)>
      EditNumberField;
  // User maintenance (54). Without the area: nothing; prompt again.
  CommandBody RunCommand;
  // MaintainUsers in a mode for one caller's name (the reader's U). Without: nothing.
  std::function<void(Node&, int mode, const std::string& name)> MaintainUsers;
  UserMaintenanceSeams();
};

// Caller preferences, toggles and statistics.
struct PreferenceSeams {
  std::function<void(Node&)> ChangeGraphicsPreferences;  // without: nothing
  std::function<void(Node&)> ShowUserProfile;            // without: nothing
  std::function<void(Node&)> ShowStatistics;             // without: nothing
  // ConfirmEchoSetting: tells the caller who echoes typed characters. Without: nothing.
  std::function<void(Node&)> ConfirmEchoSetting;
  // Node list (17), echo (29), graphics (31), profile (35), statistics (36), toggles (37),
  // user list (38, 51), expert mode (49). Without the area: nothing; prompt again.
  CommandBody RunCommand;
  PreferenceSeams();
};

// Questionnaires.
struct QuestionnaireSeams {
  // RunQuestionnaires entry 2 for a script; true when it was answered to the end. Without the
  // area: false (nothing asked, nothing answered).
  std::function<bool(Node&, const std::string& name)> RunQuestionnaire;
  // The questionnaire command (1). Without the area: nothing; prompt again.
  CommandBody RunCommand;
  QuestionnaireSeams();
};

// Operator chat.
struct ChatSeams {
  // The operator page reached through ModeWord -2. Without the area: back to the prompt.
  std::function<Entry(Node&)> PageOperatorChat;
  // The sysop breaks in from the console: the split-screen chat, or the line chat (Alt-F10,
  // or a caller or local screen without colour). Without the area: nothing.
  std::function<void(Node&, bool splitScreen)> RunOperatorChat;
  ChatSeams();
};

// Conferences and subboards.
struct ConferenceSeams {
  // RunConferenceCommand: the entry is in ConferenceCommandCode, the outcome comes back
  // there; `found` is its found flag. Without the area: nothing happens (outcome 0).
  std::function<void(Node&, bool& found)> RunConferenceCommand;
  // Back to the main board (a conference's message file could not be opened). Without the
  // area no conference can be joined: nothing.
  std::function<void(Node&)> ReturnToMainBoard;
  // JoinLinkedConferences after a global read: the next linked conference to read, or ""
  // when none is left. Without the area no conferences are linked: "".
  std::function<std::string(Node&)> JoinLinkedConferences;
  // The conference mail scan (16). Without the area: nothing; prompt again.
  CommandBody RunCommand;
  ConferenceSeams();
};

// Transfers and protocols.
struct TransferSeams {
  // An external protocol's results left from before a restart, processed in place of
  // opening the port. Without the area: nothing (the port is opened as usual).
  std::function<void(Node&)> FinishPendingTransfer;
  TransferSeams();
};

// Doors and the resumed call.
struct DoorSeams {
  // OpenDoor with CommandWord the logon door. Without the area: nothing.
  std::function<void(Node&, const std::string& door)> OpenLogonDoor;
  // A resumed session: the door's return screen. Without: nothing.
  std::function<void(Node&)> ShowDoorReturnScreen;
  // Restores the state a call saved before it left for a door. Without: nothing.
  std::function<void(Node&)> RestoreSessionAfterDoor;
  // A resumed session: the minutes since the interrupted logon count as used. Without: nothing.
  std::function<void(Node&)> ChargeResumedMinutes;
  // RunExternalProgram: a shell command line run as a child on the caller's line (the upload
  // test and conversion batches). Without the area: nothing runs.
  std::function<void(Node&, const std::string& command)> RunExternalProgram;
  DoorSeams();
};

// Message entry's questions that uploads use.
struct MessageEntrySeams {
  // The addressee question of a personal upload: "ALL" or a caller's name (several names
  // go into the NWRK work file as name,record lines). Without the area: "ALL".
  std::function<std::string(Node&)> AskUploadAddressee;
  // The line editor for an extended description (subject, line limit, right margin): the
  // lines typed. Without the area: none.
  std::function<std::vector<std::string>(Node&, const std::string& subject, int lines, int margin)>
      TakeDescriptionLines;
  MessageEntrySeams();
};

// Library disks and CD-ROM.
struct LibraryDiskSeams {
  // ListCdRomDisks in a mode (1 load the first disk, 3 leave the CD-ROM). Without: nothing.
  std::function<void(Node&, int mode)> ListCdRomDisks;
  // RunLibraryDiskCommand with a step (1 the selected disk at the prompt). Without: nothing.
  std::function<void(Node&, int step)> RunLibraryDiskCommand;
  LibraryDiskSeams();
};

// The main board's own commands.
struct MainBoardSeams {
  // Bulletins at logon: all of them, or only the new ones offered. Without: nothing.
  std::function<void(Node&)> ShowBulletins;
  std::function<void(Node&)> OfferNewBulletins;
  // Bulletins (2), doors (4), operator page (10), the archive viewer's main-program side
  // (26, 45), protocol (30), page length (32), the library disk commands (39, 40, 41), the
  // comments file (50, 53), message recovery (52), remote DOS (56). Without the area:
  // nothing; prompt again.
  CommandBody RunCommand;
  MainBoardSeams();
};

struct Seams {
  MacroSeams macros;
  VoiceSeams voice;
  UserMaintenanceSeams userMaintenance;
  PreferenceSeams preferences;
  QuestionnaireSeams questionnaires;
  ChatSeams chat;
  ConferenceSeams conferences;
  TransferSeams transfers;
  DoorSeams doors;
  MessageEntrySeams messageEntry;
  LibraryDiskSeams libraryDisks;
  MainBoardSeams mainBoard;
};

}  // namespace morv
