// Stopping a node from outside: SIGTERM (a service manager), SIGHUP (the sysop's terminal
// closed) and SIGINT (Ctrl-C where the terminal still makes signals).
//
// The handler only records the signal and wakes the waits (a byte on a pipe that every
// wait of the real clock watches); the node notices it at its next wait and ends the way
// the sysop's exit does. A second signal while the node is ending ends the process at once,
// with the terminal given back first.
#pragma once

#include <termios.h>

namespace morv {

// Installs the handlers (once per process; later calls do nothing). SIGPIPE is ignored: a
// closed line or terminal is a failed write, never the end of the process.
void InstallStopSignals();

// The first stop signal received (SIGTERM, SIGHUP, SIGINT), 0 while none has come.
int StopSignalReceived();
// "SIGTERM", "SIGHUP", "SIGINT" (or "signal N").
const char* StopSignalName(int signal);
// The descriptor that becomes readable when a stop signal arrives; -1 before the install.
int StopWakeDescriptor();

// The terminal the handler gives back on a second signal: the descriptors, the modes to set
// again and the text that resets the screen (held by reference: a static or the console's
// own member). Null modes forget it.
void SetTerminalToRestore(int inputFd, int outputFd, const termios* modes, const char* resetText);

// For tests: forgets a received signal, as if none had come.
void ClearStopSignalForTest();

}  // namespace morv
