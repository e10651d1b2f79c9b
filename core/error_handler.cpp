#include "core/error_handler.h"

#include <cstdio>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/program_exit.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "terminal/modem.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Waits with the caller's time slice given up, as every wait of the node does.
void Wait(Node& node, int64_t millis) {
  node.platform.clock->SleepMillis(millis);
}

void LocalLine(Node& node, const std::string& text) { WriteLocalLine(node, text, 1); }
// The texts that end the program: a node without a screen (a service) says them on
// standard error too.
void LocalText(Node& node, const std::string& text) {
  WriteLocalText(node, text);
  ReportToSysop(node.platform.console.get(), text);
}
void CallerAndLocal(Node& node, const std::string& text) { SendLine(node, text); }
void CallersLog(Node& node, const std::string& text, LogKind kind) {
  WriteCallersLog(node, text, kind);
}

bool Any(const Node&, int) { return true; }

// One rule of the table: the steps it covers, the error (and state) it takes, what it does.
struct ErrorRule {
  int order;
  int firstStep;  // -1: every step
  int lastStep;
  bool (*matches)(const Node& node, int error);
  ErrorAction (*apply)(Node& node, const StepFailure& failure);
};

ErrorAction GoOn(Node&, const StepFailure&) { return ErrorAction::GoOn; }

ErrorAction Untrapped(Node& node, const StepFailure& f) {
  node.cycle.OutputLine = "MORV-SUB1 Untrapped Error" + IntegerText(f.error) + " in line" +
                          IntegerText(f.step);
  CallerAndLocal(node, node.cycle.OutputLine);
  CallersLog(node, node.cycle.OutputLine, LogKind::Untimed);
  return ErrorAction::GoOn;
}

const ErrorRule kRules[] = {
    {1, step::OpenCallersLog, step::OpenCallersLog, Any,
     [](Node& node, const StepFailure&) {
       LocalText(node, "Unable to create callers log " + node.config.CallersLogName);
       return ErrorAction::EndProgram;
     }},
    {2, step::ReadBackCallersLog, step::ReadBackCallersLog, Any, GoOn},
    {3, step::ReadConfigFirst, step::ReadConfigLast, Any, GoOn},
    {4, step::OpenCallerPort, step::OpenCallerPort, Any,
     [](Node& node, const StepFailure& f) {
       node.platform.console->Clear();
       LocalText(node, node.config.PortName + " does not exist/not responding- Error" +
                           IntegerText(f.error));
       return ErrorAction::EndProgram;
     }},
    {5, step::ReadCallerChar, step::ReadCallerChar, [](const Node&, int e) { return e == 57; },
     GoOn},
    {6, step::ReadCallerChar, step::ReadCallerChar, [](const Node&, int e) { return e == 69; },
     [](Node& node, const StepFailure&) {
       MarkCallerGone(node);
       return ErrorAction::GoOn;
     }},
    {7, step::OpenRandomFile, step::OpenRandomFile, Any, GoOn},
    // Another node holds the user file. Waited for, but not for ever: after the bound the
    // open reports 75 like any other failed open, and the caller of it decides.
    {8, step::OpenUserFile, step::OpenUserFile,
     [](const Node& node, int e) { return e == 75 && node.cycle.core.ShareActive != 0; },
     [](Node& node, const StepFailure& f) {
       if (f.retries >= kUserFileOpenRetries) return ErrorAction::GoOn;
       Wait(node, kUserFileOpenWaitMillis);
       return ErrorAction::Retry;
     }},
    {9, step::FindUserRead, step::FindUserReadNext, Any, GoOn},
    {10, step::BindCallersLogRecord, step::BindCallersLogRecord, Any, GoOn},
    {11, step::WriteCallersLogRecord, step::WriteCallersLogRecord,
     [](const Node&, int e) { return e == 61; },
     [](Node& node, const StepFailure&) {
       CallerAndLocal(node, "Disk Full");
       return node.config.HaltOnDiskFull != 0 ? ErrorAction::FatalExit : ErrorAction::GoOn;
     }},
    {12, step::WriteCallersLogRecord, step::WriteCallersLogRecord, Any,
     [](Node& node, const StepFailure&) {
       node.cycle.core.CallersLogRecords -= 1;  // the next entry reuses the number
       return ErrorAction::GoOn;
     }},
    // The printer log switches itself off; the step runs again and now prints nothing.
    {13, step::PrintLogLine, step::PrintLogLine, Any,
     [](Node& node, const StepFailure& f) {
       node.cycle.core.PrinterLogOn = false;
       return f.retries >= 1 ? ErrorAction::GoOn : ErrorAction::Retry;
     }},
    {14, step::ChangeDirectory, step::ChangeDirectory, Any,
     [](Node& node, const StepFailure&) {
       node.cycle.CheckResult = FalseValue;
       return ErrorAction::GoOn;
     }},
    {15, step::OpenTextCheck, step::OpenTextCheck, Any, GoOn},
    {16, step::OpenTextClose, step::OpenTextClose,
     [](const Node& node, int e) {
       return e == 70 && (node.config.NetworkType == 6 || node.config.NetworkType == 7);
     },
     [](Node& node, const StepFailure&) {
       node.cycle.ErrorCode = 0;
       return ErrorAction::GoOn;
     }},
    // A close is never tried again: a descriptor whose close failed is gone all the same,
    // and closing its number again could close a file opened since.
    {17, step::OpenTextClose, step::OpenTextClose, Any, GoOn},
    {18, step::ReadPendingInput, step::ReadPendingInput,
     [](const Node&, int e) { return e == 57; }, GoOn},
    {19, step::ReadPendingInput, step::ReadPendingInput,
     [](const Node&, int e) { return e == 69; },
     [](Node& node, const StepFailure&) {
       node.cycle.library.UploadAbandoned = true;
       MarkCallerGone(node);
       return ErrorAction::GoOn;
     }},
    {20, step::LockRecordFirst, step::LockRecordLast, Any, GoOn},
    {21, step::CallSummaryFirst, step::CallSummaryLast, [](const Node&, int e) { return e == 61; },
     [](Node& node, const StepFailure&) {
       node.cycle.OutputLine = "* Disk full - terminating *";
       EmitOutputLine(node, OutputMode::AlertLineEndsAround);
       return node.config.HaltOnDiskFull != 0 ? ErrorAction::FatalExit
                                               : ErrorAction::EndProgram;
     }},
    // The caller's side holds the line (CTS). Tried again while it has been stuck for less
    // than the bound; a line stuck longer is dead, and the caller is taken as gone.
    {22, step::SendToCaller, step::SendToCaller, [](const Node&, int e) { return e == 24; },
     [](Node& node, const StepFailure& f) {
       node.cycle.terminal.CtsTrouble = true;
       RedrawStatusLine(node);  // its flags now show CTS
       int64_t now = node.platform.clock->MonotonicMillis();
       if (now - f.failingSinceMillis >= kCtsTroubleBoundMillis) {
         MarkCallerGone(node);
         return ErrorAction::GoOn;  // ErrorCode keeps the 24
       }
       node.cycle.ErrorCode = 0;
       Wait(node, 10);  // a port that fails at once must not spin the processor
       return ErrorAction::Retry;
     }},
    {23, step::OutputProceduresFirst, step::OutputProceduresLast, Any, GoOn},
    {24, step::FileExistsSearch, step::FileExistsSearch, [](const Node&, int e) { return e != 57; },
     GoOn},
    // Ten slow-device retries in a cycle, each logged; once they are spent, a later failure
    // is reported as untrapped at once.
    {25, step::FileExistsSearch, step::FileExistsSearch, [](const Node&, int e) { return e == 57; },
     [](Node& node, const StepFailure& f) {
       if (node.cycle.core.SlowIoRetries >= kSlowIoRetryLimit) return Untrapped(node, f);
       Wait(node, kSlowIoWaitMillis);
       CallersLog(node, "SLOW I/O ERROR", LogKind::TimedIfAllEvents);
       node.cycle.core.SlowIoRetries += 1;
       return ErrorAction::Retry;
     }},
    {26, -1, -1, Any, Untrapped},
};

const ErrorRule& FindRule(const Node& node, const StepFailure& f) {
  for (const ErrorRule& rule : kRules) {
    bool inSteps = rule.firstStep < 0 || (f.step >= rule.firstStep && f.step <= rule.lastStep);
    if (inSteps && rule.matches(node, f.error)) return rule;
  }
  return kRules[std::size(kRules) - 1];
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

void MarkCallerGone(Node& node) {
  if (node.cycle.ModeWord >= 0) node.cycle.ModeWord = -1;
}

int MatchingErrorRule(const Node& node, const StepFailure& failure) {
  return FindRule(node, failure).order;
}

ErrorAction Sub1ErrorHandler(Node& node, const StepFailure& failure) {
  if (node.cycle.core.commandLine.DebugMode) {
    std::string trace = "MORVSUB1 DEBUG Error Trap Entry ERL=" + IntegerText(failure.step) +
                        " ERR=" + IntegerText(failure.error);
    if (node.cycle.core.PrinterLogOn != 0) {
      PrintLogLine(node, trace);
    } else {
      LocalLine(node, trace);
    }
  }
  node.cycle.ErrorCode = failure.error;
  const ErrorRule& rule = FindRule(node, failure);
  ErrorAction action = rule.apply(node, failure);
  switch (action) {
    case ErrorAction::EndProgram:
      EndProgram("error" + IntegerText(failure.error) + " in line" +
                 IntegerText(failure.step));
    case ErrorAction::FatalExit:
      TakeFatalExit(node, "error" + IntegerText(failure.error) + " in line" +
                              IntegerText(failure.step));
    default:
      return action;
  }
}

int RunGuardedStep(Node& node, int stepNumber, const std::function<int()>& attempt) {
  StepFailure failure;
  failure.step = stepNumber;
  for (;;) {
    int error = attempt();
    if (error == 0) {
      if (failure.retries > 0) node.cycle.ErrorCode = 0;  // the failure was overcome
      return 0;
    }
    failure.error = error;
    if (failure.retries == 0) {
      failure.failingSinceMillis = node.platform.clock->MonotonicMillis();
    }
    if (Sub1ErrorHandler(node, failure) == ErrorAction::GoOn) return node.cycle.ErrorCode;
    failure.retries += 1;
  }
}

std::string LogUntrappedError(Node& node, int error, int stepNumber) {
  int number = error < 1 ? node.cycle.ErrorCode : error;
  const LocalTime now = node.platform.clock->Now();
  char when[40];
  std::snprintf(when, sizeof when, "%s:%s:%s on %s-%s-%04d", TwoDigits(now.hour).c_str(),
                TwoDigits(now.minute).c_str(), TwoDigits(now.second).c_str(),
                TwoDigits(now.month).c_str(), TwoDigits(now.day).c_str(), now.year);
  std::string line = "+++ Error " + IntegerText(number) + " line " +
                     IntegerText(stepNumber) + " at " + when;
  CallersLog(node, line, LogKind::Untimed);
  return line;
}

void TakeFatalExit(Node& node, const std::string& why) {
  ResetLineAfterCall(node);
  throw ProgramExit{ExitKind::FatalExit, why};
}

void EndProgram(const std::string& why) { throw ProgramExit{ExitKind::End, why}; }

}  // namespace morv
