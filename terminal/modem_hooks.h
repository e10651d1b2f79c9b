// Where the serial line and the wait for a call reach units that are built elsewhere: the
// door and transfer resume, display files and the terminal test.
// Each unit fills its member when the node is built; an empty member means "that unit is
// not there", and the wait does the plain thing named beside it.
#pragma once

#include <functional>
#include <string>

namespace morv {

struct Node;

struct ModemHooks {
  // Processes an external protocol's results left from before a restart (instead of
  // opening the port). Empty: the port is opened.
  std::function<void(Node&)> FinishPendingTransfer;
  // Restores the state a call saved before it left for a door. Empty: nothing.
  std::function<void(Node&)> RestoreSessionAfterDoor;
  // The terminal test at connect. Empty: nothing.
  std::function<void(Node&)> DetectGraphics;
  // Types a display file on the local screen without pauses; false when it is missing.
  // Empty: the file is copied to the local screen as it stands.
  std::function<bool(Node&, const std::string& name)> TypeLocalDisplayFile;
};

}  // namespace morv
