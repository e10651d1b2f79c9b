// The free space of the drive that holds a file, as the upload step and the statistics
// screen show it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/real.h"

namespace morv {

struct Node;

// Measures the drive of the file named in CommandWord into FreeSpaceText (whole bytes):
// " 12345 bytes free" through the drive's numbers with position 250 on, otherwise
// " 12345 Bytes free" for the file's own directory, with the missing-file rules (the
// comments file and the free-space file are made empty; a missing upload directory file
// tells the caller to tell the sysop and leaves the text empty).
void ReportUploadFreeSpace(Node& node);
// The free bytes the text holds (0 for an empty text).
Double FreeSpaceBytes(const std::string& text);

}  // namespace morv
