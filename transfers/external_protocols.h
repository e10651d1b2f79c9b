// Transfer protocols that are outside programs: the announcement, the run (a child on the
// caller's line, or the exit to a batch file and the return after the restart), the control
// file before the run and the protocol's log after it, the statistics, the files a caller
// sent without announcing them, and the download time lock.
//
// Uploads by an outside program land in this node's receiving directory below the upload
// path (never in the upload path itself, so no caller sees a half-received file and a
// sender cannot overwrite one); from there each good file is taken into its receive name
// (name + ".UP~") under the upload lock, where the completion finds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// Field 11 of a protocol line: where the log's status and name words stand, the status
// that means failure, and whether the control file is written in its one-line form.
struct ResultLayout {
  int statusWord = 4;
  std::string failureStatus = "F";
  bool oneLineControl = false;
  int nameWord = 11;
};
ResultLayout ParseResultLayout(std::string_view field);

// One entry of a protocol's log: the status word as written and the file's bare name
// (upper case). Entries whose name is not a bare name (a path, "..", a device) are left out.
struct ProtocolLogEntry {
  std::string status;
  std::string name;
};
// The entries of a log's text in order (at most kMaxLogEntries; every line is cut to
// kMaxLogLineLength). Status "B" is skipped, and "H" too on a download (direction 1).
std::vector<ProtocolLogEntry> ParseProtocolLog(std::string_view text, const ResultLayout& layout, int direction);
// The file name a log line shows around its first ".": the word holding it, within the 12
// characters from 8 before it, without a path. "" when the line holds no ".".
std::string LogLineFileName(std::string_view line);
// True when the entry's status means the file did not arrive: the layout's failure status,
// "L" or "l", and "s" on a download.
bool FailedStatus(const std::string& status, const ResultLayout& layout, int direction);

constexpr std::size_t kMaxLogEntries = 512;
constexpr std::size_t kMaxLogLineLength = 512;

// "XFER" + node + ".DEF" in the current directory.
std::string TransferControlFileName(Node& node);
// This node's receiving directory below the upload path (a DOS name).
std::string ReceivingDirectory(Node& node);
// Creates the receiving directory, emptied of anything an earlier run left. False when it
// cannot be made.
bool PrepareReceivingDirectory(Node& node);
// Deletes what is left in the receiving directory.
void ClearReceivingDirectory(Node& node);

// Before the run: the four-line form (field 8 "F") or the one-line form ("=A" in field 11)
// of the control file for the current file, with the protocol code given. Nothing when the
// protocol asks for neither; an open error skips it.
void WriteTransferControlFile(Node& node, const std::string& code);

// The log the protocol left in the control file ("" when there is none), at most 64 KB.
std::string ReadTransferLog(Node& node);

// Shows the banner and runs the protocol of the current direction (TransferDirection 1
// download, 2 upload) with its command template, expanded here, once.
void AnnounceTransfer(Node& node);
// Runs the expanded command: as a child on the caller's line when the protocol's run form
// says "S" for this direction, otherwise through the exit to a batch file (which does not
// return when it is there).
void RunExternalProtocol(Node& node, const std::string& preparedCommand);
// The return half at the restart after an exit-form protocol, in place of opening the line:
// the line opened at its settings, the wait for the caller's modem, "Reloading MORV-PC.
// Please be patient.".
void FinishPendingTransfer(Node& node);
// The upload's return half after an exit-form upload: the directory file and FMS form the
// session had when it left (restore lines 7 and 8) are taken in place of the configuration's
// until PutBackUploadTarget. Nothing is taken when the restore left no directory file.
struct UploadTarget {
  bool taken = false;
  std::string dirFileName;
  int16_t fmsDirectoryInUse = 0;
};
UploadTarget TakeRestoredUploadTarget(Node& node);
void PutBackUploadTarget(Node& node, const UploadTarget& saved);

// The statistics of the control file's log lines that hold "rs ".
void ShowTransferStatistics(Node& node);
// The files the log lists that the caller did not announce: duplicates deleted, the others
// taken and described.
void FinishExternalUpload(Node& node);
// A received file (bare name) that the board has already, under its name or another
// upload extension, is deleted and the caller told. True when it was a duplicate.
bool RemoveDuplicateBatchFiles(Node& node, const std::string& name);
// Takes the received file `name` of the receiving directory into the receive name of
// `finalName` (a full DOS name), under the upload lock this node holds from then until
// ReleaseReceivedUploads. False when it is not there or another node is uploading it.
bool TakeReceivedUpload(Node& node, const std::string& name, const std::string& finalName);
// Lets go of the receive files taken or held for an outside program's upload.
void ReleaseReceivedUploads(Node& node);

// The download time lock: true when the session has lasted longer than the caller's lock
// time; otherwise the caller is told how long it still runs, TIMELOCK help follows, the
// stacked words are dropped and CheckResult is FALSE.
bool CheckDownloadTimeLock(Node& node);

}  // namespace morv
