// Transfer state of one call cycle: the engines' settings and the request being moved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/real.h"

namespace morv {

class RangeLockFile;

struct TransferState {
  // --- the block engines (transfers/xmodem) ---
  bool ChecksumMode = false;        // true: 8-bit sum; false: CRC-16
  char RequestChar = 21;            // what the receiver sends to ask for a block (NAK or "C")
  char BlockHeaderChar = 1;         // SOH, or STX for 1024-byte blocks
  int TransferBlockSize = 128;      // data bytes per sent block
  bool LineSwitchedToEightBit = false;
  bool TransferSucceeded = false;   // outcome of a send
  bool ReceiveSucceeded = false;    // outcome of a receive (CheckResult in the flow)
  long GoodBlocks = 0;              // blocks received, or sent less retransmissions

  // --- the protocol in use (transfers/protocols; the code, the bidirectional and batch flags
  // are the library state's, where command lines read them) ---
  std::string ProtocolLetter;       // internal letter: A X C Y N, or another for an outside program
  std::string ProtocolName;         // as shown
  std::string ProtocolCodes;        // one code per offered line
  std::string ProtocolLetters;      // the internal letter per offered line (blank: outside)
  std::string ProtocolOffer;        // the names joined by ","
  int CommandNumber = 0;            // the protocol's line, 0 when none was chosen
  Double TransferEfficiency = 0.78;
  bool BatchProtocol = false;
  bool SkipUploadProcessing = false;
  bool NeedsEightBit = false;
  std::string ProtocolMacroName;
  int EstimateBlockSize = 128;      // the protocol file's block size, for the time estimate
  bool StatisticsOff = false;       // field 8 "F"
  std::string ResultLayout;         // field 11
  std::string DownloadCommandTemplate;
  std::string UploadCommandTemplate;
  std::string RunForm;              // field 3: first character downloads, last uploads ("S" a child)
  bool ModemEchoMode = false;       // port mode "M" outside a local session
  // What the offer was built for (it is built again when any of these changed).
  int OfferSecurity = -1;
  std::string OfferFileName;
  bool OfferBuilt = false;
  std::string PortModeNow;          // the port mode last switched to ("" before the first)

  // --- the request (transfers/transfer_flow) ---
  std::string RequestedName;        // the current file as shown and logged
  int TransferDirection = 0;        // 1 download, 2 upload
  std::string PresetProtocol;       // a code typed as the last word of the request
  // A bidirectional run begun by an upload: the download dialogue gathers the other half
  // with the protocol kept, and Ready tells that half is gathered and checked. (A run begun
  // by a download gathers its upload half itself, before it runs.)
  bool BidirectionalFromUpload = false;
  bool BidirectionalReady = false;
  bool DescribeAfterUpload = false;
  bool MultiFileUpload = false;
  bool AddEntryWithoutTransfer = false;
  bool BypassUploadChecks = false;  // the sysop's by-pass at the console
  std::string FreeSpaceText;        // ReportUploadFreeSpace's result
  std::string CurrentUploadName;    // full DOS name the upload will have
  std::string HeldReceiveName;      // the receive file of the transfer just done
  Double UploadStartSeconds = 0;    // monotonic seconds when the upload request began
  // Receive files (host path, lock) this node holds for an outside program's upload.
  std::vector<std::pair<std::string, std::shared_ptr<RangeLockFile>>> HeldReceives;

  // --- the upload's description and entries (transfers/upload_completion) ---
  std::string UploadDescription;
  std::string UploadCategory;
  std::string UploadAddressee;
  std::string CategoryDirectory;    // a directory file the category answer named
  bool AddresseeAsked = false;
  bool ExtendedDescriptionMode = false;
  bool ArchiveDescriptionUsed = false;
  bool UploadCreditGiven = false;
  std::vector<std::string> ExtendedLines;
  Double UploadSize = 0;
  Double CreditBaseSeconds = 0;     // the time-credit base
  Double UploadSeconds = 0;         // what the upload itself took
  bool Condemned = false;           // the test batch found the file bad

  // The call's transfer totals (the node's session counters).
  long SessionDownloadFiles = 0;
  Double SessionDownloadBytes = 0;
  long SessionUploadFiles = 0;
  Double SessionUploadBytes = 0;
};

}  // namespace morv
