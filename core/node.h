// The node context: everything one running node knows, grouped by owner.
//
// The original program kept all of this in program-wide variables. Their names stay, but
// they live here, and a Node is passed by reference, so tests can run two nodes side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "callers/caller_state.h"
#include "core/config.h"
#include "core/core_state.h"
#include "doors/door_state.h"
#include "files/library_state.h"
#include "messages/conference_state.h"
#include "messages/message_state.h"
#include "platform/real.h"
#include "terminal/terminal_state.h"

namespace morv {

class Clock;
class Console;
class DosNames;
class FileTable;
class Port;
class RangeLockFile;
class Speech;
struct Seams;

constexpr int16_t TrueValue = -1;
constexpr int16_t FalseValue = 0;

// Everything a call cycle resets. `StartCycle` replaces it with a fresh value, so nothing of
// one call reaches the next except through the node record and the files.
struct CycleState {
  // Words that every subsystem shares.
  int16_t ModeWord = 0;       // sub-function in, outcome out; negative: caller gone
  int ErrorCode = 0;          // last error number, 0 = none
  int16_t CheckResult = 0;    // TRUE/FALSE result of the file helpers
  int LineMarker = 0;         // step number of the guarded step in progress
  std::string OutputLine;     // text the output procedures send
  Double ParsedNumber = 0;    // result of ParseLeadingNumber

  CoreState core;
  TerminalState terminal;
  CallerState caller;
  MessageState messages;
  ConferenceState conference;
  LibraryState library;
  DoorState doors;
};

// The services that are not part of the board itself. Real ones in the executable,
// doubles in the tests. All four are always there: the constructor refuses a missing one,
// so no code of the node tests for them.
struct Platform {
  Platform(std::unique_ptr<Clock> clock, std::unique_ptr<Console> console,
           std::unique_ptr<Port> port, std::unique_ptr<DosNames> names);

  std::unique_ptr<Clock> clock;
  std::unique_ptr<Console> console;
  std::unique_ptr<Port> port;
  std::unique_ptr<DosNames> names;  // its start directory is the node's
  // The sysop's voice announcements: the host's speech devices unless a test swaps them.
  std::unique_ptr<Speech> speech;
  // The real node's line is the one its configuration names: until the node first opens or
  // waits on it, `port` is the local line, and then it is replaced by that device. A line
  // given by a test stays.
  bool portFromConfiguration = false;

  Platform(Platform&&) noexcept;
  Platform& operator=(Platform&&) noexcept;
  ~Platform();
};

struct Node {
  explicit Node(Platform services);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The program's arguments as given (the command tail is parsed again every cycle).
  std::string commandTail;

  NodeConfig config;
  CycleState cycle;
  std::unique_ptr<FileTable> files;  // the numbered files (1 message file, 2 work file, ...)
  Platform platform;

  // The areas not built yet, one table each (core/seams.h); they outlast every call.
  std::unique_ptr<Seams> seams;

  // The stop signal the node has noticed (0: none): the call ends as at a lost carrier and
  // the program after it (core/node_stop.h).
  int stopSignal = 0;
  // Held for the program's life: no second process runs this node number on the board.
  std::unique_ptr<RangeLockFile> runLock;

  // A negative ModeWord means the caller is gone or must be forced off; every procedure
  // returns at once on it and only NegativeModeDispatch consumes it.
  bool gone() const { return cycle.ModeWord < 0; }
};

}  // namespace morv
