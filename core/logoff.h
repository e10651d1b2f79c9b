// How every call ends: the goodbye command and the logoff steps, the time check before each
// prompt, the common end of a session (with the fall-back from a subboard to the main
// board), and the work after the call - summary, hang-up, node record set idle, files closed
// - before the next cycle or the program's end.
//
// Each step of the call cycle returns the entry to run next.
#pragma once

#include <optional>

#include "core/main_program.h"

namespace morv {

struct Node;

// Commands 20 and 42, the section change's log-off answer and the message part's exit 1:
// the time check, the marked-files warning, the logoff menu and what it chose.
Entry GoodbyeCommand(Node& node);

// The time check before every command prompt. Nothing when the caller has time left (a
// negative ModeWord is left for the caller to act on); when the time is used up, an
// external protocol's results still waiting are processed and the entry of the time limit
// is returned (the prompt or command that asked is abandoned).
std::optional<Entry> ProcessTransfersAtLogoff(Node& node);

// The message part's exit 12 and the file section's code 6: logged, told, logged off.
Entry TimeLimitExceeded(Node& node);

// Where the logoff steps begin: with the time check (logoff choice 4), or after it.
enum class LogoffStep { TimeCheck, ShowClock };
// The logoff steps after the decision: clock, logoff text, questionnaire, the callers-log
// line, the tune, then the end of the session.
Entry LogoffSequence(Node& node, LogoffStep from = LogoffStep::TimeCheck);

// The message part's exit 9.
Entry SleepDisconnect(Node& node);

// The common end of a session: the caller is saved and the call ends, or a caller whose
// subboard time ran out goes on in the main board.
Entry EndSession(Node& node);

// After the call: the summary, the hang-up, the node record set idle, every file closed,
// then the next cycle (or the program's end: with ExitAfterCall, and through the "Run CONFIG"
// end when a missing file was found with the caller on line).
Entry AfterCall(Node& node);
// The same from the summary step, which always writes the summary: the refused logon and
// the caller the sysop forced off or locked out (saved first when the logon had finished).
Entry AfterCallSummary(Node& node);

// No call within the configured time: logged, and the after-call work from the lock
// release on (no summary).
Entry NoCallsRecycle(Node& node);

// Files marked for download before leaving: the caller may download them first.
void MarkedFilesWarning(Node& node);

}  // namespace morv
