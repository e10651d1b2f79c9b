#include "core/callers_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/locks.h"
#include "platform/numbers.h"
#include "terminal/output.h"

namespace morv {
namespace {

constexpr int kLogFile = 4;
// How long a node waits for another node's write of the same log or statistics file. A
// write takes microseconds; the bound only matters when a holder hangs, and then the line is
// written without the lock rather than lost.
constexpr int64_t kSharedFileWaitMillis = 10000;
// The log's own lock: the first named-lock slot of the log file.
constexpr int64_t kCallersLogLockSlot = 0;
// A record whose first bytes are all zero is free space (a filler, or space that another
// program pre-allocated): the next record goes over it.
constexpr std::size_t kFreeMarkBytes = 13;

std::string Padded(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

bool IsFreeRecord(const std::string& record) {
  std::size_t n = std::min(record.size(), kFreeMarkBytes);
  for (std::size_t i = 0; i < n; ++i) {
    if (record[i] != '\0') return false;
  }
  return true;
}

// The host path of a DOS name; empty when it has none.
std::string HostPathOf(Node& node, const std::string& name) {
  ResolvedName resolved = NodeNames(node).Resolve(name, DosNames::Purpose::Create);
  return resolved.ok() ? resolved.hostPath : std::string();
}

// Holds a named lock on a host file for as long as it lives. When the lock cannot be had
// within the bound the work goes ahead without it.
class SharedFileLock {
 public:
  SharedFileLock(Node& node, const std::string& hostPath, int64_t slot, bool create) {
    if (hostPath.empty()) return;
    NamedLock::Acquire(hostPath, slot, create, *node.platform.clock, kSharedFileWaitMillis, {},
                       &lock_);
  }

 private:
  std::unique_ptr<NamedLock> lock_;
};

// Number of the last record of the open log that is not free space; 0 for a log without
// one. A size that is not a multiple of the record length counts to the nearest record.
int32_t LastUsedRecord(Node& node) {
  FileTable& files = NodeFiles(node);
  long long count = RoundHalfEven(static_cast<Double>(files.Lof(kLogFile)) / CallersLogRecordLength);
  int32_t number = static_cast<int32_t>(std::min<long long>(count, INT32_MAX));
  std::string record;
  while (number >= 1) {
    if (files.Get(kLogFile, number, record) != 0) return 0;
    if (!IsFreeRecord(record)) return number;
    --number;
  }
  return 0;
}

// The last used record again, from this node's last record on: other nodes write only
// behind the last used record, so whatever they added since follows it. When that record is
// no longer in use (the log was cleared or replaced meanwhile) the log is counted afresh.
int32_t EndOfLog(Node& node, int32_t hint) {
  if (hint < 1) return LastUsedRecord(node);
  FileTable& files = NodeFiles(node);
  long long count = RoundHalfEven(static_cast<Double>(files.Lof(kLogFile)) / CallersLogRecordLength);
  std::string record;
  if (hint > count || files.Get(kLogFile, hint, record) != 0 || IsFreeRecord(record)) {
    return LastUsedRecord(node);
  }
  int32_t number = hint;
  while (number < count && files.Get(kLogFile, number + 1, record) == 0 && !IsFreeRecord(record)) {
    ++number;
  }
  return number;
}

// Writes the records one after another behind the last used record, under the log's lock,
// so that the records of a line or a summary stay together and never land on another node's.
// Stops at the first failure and returns its error number, with `written` records done.
// `CallersLogRecords` follows each record as the original counted it.
int AppendUnderLock(Node& node, const std::vector<std::string>& records, std::size_t& written) {
  const OpenFileInfo* info = NodeFiles(node).Info(kLogFile);
  SharedFileLock lock(node, info ? info->hostPath : std::string(), kCallersLogLockSlot, false);
  CoreState& core = node.cycle.core;
  core.CallersLogRecords = EndOfLog(node, core.CallersLogRecords);
  for (; written < records.size(); ++written) {
    core.CallersLogRecords += 1;
    int error = NodeFiles(node).Put(kLogFile, core.CallersLogRecords, records[written]);
    if (error != 0) return error;
  }
  return 0;
}

// Appends the records, running each failure through the error handler once the lock is
// released (the handler may itself write a line to this log).
void AppendRecords(Node& node, const std::vector<std::string>& records, int firstStep) {
  std::size_t written = 0;
  while (written < records.size()) {
    int error = AppendUnderLock(node, records, written);
    if (error == 0) return;
    StepFailure failure;
    failure.step = firstStep + static_cast<int>(written);
    failure.error = error;
    if (Sub1ErrorHandler(node, failure) == ErrorAction::GoOn) ++written;
  }
}

// The sysop at the local keyboard: no event lines.
bool SysopAtLocalKeyboard(const Node& node) {
  return node.cycle.caller.SysopFlag != 0 && node.cycle.core.LocalSession != 0;
}

bool Timed(LogKind kind) { return kind == LogKind::TimedIfAllEvents || kind == LogKind::Timed; }

}  // namespace

// ---- Record layouts -----------------------------------------------------------------------

std::string EventRecord(std::string_view text, LogKind kind, std::string_view timeOfDay) {
  std::string line = "     ";
  line += text;
  if (Timed(kind)) {
    line += " at ";
    line += timeOfDay;
  }
  return Padded(line, CallersLogRecordLength);
}

std::string SummaryNumberField(int value) { return Padded(IntegerText(value), 3); }

std::array<std::string, 4> CallSummaryRecords(std::string_view callSummaryText, int hours,
                                              int minutes, int seconds) {
  std::string summary = Padded(callSummaryText, 128);
  std::string second = summary.substr(64, 55) + SummaryNumberField(hours) +
                       SummaryNumberField(minutes) + SummaryNumberField(seconds);
  std::string filler(CallersLogRecordLength, '\0');
  return {second, summary.substr(0, 64), filler, filler};
}

// ---- The node's callers log ---------------------------------------------------------------

void OpenCallersLog(Node& node) {
  CoreState& core = node.cycle.core;
  const std::string& name = node.config.CallersLogName;
  if (core.OpenCallersLogName == name || DosFileNamePart(name).empty()) return;
  core.OpenCallersLogName = name;
  core.CallersLogRecords = 1;
  NodeFiles(node).Close(2);
  NodeFiles(node).Close(kLogFile);
  RunGuardedStep(node, step::OpenCallersLog, [&] {
    return NodeFiles(node).Open(kLogFile, name, FileMode::Random, CallersLogRecordLength);
  });
  // Counting needs no lock: every write finds the end again under the log's lock.
  core.CallersLogRecords = LastUsedRecord(node);
  node.cycle.ErrorCode = 0;
}

void WriteCallersLog(Node& node, std::string_view text, LogKind kind) {
  if (DosFileNamePart(node.config.CallersLogName).empty()) return;
  if (SysopAtLocalKeyboard(node)) return;
  if (!NodeFiles(node).IsOpen(kLogFile)) {
    // The record buffer cannot be bound to a log that is not open.
    Sub1ErrorHandler(node, StepFailure{step::BindCallersLogRecord, ErrBadFileNumber});
    SendLine(node, "Caller's file:  error" + IntegerText(ErrBadFileNumber));
    node.cycle.ErrorCode = 0;
    return;
  }
  if (kind == LogKind::TimedIfAllEvents && node.config.LogAllEvents == 0) return;
  std::string timeOfDay;
  if (Timed(kind)) {
    MakeClockText(node);
    timeOfDay = node.cycle.core.TimeOfDayText;
  }
  std::string record = EventRecord(text, kind, timeOfDay);
  PrintLogLine(node, record);
  AppendRecords(node, {record}, step::WriteCallersLogRecord);
}

void WriteCallSummary(Node& node) {
  if (DosFileNamePart(node.config.CallersLogName).empty()) return;
  const CoreState& core = node.cycle.core;
  auto halves = CallSummaryRecords(core.CallSummaryText, core.SessionHours,
                                   core.SessionMinutesPart, core.SessionSecondsPart);
  std::vector<std::string> records(halves.begin(), halves.end());
  if (NodeFiles(node).IsOpen(kLogFile)) AppendRecords(node, records, step::CallSummaryFirst);
  // A call inside a conference with a log of its own is summarised in the node's log too.
  const std::string own = core.NodeCallersLogName;
  if (!own.empty() && own != node.config.CallersLogName) {
    node.config.CallersLogName = own;
    OpenCallersLog(node);
    if (NodeFiles(node).IsOpen(kLogFile)) AppendRecords(node, records, step::CallSummaryFirst);
  }
}


void PrintLogLine(Node& node, std::string_view text) {
  CoreState& core = node.cycle.core;
  if (core.PrinterLogOn == 0) return;
  std::string path = NodeNames(node).DevicePath(DeviceName{DosDevice::Prn, 1});
  bool printed = false;
  if (!path.empty()) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::string line(text);
      line += "\r\n";
      printed = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::close(fd);
    }
  }
  if (!printed) {
    // Off before the handler runs: its debug trace would otherwise go to the same printer
    // and fail again, without end. The handler's retry then prints nothing.
    core.PrinterLogOn = false;
    Sub1ErrorHandler(node, StepFailure{step::PrintLogLine, ErrDeviceTimeout});
  }
}

// ---- Statistics file ----------------------------------------------------------------------

Statistics ParseStatistics(std::string_view content) {
  std::size_t end = content.find('\x1a');
  if (end != std::string_view::npos) content = content.substr(0, end);
  Statistics result;
  int index = 0;
  while (!content.empty()) {
    std::size_t cut = content.find('\n');
    std::string_view line = content.substr(0, cut);
    content = cut == std::string_view::npos ? std::string_view() : content.substr(cut + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    int32_t number = static_cast<int32_t>(std::clamp<long long>(RoundHalfEven(Val(line)), INT32_MIN, INT32_MAX));
    switch (index) {
      case 0: result.sinceDate = std::string(line); break;
      case 1: result.sinceTime = std::string(line); break;
      case 2: result.uploads = number; break;
      case 3: result.newCallers = number; break;
      case 4: result.calls = number; break;
      case 5: result.sysopMessages = number; break;
    }
    index = (index + 1) % 6;
  }
  return result;
}

std::string StatisticsText(const Statistics& statistics) {
  std::string text;
  for (const std::string& line :
       {statistics.sinceDate, statistics.sinceTime, IntegerText(statistics.uploads),
        IntegerText(statistics.newCallers), IntegerText(statistics.calls),
        IntegerText(statistics.sysopMessages)}) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

bool ReadWholeFile(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Writes `content` to a temporary file beside `path` and renames it over `path`, so that a
// reader sees the old file or the new one and never a part. 0 or the error number.
int ReplaceFile(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp";
  struct stat old {};
  bool hadOld = ::stat(path.c_str(), &old) == 0;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  if (hadOld) (void)::fchmod(fd, old.st_mode & 07777);
  int error = 0;
  std::size_t done = 0;
  while (done < content.size() && error == 0) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = DosErrorFromErrno(errno);
    else done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = DosErrorFromErrno(errno);
  ::close(fd);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = DosErrorFromErrno(errno, true);
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

void TakeStatistics(CoreState& core, const Statistics& stats) {
  core.StatsSinceDate = stats.sinceDate;
  core.StatsSinceTime = stats.sinceTime;
  core.StatsUploads = core.StatsUploadsRead = stats.uploads;
  core.StatsNewCallers = core.StatsNewCallersRead = stats.newCallers;
  core.StatsCalls = core.StatsCallsRead = stats.calls;
  core.StatsSysopMessages = core.StatsSysopMessagesRead = stats.sysopMessages;
}

// Several nodes may share the statistics file. The file itself is replaced by each write, so
// the lock lives on a file beside it that is never replaced.
std::string StatisticsLockPath(const std::string& path) { return path + ".lock"; }

}  // namespace

void ReadStatisticsFile(Node& node) {
  const std::string& name = node.config.StatisticsFileName;
  if (name.empty()) return;
  std::string content;
  if (!ReadWholeFile(HostPathOf(node, name), content)) return;
  TakeStatistics(node.cycle.core, ParseStatistics(content));
}

void WriteStatisticsFile(Node& node, std::string_view logonCallerName) {
  const std::string& name = node.config.StatisticsFileName;
  if (name.empty()) return;
  std::string path = HostPathOf(node, name);
  if (path.empty()) {
    node.cycle.ErrorCode = ErrBadFileName;
    return;
  }
  CoreState& core = node.cycle.core;
  std::string sysopLogonName = node.config.SysopLogonFirstName + " " + node.config.SysopLogonLastName;
  Statistics out;
  SharedFileLock lock(node, StatisticsLockPath(path), 0, true);
  if (logonCallerName == sysopLogonName) {
    // The sysop's logoff restarts the counters from now.
    LocalTime now = node.platform.clock->Now();
    char since[16];
    std::snprintf(since, sizeof since, "%02d:%02d", now.hour % 100, now.minute % 100);
    out.sinceDate = ShortDateText(now);
    out.sinceTime = since;
    node.cycle.OutputLine.clear();
  } else {
    // What other nodes counted since this node read the file stays: only this call's
    // increase is added to the file as it is now.
    std::string content;
    if (ReadWholeFile(path, content)) {
      out = ParseStatistics(content);
    } else {
      out.sinceDate = core.StatsSinceDate;
      out.sinceTime = core.StatsSinceTime;
    }
    out.uploads += core.StatsUploads - core.StatsUploadsRead;
    out.newCallers += core.StatsNewCallers - core.StatsNewCallersRead;
    out.calls += core.StatsCalls - core.StatsCallsRead;
    out.sysopMessages += core.StatsSysopMessages - core.StatsSysopMessagesRead;
  }
  node.cycle.ErrorCode = ReplaceFile(path, StatisticsText(out));
  if (node.cycle.ErrorCode == 0) TakeStatistics(core, out);
}

}  // namespace morv
