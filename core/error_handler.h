// Error handling by step number for the node-core, port, user-file and output procedures.
//
// A guarded step carries a number; when it fails, Sub1ErrorHandler gets the error number and
// the step number, keeps the error in ErrorCode and decides by an ordered table of rules
// (the first that matches wins): go on with the next step, retry the step (every retry has a
// bound), end the program, or take the fatal exit. The step numbers stay as they always were:
// they appear in the messages the sysop reads.
//
// Ending the program and the fatal exit throw ProgramExit (core/program_exit.h), which only
// main catches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morv {

struct Node;

enum class ErrorAction {
  GoOn,        // continue with the step after the failed one (ErrorCode tells the caller)
  Retry,       // run the failed step again
  EndProgram,  // ProgramEnd, after the rule's message
  FatalExit,   // reset the line, then end the program
};

// Step numbers that the rules name (and the messages show).
namespace step {
constexpr int OpenCallersLog = 108;
constexpr int ReadBackCallersLog = 110;
constexpr int ReadConfigFirst = 117;
constexpr int ReadConfigLast = 119;
constexpr int OpenCallerPort = 200;
constexpr int ReadCallerChar = 1420;
constexpr int OpenRandomFile = 1487;
constexpr int OpenUserFile = 9400;
constexpr int FindUserRead = 12600;
constexpr int FindUserReadNext = 12610;
constexpr int BindCallersLogRecord = 13663;
constexpr int WriteCallersLogRecord = 13672;
constexpr int PrintLogLine = 13674;
constexpr int ChangeDirectory = 20103;
constexpr int OpenTextCheck = 20221;
constexpr int OpenTextClose = 20222;
constexpr int ReadPendingInput = 20311;
constexpr int LockRecordFirst = 29900;
constexpr int LockRecordLast = 29920;
constexpr int CallSummaryFirst = 43050;
constexpr int CallSummaryLast = 43060;
constexpr int OutputProceduresFirst = 52000;
constexpr int SendToCaller = 59652;
constexpr int OutputProceduresLast = 59725;
constexpr int FileExistsSearch = 59791;
}  // namespace step

// Bounds of the retrying rules. The original retried these for ever.
constexpr int kUserFileOpenRetries = 10;         // rule 8: 30 s apart, so five minutes
constexpr int64_t kUserFileOpenWaitMillis = 30000;
constexpr int64_t kCtsTroubleBoundMillis = 60000;  // rule 22: a line stuck this long is dead
constexpr int kSlowIoRetryLimit = 10;            // rule 25: per call cycle
constexpr int64_t kSlowIoWaitMillis = 1000;

// One failure of a guarded step, as the runner of the step knows it.
struct StepFailure {
  int step = 0;
  int error = 0;
  int retries = 0;                 // how often this step has been retried already
  int64_t failingSinceMillis = 0;  // clock's monotonic time of the step's first failure
};

// Decides a failure and carries the decision out (messages, flags, waits). Returns GoOn or
// Retry; ending the program and the fatal exit throw ProgramExit after their messages.
ErrorAction Sub1ErrorHandler(Node& node, const StepFailure& failure);

// The number (1-26) of the rule that decides this failure: the order of the table.
int MatchingErrorRule(const Node& node, const StepFailure& failure);

// Runs `attempt` as guarded step `stepNumber` until it succeeds (returns 0) or the handler
// says go on. Returns the ErrorCode left for the caller: 0 when the step succeeded, also
// after a retry.
int RunGuardedStep(Node& node, int stepNumber, const std::function<int()>& attempt);

// "+++ Error " + number + " line " + step + " at " + hh:mm:ss + " on " + mm-dd-yyyy into the
// callers log (LogKind::Untimed). `error` below 1 means no current error: ErrorCode is
// written then.
// Returns the line, which the main error block also sends to the caller.
std::string LogUntrappedError(Node& node, int error, int stepNumber);

// The fatal exit: the line steps (port at PortSpeedText, after-call modem command, FOSSIL
// released), then ProgramExit. Never returns.
[[noreturn]] void TakeFatalExit(Node& node, const std::string& why);
// ProgramEnd from inside a procedure. Never returns.
[[noreturn]] void EndProgram(const std::string& why);

// Sets ModeWord -1 (the caller is gone) unless it already holds a negative outcome, which
// nothing may overwrite.
void MarkCallerGone(Node& node);

}  // namespace morv
