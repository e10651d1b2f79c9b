// The caller on line: the record buffer, preferences and security.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "callers/user_record.h"
#include "platform/real.h"

namespace morv {

// The values of a password-file entry that the call keeps besides the minutes and the
// registration length (those replace the configuration's values while they apply).
struct PasswordLimits {
  int16_t RatioMode = 0;              // 0 files, 1 bytes, 2 daily files, 3 daily bytes
  Single RatioLimit = 0;
  Single UploadCredit = 0;
  int16_t TimeLockSeconds = 0;        // download time lock
  int16_t PasswordChangeInterval = 0; // logons between forced changes; 0 = never
  int16_t DropLimit = 0;              // dropped-carrier limit (0-255)
  int16_t DropPenalty = 0;
  int16_t ConferenceScanNoAsk = 0;    // value 17: 0 = the logon conference scan asks first
  bool TimeBankWithdrawalsOff = false;
  Single AutoLogoffSeconds = 20;       // 1-99
  int16_t Value20 = 0;                // read, no effect
  bool TimeLockExempt = false;

  bool operator==(const PasswordLimits&) const = default;
};

// One half of the split-screen chat: where its cursor stands and the word typed since its
// last blank.
struct ChatSide {
  int16_t Row = 2;
  int16_t Column = 1;
  std::string Word;
};

struct CallerState {
  // Read by the node lock (core/node_lock) and the user-file unit.
  std::string CurrentUserFileName;  // the user file in use (a conference may have its own)
  // callers/user_file: the caller's record, look-up results and unpacked preferences.
  UserRecord UserRecordBuffer;       // file 5's record buffer: the caller's record all call
  int16_t CallerRecordNumber = 0;    // 0 = no record
  int16_t UserFileRecords = 0;       // records in the active user file
  bool NewUserSlotReused = false;    // the look-up gave a reusable slot, not a blank one
  std::string NewUserSlotKey;        // key field of that slot as the look-up saw it
  // The logon asks its questions with no lock held; what it read is kept to check again at
  // the record's write.
  std::optional<UserRecord> LogonRecordAsRead;  // a known caller's record at the look-up
  bool RegistrationPending = false;  // a registering caller not yet placed in the user file
  std::string CallerName;
  std::string CallerFirstName;
  std::string CallerPassword;        // 15 characters, upper case, as stored
  std::string CityText;
  int16_t CallerSecurity = 0;
  int16_t CallerLogonLevel = 0;      // the level before the sysop's temporary privileges (F8)
  bool SysopPrivilegesLent = false;  // F8's privileges are on: the save stores CallerLogonLevel
  bool SysopNameLogon = false;       // logged on with the sysop's logon name
  int16_t TimesOn = 0;
  int16_t LastMessageRead = 0;
  std::string DefaultProtocol = "N";
  int16_t TextColorNumber = 37;
  std::string TextBright = "0";      // "1" bright text
  int16_t RightMargin = 72;
  bool PromptBellOn = false;
  bool ExpertMode = false;
  bool CheckOldBulletins = false;
  bool SkipNewFilesCheck = false;
  bool AutoDownloadOn = false;
  bool RequiredQuestionnaireDone = false;
  bool MailWaiting = false;
  bool PersonalFileWaiting = false;
  bool SpareUserFlag = false;
  uint16_t RegistrationDate = 0;     // DOS date word
  int RegistrationYear = 0;          // full year
  int RegistrationMonth = 0;
  int RegistrationDay = 0;
  std::string RegistrationDateText = "00-00-00";
  std::string IdlePortMode = "M";    // echo letter in force: M, C or I
  int16_t DroppedCarrierCount = 0;
  bool RipSwitchedOff = false;       // the caller switched RIP off in this call (31 offers it again)

  // Read by the callers log and time accounting; owned by the user-file and security units.
  bool SysopFlag = false;            // the caller's level is at or above the sysop's
  int16_t StoredBankMinutes = 0;     // banked minutes as held in the record

  // core/logoff_menu: the call's counters and what the end-of-call save needs.
  int16_t CallerDownloads = 0;      // working counters: the current record's, raised by
  int16_t CallerUploads = 0;        // transfers (downloads and uploads are 16-bit integers,
  Single TodayDownloads = 0;         // the four others MBF singles kept while ratios are
  Single TodayDownloadBytes = 0;     // active)
  Single CallerDownloadBytes = 0;
  Single CallerUploadBytes = 0;
  struct Counters {
    int16_t Downloads = 0;
    int16_t Uploads = 0;
    Single TodayDownloads = 0;
    Single TodayDownloadBytes = 0;
    Single DownloadBytes = 0;
    Single UploadBytes = 0;
    int16_t DroppedCarriers = 0;
  };
  Counters MainCounters;            // the main board's counters, kept through the call
  bool MainCountersTaken = false;   // TRUE once the logon snapshot was taken
  // The main record's key field as the logon snapshot or the last write of it left it, with
  // where it sits: the save writes the main record only while the slot still holds it.
  std::string MainRecordKey;
  int16_t MainRecordKeyStart = 0;
  int16_t MainRecordKeyLength = 0;
  bool RegistrationRenewed = false;  // TRUE: the registration date becomes today at the save
  bool FinalSaveDone = false;       // TRUE once the final save of the call has run

  // The main record's last-call text as the call last wrote it, for the main record's save
  // behind a conference with its own user file.
  std::string MainLastOnText;

  // Security violations (callers/security).
  bool LockOutPending = false;       // too many violations: the caller is to be locked out
  std::string ViolationText;         // the refused action, for the violation routine

  // Logon checks, passwords and security (callers/logon_checks, callers/security).
  int16_t DenyReason = 0;            // 1-9: why the logon is refused (0: no reason line)
  std::array<std::string, 10> DenyReasonText = {
      "",
      "Registration Check Failed",
      "Sysop name attempted",
      "Locked out attempt",
      "Password Attempt Failed",
      "Auto Lockout done",
      "Name in use on another Node!",
      "OLD CALLER BAUD RESTRICTION",
      "Locked reason read!",
      "Expired Registration"};
  int16_t LogonNameTries = 0;        // name questions asked (at most 6)
  std::string CallerLastName;
  std::string LogonCallerName;       // the name the caller logged on with
  int16_t PasswordTries = 0;         // prompts besides the first (4 at logon)
  int16_t PasswordTryCount = 0;
  bool PasswordFailed = false;
  bool NoPasswordFailLog = false;    // a failed try writes no callers-log line
  std::string LogonPasswordText;     // typed at the prompt; kept in memory only
  int16_t PasswordChangeCount = 0;   // password changes made in this call
  bool SysopSessionFlag = false;     // the sysop's logon name was recognised on the main board
  bool SecurityChanged = false;      // the level changed during the call: the logoff stores it
  int16_t SecurityViolationCount = 0;
  int16_t ExpiredLevel = 0;          // the level after the registration expires
  int16_t DaysLeft = 0;              // days of registration left (expiry rule)
  std::string ExpiryDateText;
  PasswordLimits Limits;             // the other values of the caller's password-file entry
  // Logon (callers/logon).
  bool SkipLogonFile = false;
  bool LastCallerAgain = false;      // this node's previous caller calls again
  bool NewCallerLogon = false;       // a new caller registers (or is a guest) in this logon
  bool IsNewCaller = false;          // the caller registered in this call
  std::string HashFieldValue;
  std::string IndividualFieldValue;
  std::string SecurityText;          // the level as text without its leading blank
  std::string CallerLastOnText;      // last-on text of the record, for the displays
  std::string OwnCallerName;         // the main board's identity, kept for a subboard's return
  std::string OwnCallerFirstName;
  int16_t MainUserRecordNumber = 0;
  int16_t MainBoardSecurity = 0;
  // Questionnaires (callers/questionnaires).
  bool QuestionnaireAborted = false;  // the last questionnaire ended with nothing saved
  int16_t ScriptMaxLevel = 0;         // the highest level the running script may give
  // Operator chat (callers/operator_chat).
  ChatSide SysopChat;
  ChatSide CallerChat;
  int16_t ChatDepth = 0;              // chats running, a nested one counted too
  bool LogonCompleted = false;       // the logon wrote the record and took the counters: the
                                     // end-of-call save may write the record
};

}  // namespace morv
