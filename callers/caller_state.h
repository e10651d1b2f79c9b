// The caller on line: the record buffer, preferences and security.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "callers/user_record.h"

namespace morv {

struct CallerState {
  // read by the caller terminal (terminal/output, terminal/input)
  std::string CallerFirstName;
  // Read by the node lock (core/node_lock) and the user-file unit.
  std::string CurrentUserFileName;  // the user file in use (a conference may have its own)
  // callers/user_file: the caller's record, look-up results and unpacked preferences.
  UserRecord UserRecordBuffer;       // file 5's record buffer: the caller's record all call
  int16_t CallerRecordNumber = 0;    // 0 = no record
  int16_t UserFileRecords = 0;       // records in the active user file
  int16_t NewUserSlotReused = 0;     // TRUE: the look-up gave a reusable slot, not a blank one
  std::string NewUserSlotKey;        // key field of that slot as the look-up saw it
  std::string CallerName;
  std::string CallerPassword;        // 15 characters, upper case, as stored
  std::string CityText;
  int16_t CallerSecurity = 0;
  int16_t SysopNameLogon = 0;        // TRUE: logged on with the sysop's logon name
  int16_t TimesOn = 0;
  int16_t LastMessageRead = 0;
  std::string DefaultProtocol = "N";
  int16_t TextColorNumber = 37;
  std::string TextBright = "0";      // "1" bright text
  int16_t RightMargin = 72;
  int16_t PromptBellOn = 0;
  int16_t ExpertMode = 0;
  int16_t CheckOldBulletins = 0;
  int16_t SkipNewFilesCheck = 0;
  int16_t AutoDownloadOn = 0;
  int16_t RequiredQuestionnaireDone = 0;
  int16_t MailWaiting = 0;
  int16_t PersonalFileWaiting = 0;
  int16_t SpareUserFlag = 0;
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
