/*
 * Gives each operation a lambda at construction, because calling an empty std::function throws
 * std::bad_function_call; the time lock check answers true, the rest do nothing.
 */
#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/input.h"

namespace morv {

TransferSeams::TransferSeams()
    : FinishPendingTransfer([](Node&) {}), CheckDownloadTimeLock([](Node&) { return true; }) {}

DoorSeams::DoorSeams()
    : ExitToBatchFile([](Node&, const std::vector<std::string>&) {}),
      ShowDoorReturnScreen([](Node&) {}),
      RestoreSessionAfterDoor([](Node&) {}),
      ChargeResumedMinutes([](Node&) {}) {}

}  // namespace morv
