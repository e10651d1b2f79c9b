// The preparation of a download request up to the transfer: the time estimate of a file
// and the check of the caller's minutes against it (with the offer of the time bank).
#pragma once

#include <string>
#include <vector>

#include "platform/real.h"

namespace morv {

struct Node;

// The batch download list of this node, "NFDN" + node in the work path (one full file name
// a line); its detail file is the same name + ".DET".
std::string BatchDownloadListName(Node& node);
// Characters per second of a speed index 1..17 (held negative, as -k, in
// TransferSpeedIndex); 0 for an index outside the table.
int TransferCharsPerSecond(int speedIndex);
// Seconds that `blocks` blocks of `blockSize` bytes take at the caller's speed with the
// protocol's efficiency; 0 when the speed or efficiency is unknown.
Double TransferSeconds(Node& node, Double blocks, int blockSize, Double efficiency);
// Shows the size and the time of one file ("File Size    :", "Transfer Time:") and returns
// the seconds; a file under one byte shows its size only and takes 0. `quiet` (a quiet
// personal download from its second file on) shows nothing.
Double EstimateTransferTime(Node& node, Double blocks, Double bytes, int blockSize, Double efficiency,
                            bool hasBlocks, bool quiet = false);
// The time check of a single file: true when the caller's minutes (and the directory's
// extra minutes) cover the estimate. Short: the time bank is offered when it could cover
// the need; otherwise the refusal is shown and logged, and the marked and pending lists are
// emptied. The time-up check comes first (FileSectionCode 6 when the time is up).
bool CheckRequestTime(Node& node, const std::string& name, Double seconds);
// The same check for a batch of `names` with the estimate of them all: short, each file is
// logged and the caller told the batch's need once.
bool CheckBatchRequestTime(Node& node, const std::vector<std::string>& names, Double seconds);
// A request the ratio or daily limit refused: each file logged as " Exceeds Users Ratio".
void LogRatioRefusal(Node& node, const std::vector<std::string>& names);

// One file of a download request, opened for sending.
struct SendingFile {
  std::string hostPath;  // what an outside program is given
  Double bytes = 0;
  Double blocks = 0;     // of the protocol's block size, a partial last block counted
  Double seconds = 0;    // the estimate, shown or not
};
// Opens the file `fullName` of a download request (shown and logged as `shown`) at send
// time. The block engine follows the chosen protocol (1024-byte STX blocks for Ymodem, SOH
// blocks of 128 otherwise). A file that cannot be opened is told and logged as omitted and
// false comes back. Otherwise its size, blocks and estimate fill `out`, and its line joins
// the batch list and its detail line the ".DET" file (both begun afresh with `freshList`).
bool OpenFileForSending(Node& node, const std::string& shown, const std::string& fullName, bool freshList,
                        SendingFile& out);
// Adds a file to the batch list (its host path) and to the ".DET" file: name padded to 14,
// size padded to 12, estimated time "m:ss". `fresh` begins both lists anew.
void AddToDownloadList(Node& node, const std::string& shown, const SendingFile& file, bool fresh);

}  // namespace morv

namespace morv {

// What the caller chose at the AutoLogOff prompt.
enum class AutoLogoffChoice {
  Continue,        // go on with the transfer (G)oodbye: and log off after it)
  Abort,           // no transfer: the pending names are back in the marked list
  MarkMore,        // new marks stand in front of the earlier ones: prepare the request again
  RequestEmptied,  // the edit left nothing to send
};

// The batch edit: "Edit files to download" and then each name of `request` kept or not.
// False when the caller stopped the question (the marked and pending lists are emptied).
bool EditBatchRequest(Node& node, std::vector<std::string>& request);
// The AutoLogOff prompt after the checks and before the transfer. `request` holds the
// names to send; `marked` tells whether they came from the marked list.
AutoLogoffChoice RunAutoLogoffMenu(Node& node, std::vector<std::string>& request, bool marked);

}  // namespace morv
