// Where the serial line and the wait for a call reach units that are built elsewhere: the
// statistics and printer logs, the daily event, the door and transfer resume, the node
// record, display files, graphics detection and the program's end. Each unit fills its
// member when the node is built; an empty member means "that unit is not there", and the
// wait does the plain thing named beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morv {

struct Node;

// What the waiting screen shows besides the node's own settings.
struct WaitingScreenFacts {
  std::string lastCaller;      // "SysOp", or the name + " from " + city
  std::string sinceDate;       // the statistics' since-date and since-time
  std::string sinceTime;
  int32_t calls = 0;
  int32_t uploads = 0;
  int32_t newCallers = 0;
  int32_t sysopMessages = 0;
};

struct ModemHooks {
  // Loads the statistics file before the waiting screen is drawn. Empty: nothing.
  std::function<void(Node&)> ReadStatisticsFile;
  // The statistics and the last caller for the waiting screen. Empty: blanks and zeros.
  std::function<WaitingScreenFacts(Node&)> ScreenFacts;
  // A line for the printer log. Empty: nothing.
  std::function<void(Node&, const std::string& text)> PrintLogLine;
  // True when the daily event is due now. Empty: never.
  std::function<bool(Node&)> EventDue;
  // Processes an external protocol's results left from before a restart (instead of
  // opening the port). Empty: the port is opened.
  std::function<void(Node&)> FinishPendingTransfer;
  // Restores the state a call saved before it left for a door. Empty: nothing.
  std::function<void(Node&)> RestoreSessionAfterDoor;
  // Counts a dropped carrier in the caller's record. Empty: nothing.
  std::function<void(Node&)> CountDroppedCarrier;
  // The terminal test at connect. Empty: nothing.
  std::function<void(Node&)> DetectGraphics;
  // Takes the logon time (session clock and LogonTimeText). Empty: LogonTimeText only.
  std::function<void(Node&)> TakeLogonTime;
  // Types a display file on the local screen without pauses; false when it is missing.
  // Empty: the file is copied to the local screen as it stands.
  std::function<bool(Node&, const std::string& name)> TypeLocalDisplayFile;
  // Ends the program from deep inside (after the message of a port that cannot be
  // opened). Empty: the procedure returns with ErrorCode set.
  std::function<void(Node&)> EndProgram;
};

}  // namespace morv
