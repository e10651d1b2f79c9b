// The node's spine: the call cycle as a trampoline over named entry points.
//
// Each step returns the entry to run next; nothing is kept on the call stack from one
// cycle to the next. Entries that belong to the logon, the command loop and the logoff are
// steps here too, so any of them can hand control to any other.
#pragma once

#include <string>

namespace morv {

struct Node;

enum class Entry {
  StartUpOnce,
  StartCycle,
  NodeSetup,
  ReenterNodeSetup,
  WaitForCallLoop,
  AnswerAgain,
  NegativeModeDispatch,
  RunEventAndEnd,
  AwaitFirstInput,
  MainErrorBlock,
  ConfigMissingExit,
  ProgramEnd,
  // Logon
  LogonDialogue,
  LogonNameEntry,
  ResumeLogon,
  LocalLogon,
  ReenterLoggedOnCaller,
  LogonDenied,
  ForcedOff,
  LogonBulletinStep,  // the conference part's return to the logon's bulletin and mail steps
  // Command loop
  CommandLoopTop,
  CommandLoopEntry,
  PageOperatorChat,
  // Logoff and after-call work
  GoodbyeCommand,
  TimeLimitExceeded,
  SleepDisconnect,
  EndSession,
  AfterCall,
  AfterCallSummary,  // the summary step: the refused logon and the forced-off caller
  NoCallsRecycle,
  // The program has ended.
  Finished,
};

const char* EntryName(Entry entry);

// Runs the node from its command tail until it ends. Returns the exit code (always 0: a
// batch file that runs a node tells why it ended from the marker files). `how`, when given,
// receives the way out: main runs the exit batch of ExitKind::BatchFile in the node's place.
struct ProgramExit;
int MainProgram(Node& node, ProgramExit* how = nullptr);

// In a node started with DEBUG: "DEBUG Trap" with LineMarker and ErrorCode, on the printer
// log and the local screen (an error the main program handles by its line).
void ShowDebugTrap(Node& node);

// One step of the trampoline; exposed so tests can drive a cycle step by step.
Entry RunEntry(Node& node, Entry entry);

}  // namespace morv
