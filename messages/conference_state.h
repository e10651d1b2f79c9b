// Where the caller stands among the board's conferences: the conference block of one call.
#pragma once

#include <cstdint>
#include <string>

#include "callers/user_record.h"

namespace morv {

// What a join saves of the board the caller is on, and a failed join puts back.
struct SavedBoard {
  std::string ConferenceName;
  std::string JoinedConference;
  std::string CurrentBoardName;
  std::string NewsFileName;
  std::string MessageFileName;
  std::string CurrentUserFileName;
  std::string UsersFileName;
  std::string ConfigFileOpenName;
  bool InConference = false;
  bool SubboardFlag = false;
  bool NetworkedMessageBase = false;
  int16_t CallerRecordNumber = 0;
  int16_t CallerSecurity = 0;
  int16_t MainUserRecordNumber = 0;
  UserRecord UserRecordBuffer;
  bool NewCallerLogon = false;
  std::string CallerName;
  std::string CallerFirstName;
};

struct ConferenceState {
  std::string ConferenceName = "MAIN";  // the board or conference joined
  std::string MainUserFileName;         // the main board's user file
  bool NetworkedMessageBase = false;    // the message base is networked
  std::string NextLinkedConference;     // a conference to join at the next prompt
  bool JoinLinkedPending = false;       // the reader asks for a join at the next prompt
  bool ResumeReadAfterJoin = false;     // ... and for reading on after it
  bool QuietJoin = false;               // the join shows no conference screens
  std::string JoinedConference;    // X of the conference the caller is in; "" on the main board
  bool ConferenceListed = true;    // the conference menu lists the one being joined
  // The mail scan: where the last scan of a list stopped, for the next one to go on there.
  std::string ScanResumeList;
  int32_t ScanResumePair = 0;      // pairs read before the resume position
  bool LogonScanRan = false;       // the logon's scan ran: command V asks no more
  bool SinceScanRan = false;       // a scan for all new messages ran in this call
  bool PersonalScanRan = false;    // a scan for the caller's mail ran in this call
  bool SubboardConfigRead = false; // the join in progress has read a subboard's configuration
  std::string FoundFile;           // the file the join question found for the name
};

}  // namespace morv
