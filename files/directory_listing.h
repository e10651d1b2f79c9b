// The listing of directories for the caller: plain directory files, the directory request
// with its resolution of a word, searches, new files, personal files and the end-of-list
// dialogue.
#pragma once

#include <string>

namespace morv {

struct Node;

// Result codes of the file section (FileSectionCode on return).
constexpr int16_t FileResultDone = 1;
constexpr int16_t FileResultInputEnded = 2;
constexpr int16_t FileResultTrapped = 3;
constexpr int16_t FileResultViolation = 4;
constexpr int16_t FileResultTimeUp = 6;
constexpr int16_t FileResultCarrierLost = 7;

// The numbered entry: its name (and record) into the numbered list, the prefix into
// `prefix` ("nn." in 6 columns, highlighted).
void NumberListingEntry(Node& node, const std::string& line, int32_t record, std::string& prefix);
// The name the numbered list holds for entry n (empty when none).
std::string NumberedName(Node& node, int n);
// Shows one directory line (entry or continuation) with the carry text, wrap, numbering
// and colours. `record` is the FMS record (0 for a plain directory).
void ShowListingLine(Node& node, std::string line, int32_t record, bool personalNew = false);
// Sets the section's result when ModeWord came back negative; true then.
bool SectionInputEnded(Node& node);

void ShowScanStatus(Node& node, const std::string& name);
// Lists the open text file 14 (`name` for the messages); `numbered` false for the plain
// display of sub-command 1.
void ScanDirectoryFile(Node& node, const std::string& name, bool statusLine);
void ListDirectories(Node& node);
void PromptEndOfList(Node& node, bool moreWords);
void SearchDirectories(Node& node);
void AskNewFilesDate(Node& node);
void ScanChosenDirectories(Node& node);
void ListPersonalFiles(Node& node);
void ResetDirectoryFlags(Node& node);
void MarkFromWildList(Node& node);
void ClearFileWorkFiles(Node& node);
// Downloads the stacked words from WordIndex to WordLimit (the numbers of the last listing
// stand for its entries): what a caller chose at a listing's prompt.
void DownloadChosenFiles(Node& node);
// Resolves and lists one directory word (step 3 of the request). Returns false when the
// request is to end (a result was set).
bool ListDirectoryWord(Node& node, const std::string& word, bool& allExpanded, bool inAllRun);

}  // namespace morv
