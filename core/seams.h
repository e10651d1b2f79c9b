// How the node reaches the areas that are not part of it yet: one table per area, one member
// per operation. Every member starts as what a board without that area does (the comment
// beside it says what that is), so a caller never tests a member before calling it. A test
// that needs a stand-in replaces a member; the node and its tests otherwise run the same code.
//
// When an area is built, its table goes: its callers then call the area's units directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morv {

struct Node;

// Transfers and protocols.
struct TransferSeams {
  // An external protocol's results left from before a restart, processed in place of
  // opening the port. Without the area: nothing (the port is opened as usual).
  std::function<void(Node&)> FinishPendingTransfer;
  // CheckDownloadTimeLock: true when the caller may go on (a refusal was told). Without the
  // area there is no download time lock: true.
  std::function<bool(Node&)> CheckDownloadTimeLock;
  TransferSeams();
};

// The exit to a batch file and the resumed call.
struct DoorSeams {
  // ExitToBatchFile: writes the exit batch file with these lines and ends the node; does not
  // return. Without the area: nothing (the call goes on; no exit-form door runs).
  std::function<void(Node&, const std::vector<std::string>& lines)> ExitToBatchFile;
  // A resumed session: the door's return screen. Without: nothing.
  std::function<void(Node&)> ShowDoorReturnScreen;
  // Restores the state a call saved before it left for a door. Without: nothing.
  std::function<void(Node&)> RestoreSessionAfterDoor;
  // A resumed session: the minutes since the interrupted logon count as used. Without: nothing.
  std::function<void(Node&)> ChargeResumedMinutes;
  DoorSeams();
};

struct Seams {
  TransferSeams transfers;
  DoorSeams doors;
};

}  // namespace morv
