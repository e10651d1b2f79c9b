// The caller on line: the record buffer, preferences and security.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "callers/user_record.h"

namespace morv {

struct CallerState {
  // Read by the node lock (core/node_lock) and the user-file unit.
  std::string CurrentUserFileName;  // the user file in use (a conference may have its own)
  // callers/user_file: the caller's record, look-up results and unpacked preferences.
  UserRecord UserRecordBuffer;       // file 5's record buffer: the caller's record all call
  int16_t CallerRecordNumber = 0;    // 0 = no record
  int16_t UserFileRecords = 0;       // records in the active user file
  bool NewUserSlotReused = false;    // the look-up gave a reusable slot, not a blank one
  std::string NewUserSlotKey;        // key field of that slot as the look-up saw it
  std::string CallerName;
  std::string CallerFirstName;
  std::string CallerPassword;        // 15 characters, upper case, as stored
  std::string CityText;
  int16_t CallerSecurity = 0;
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

  // Read by the callers log and time accounting; owned by the user-file and security units.
  int16_t SysopFlag = 0;             // the caller's level is at or above the sysop's
  int16_t StoredBankMinutes = 0;     // banked minutes as held in the record

  // core/logoff_menu: the call's counters and what the end-of-call save needs.
  int16_t CallerDownloads = 0;      // working counters: the current record's, raised by
  int16_t CallerUploads = 0;        // transfers (downloads and uploads are 16-bit integers,
  float TodayDownloads = 0;         // the four others MBF singles kept while ratios are
  float TodayDownloadBytes = 0;     // active)
  float CallerDownloadBytes = 0;
  float CallerUploadBytes = 0;
  struct Counters {
    int16_t Downloads = 0;
    int16_t Uploads = 0;
    float TodayDownloads = 0;
    float TodayDownloadBytes = 0;
    float DownloadBytes = 0;
    float UploadBytes = 0;
    int16_t DroppedCarriers = 0;
  };
  Counters MainCounters;            // the main board's counters, kept through the call
  int16_t MainCountersTaken = 0;    // TRUE once the logon snapshot was taken
  // The main record's key field as the logon snapshot saw it, with where it sits: the save
  // writes the main record only while the slot still holds this caller.
  std::string MainRecordKey;
  int16_t MainRecordKeyStart = 0;
  int16_t MainRecordKeyLength = 0;
  int16_t RegistrationRenewed = 0;  // TRUE: the registration date becomes today at the save
  int16_t FinalSaveDone = 0;        // TRUE once the final save of the call has run

  // Read by the logoff (core/logoff, core/logoff_menu); owned by the logon, security and
  // conference units - each moves to its owner's block when that unit lands.
  int16_t NewCallerLogon = 0;        // a registration (or a guest's logon) in this call
  int16_t LogonCompleted = 0;        // TRUE once the caller finished logging on
  int16_t SecurityChanged = 0;       // the caller's level changed during the call
  std::string MainUserFileName;      // the main board's user file
  int16_t MainUserRecordNumber = 0;  // the caller's record there
  std::string MainLastOnText;        // the main record's last-call text of this call
  std::string LogonCallerName;       // the name the caller logged on with

  // Read by the command loop until the security unit lands.
  int16_t LockOutPending = 0;        // too many violations: the caller is to be locked out
  std::string ViolationText;         // the refused action, for the violation routine
};

}  // namespace morv
