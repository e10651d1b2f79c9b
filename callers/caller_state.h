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
};

}  // namespace morv
