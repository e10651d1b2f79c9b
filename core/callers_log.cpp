#include "core/callers_log.h"

#include <algorithm>
#include <cstring>

#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/numbers.h"

namespace morv {
namespace {

std::string Padded(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

}  // namespace

// ---- Record layouts -----------------------------------------------------------------------

std::string CallersLogBaseName(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

std::string EventRecord(std::string_view text, int kind, std::string_view timeOfDay) {
  std::string line = "     ";
  line += text;
  if (kind != 2) {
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

}  // namespace morv
