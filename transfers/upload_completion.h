// What the node does with an uploaded file besides moving its bytes: the description, the
// upload list that carries it across the transfer, the test and conversion batches, the
// description inside an archive, the directory entries, the log line, the counters and the
// time credit.
#pragma once

#include <string>
#include <vector>

#include "platform/real.h"

namespace morv {

struct Node;

// The description dialogue of one file (full DOS name): ruler, sysop-only marker,
// addressee (descriptions before the transfer), category, extended-description offer. With
// descriptions before the transfer the file is recorded in the upload list. False when the
// caller abandoned it (ABORT) or the section ended.
bool DescribeUpload(Node& node, const std::string& fullName, bool additional);
// Records the current file in the upload list (five lines) and the plain list.
void RecordUploadListEntry(Node& node, const std::string& fullName);
// After the transfer: every listed file completed (or logged as aborted); the lists go.
void CompleteUploadList(Node& node);
// The extended description the caller asked for, taken after the transfer.
void TakeExtendedDescription(Node& node);
// The directory entries of the current upload, the log line, counters and time credit.
void WriteUploadEntries(Node& node);

// One directory entry's lines in file order, for a plain or an FMS directory of record
// length `recordLength` (FMS only). `categoryField` is the category, or the addressee padded
// for the personal directory followed by "*".
std::vector<std::string> BuildDirectoryEntry(const std::string& shownName, Double size, const std::string& date,
                                             const std::string& description, const std::string& categoryField,
                                             const std::vector<std::string>& extended,
                                             const std::string& uploadedBy, bool fms, int width,
                                             int recordLength, bool top);
// The archive's description text split into the one-line description (at most `width`)
// and the extended lines (at most `maxLines`, wrapped to `margin`).
void SplitArchiveDescription(const std::vector<std::string>& lines, int width, int margin, int maxLines,
                             std::string& description, std::vector<std::string>& extended);

}  // namespace morv
