// A node stopped by a signal (platform/stop_signal.h) ends the way the sysop's exit ends it:
// a caller on line is told why and saved as at a lost carrier, the node record goes idle,
// the callers log names the signal, the locks go and the terminal is given back.
#pragma once

#include <string_view>

namespace morv {

struct Node;

// What a caller on line reads before the node lets go of the call.
inline constexpr std::string_view kNodeStoppingText =
    "The system is shutting down.  Please call again later.";

// Asked by every wait: true once a stop signal has come. The first time it tells a caller on
// line; every time it leaves ModeWord negative (the caller gone), so the call unwinds.
bool NoticeStopSignal(Node& node);

// At the program's end after a stop: the callers log line and the node record set idle.
// Nothing when no stop was noticed.
void FinishAfterStopSignal(Node& node);

}  // namespace morv
