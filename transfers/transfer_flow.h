// Downloads and uploads in the file section: the requests, the per-file steps, the ASCII
// transfers, the hand-over to the block engines, and the counters and log lines after.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

struct Node;

// The transfer entries of the file section (FileSectionCode 3, 4, 5 and 10).
void RunTransferEntry(Node& node, int16_t code);

// A file is binary for the ASCII send: its extension in the binary list, a squeezed
// extension (second letter "Q"), or BAS when position 61 asks.
bool IsBinaryForAscii(Node& node, const std::string& name);

// The name an upload is received under until its checks pass: two dots, so that no caller
// can name it and no wildcard lists it.
std::string UploadReceiveName(const std::string& finalName);

}  // namespace morv
