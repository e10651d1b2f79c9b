// The preparation of a download request up to the transfer: the time estimate of a file
// and the check of the caller's minutes against it (with the offer of the time bank).
#pragma once

#include <string>

namespace morv {

struct Node;

// Characters per second of a speed index 1..17 (held negative, as -k, in
// TransferSpeedIndex); 0 for an index outside the table.
int TransferCharsPerSecond(int speedIndex);
// Seconds that `blocks` blocks of `blockSize` bytes take at the caller's speed with the
// protocol's efficiency; 0 when the speed or efficiency is unknown.
double TransferSeconds(Node& node, double blocks, int blockSize, double efficiency);
// Shows the size and the time of one file ("File Size    :", "Transfer Time:") and returns
// the seconds; a file under one byte shows its size only and takes 0. `quiet` (a quiet
// personal download from its second file on) shows nothing.
double EstimateTransferTime(Node& node, double blocks, double bytes, int blockSize, double efficiency,
                            bool hasBlocks, bool quiet = false);
// The time check of a single file: true when the caller's minutes (and the directory's
// extra minutes) cover the estimate. Short: the time bank is offered when it could cover
// the need; otherwise the refusal is shown and logged, and the marked and pending lists are
// emptied. The time-up check comes first (FileSectionCode 6 when the time is up).
bool CheckRequestTime(Node& node, const std::string& name, double seconds);

}  // namespace morv
