// The callers log (64-byte text records, newest last) and the statistics file.
//
// Several nodes may name the same log and the same statistics file. Each write to the log
// takes a lock on the log itself and finds the log's end again under it, so lines of nodes
// that write at the same moment never land on one record; the statistics file is re-read
// under a lock of its own and replaced whole, so no node's counts are lost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

constexpr int CallersLogRecordLength = 64;

// What an event line carries and when it is written.
enum class LogKind {
  TimedIfAllEvents = 1,  // with " at " and the time of day, only when all events are logged
  Untimed = 2,           // the text alone, always
  Timed = 3,             // with " at " and the time of day, always
};

// ---- Record layouts -----------------------------------------------------------------------

// A 64-byte event record: 5 blanks + text, and for the timed kinds " at " + the time of day.
std::string EventRecord(std::string_view text, LogKind kind, std::string_view timeOfDay);
// Three columns: the number as decimal text with its leading blank, padded with a blank.
std::string SummaryNumberField(int value);
// The call summary: its second half with the session's hours, minutes and seconds, its
// first half, and two records of zeros.
std::array<std::string, 4> CallSummaryRecords(std::string_view callSummaryText, int hours,
                                              int minutes, int seconds);

// ---- The node's callers log ---------------------------------------------------------------

// Opens `CallersLogName` as the callers log and counts its records. Nothing when it is open
// under that name already or when the name has no file-name part.
void OpenCallersLog(Node& node);
// Appends an event of the kind. Nothing for the sysop at the local keyboard. The one way any
// unit writes a callers-log line.
void WriteCallersLog(Node& node, std::string_view text, LogKind kind);
// Appends the end-of-call summary, to a conference's own log and to the node's own log.
void WriteCallSummary(Node& node);
// Copies a log line to the printer while the printer log is on; a failing printer switches
// it off.
void PrintLogLine(Node& node, std::string_view text);

// ---- Statistics file ----------------------------------------------------------------------

struct Statistics {
  std::string sinceDate;  // mm-dd-yy
  std::string sinceTime;  // hh:mm
  int32_t uploads = 0;
  int32_t newCallers = 0;
  int32_t calls = 0;
  int32_t sysopMessages = 0;
};

// Six lines at a time, each set replacing the one before.
Statistics ParseStatistics(std::string_view content);
// The six lines, each ended by CR LF.
std::string StatisticsText(const Statistics& statistics);

// Loads the statistics for the waiting screen (a missing file leaves zeros and empty texts).
void ReadStatisticsFile(Node& node);
// At a caller's final logoff: adds this call's counts to what the file holds now, or, when
// the sysop logs off (`logonCallerName` is the sysop's logon name), restarts the counters
// from now.
void WriteStatisticsFile(Node& node, std::string_view logonCallerName);

}  // namespace morv
