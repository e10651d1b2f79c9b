// The file section: one entry for every file command, a sub-command in, a result out.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

struct Node;

// Sub-commands (FileSectionCode on entry).
constexpr int16_t FileCodeDisplay = 1;
constexpr int16_t FileCodeList = 2;
constexpr int16_t FileCodeDownload = 3;
constexpr int16_t FileCodeTransferResults = 4;
constexpr int16_t FileCodeUpload = 5;
constexpr int16_t FileCodeSearch = 6;
constexpr int16_t FileCodePersonal = 7;
constexpr int16_t FileCodeNewFiles = 8;
constexpr int16_t FileCodeDownloadWords = 10;

// The steps of the section its error handler tells apart (the numbers its messages show).
constexpr int FileStepReadDirectoryLine = 20126;

// The section's error handler: `error` met in step `marker`. With the debug switch the
// trace goes first (printer log, or the local screen). A missing directory file while a line
// is read ends the scan quietly; anything else is reported as untrapped (callers log, the
// caller sees the report) and the section ends with FileResultTrapped.
void FileSectionError(Node& node, int marker, int error);

// Runs the sub-command in FileSectionCode and leaves the result there (directory_listing.h).
void RunFileSection(Node& node);
// The new-files count at logon: entries of the FMS directory since the last call.
int CountNewFiles(Node& node, std::string& directoryText);

}  // namespace morv
