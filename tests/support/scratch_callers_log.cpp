/*
 * Gives a node a callers log in a scratch directory and turns the log's fixed-length records back
 * into texts to compare. The directory must be set as the node's source of names before Open runs,
 * because the log is opened by its drive C: name.
 */
#include "tests/support/scratch_callers_log.h"

#include <memory>

#include "core/callers_log.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace morv {

ScratchCallersLog::ScratchCallersLog(Node& node) {
  node.platform.names = std::make_unique<DosNames>(dir_.path());
  node.files->SetNames(node.platform.names.get());
  Open(node);
}

void ScratchCallersLog::Open(Node& node) {
  node.config.CallersLogName = "C:\\CALLERS.LOG";
  node.config.LogAllEvents = TrueValue;
  OpenCallersLog(node);
}

std::vector<std::string> ScratchCallersLog::Lines() const {
  return dir_.Exists("CALLERS.LOG") ? CallersLogLines(dir_.Read("CALLERS.LOG"))
                                    : std::vector<std::string>{};
}

std::vector<std::string> CallersLogLines(const std::string& log) {
  std::vector<std::string> lines;
  // An incomplete record at the end is left out.
  for (std::size_t at = 0; at + CallersLogRecordLength <= log.size(); at += CallersLogRecordLength) {
    std::string text = log.substr(at, CallersLogRecordLength);
    // For an all-blank record the search gives npos, which erases everything and leaves an empty
    // text.
    text.erase(0, text.find_first_not_of(' '));
    if (std::size_t time = text.find(" at "); time != std::string::npos) text.resize(time);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

}  // namespace morv
