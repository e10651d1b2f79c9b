// The marked list: marking files by number or name, the mark and download prompts after a
// listing, the wildcard match list, and the ratio and daily-limit check of a request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/real.h"

namespace morv {

struct Node;

// Names in a marked list (NAME.EXT + CR each).
std::vector<std::string> MarkedNames(const std::string& list);
// True when `name` is one of the list's whole names.
bool ListHasName(const std::string& list, const std::string& name);
// Appends every pending name not already in the marked list; empties the pending list.
void MergeIntoMarkedList(Node& node);
// A name sent or dropped from a request leaves the marked and the pending list.
void UnmarkName(Node& node, const std::string& name);
// The answer (first word) must be one of `choices`: M)ark marks the following words, D and
// V leave them stacked for the caller's own step. `answer` comes back upper-cased.
void AskFileCommand(Node& node, const std::string& choices, std::string& answer, bool allowed,
                    const std::string& promptWord, std::string& list, bool personal);
// Marks the command words from WordIndex to WordLimit. Mode "wild" takes numbers of the
// match file, "File" only shows each file; any other mode (the prompt word) marks by name
// or listing number.
void MarkFiles(Node& node, bool allowed, std::string& list, const std::string& mode, bool personal);
void ShowMarkedSummary(Node& node, const std::string& list, const std::string& word);
void ShowMarkedListHeader(Node& node);
// One line of the marked-file list: name, size, the estimated time of the file and the
// running total of the list (`firstLine` starts the total). The size adds to RequestBytes.
void ShowMarkedFile(Node& node, const std::string& fullName, const std::string& shown, bool firstLine);
// An "M" word replaced by the list's names (the list emptied with `clear` as far as the
// names were taken); true when it expanded.
bool SplitFileNameList(Node& node, std::string& list, int wordIndex, bool clear);
void EditMarkedList(Node& node, std::string& list);
// Ranges "a-b" with a below b become a..b, other ranges drop; bounded by the word array.
void ExpandNumberRanges(Node& node);
// Lists the match file numbered and lets the caller mark from it.
bool MarkWildcardMatches(Node& node, std::string& picked);

// The ratio and daily-limit check. With `request` the verdict is in CheckResult; without,
// only the statistics are shown (the logon report).
void CheckDownloadLimits(Node& node, bool request);
// Sets `flags` (4096 a personal file, 512 mail) in the user record `record` under the
// user-record lock, tells the caller who will be notified of new `what`, and clears
// `record`. Nothing for a record below 1.
void NotifyPersonalUpload(Node& node, int32_t& record, uint16_t flags, const std::string& what);
// " 2.5:1": the ratio's number text cut one character after its ".".
std::string RatioText(Double downloads, Double uploads);

}  // namespace morv
