// The viewer's way to the caller: every byte shown goes to the caller's line and to the
// local screen, every answer comes from the line or the local keyboard. The waits here
// keep the time limit and the idle limit, and the status line on the local screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/port.h"
#include "viewer/viewer.h"

namespace morv {

// Results of the senders.
constexpr int ViewerSent = 1;
constexpr int ViewerSendLost = 2;

// A send that makes no progress for this long counts as a lost carrier.
constexpr int64_t ViewerSendStallMillis = 30000;

// Opens the caller's line for the "-p" option; false when the program must end (the
// reason is on the local screen).
bool OpenViewerPort(Viewer& viewer, int number);
// Gives the line back; what is queued is left to the line's own drain.
void CloseViewerPort(Viewer& viewer);

int SendViewerChar(Viewer& viewer, char c);
int SendViewerText(Viewer& viewer, std::string_view text);
int SendViewerFormat(Viewer& viewer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A key from the local keyboard or the line, or 0 when the run must stop (the state says
// why).
int WaitViewerKey(Viewer& viewer);
// An answer of at most limit + 1 characters; returns the state.
int ReadViewerLine(Viewer& viewer, std::string& line, int limit);

bool CheckViewerCarrier(Viewer& viewer);
bool CheckViewerKey(Viewer& viewer);
bool CheckViewerInput(Viewer& viewer);
int ReadViewerByte(Viewer& viewer);
bool CheckViewerTransmitRoom(Viewer& viewer);
bool CheckViewerOutputDrained(Viewer& viewer);

void DrawStatusLine(Viewer& viewer);
void ShowViewerPrompt(Viewer& viewer);
// One idle slice: ends early when the line has a byte.
void YieldViewerSlice(Viewer& viewer);

// Shows a message on the local screen before the viewer's screen is set up.
void ShowViewerLocal(Viewer& viewer, std::string_view text);

// The real lines: COMn through the DOS name map, or (with "fossil") the line handed over
// as standard input and output. nullptr when there is none.
std::unique_ptr<Port> OpenViewerLine(const DosNames& names, int number, bool fossil);

}  // namespace morv
