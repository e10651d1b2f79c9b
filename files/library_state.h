// File-section state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/real.h"
#include "transfers/transfer_state.h"

namespace morv {

struct LibraryState {
  // Set at every configuration read (core/config)
  bool CdRomActive = false;          // the LIBR section works on a CD-ROM disk list
  std::string CurrentLibraryDisk = "0000";  // the library disk chosen; "0000" = none
  std::string DirectoryFileName;     // the FMS directory file (formed after the read)
  std::string LibraryDirectoryName;  // the library directory file (formed after the read)

  // Set by the error handler by line (core/error_handler); owned by the upload unit.
  bool UploadAbandoned = false;

  // Set at node set-up (core/startup): a library drive is configured. Without one, every
  // library letter stands for a letter of an earlier section.
  bool LibraryAvailable = false;

  // --- library disks (files/library_disks) ---
  std::string LibraryDiskPath;         // the chosen disk's directory (the drive's root: none)
  std::string LibraryDiskDescription;  // its description line
  // Base names of the archives made last: slot 0 the disk, 1-9 its subdirectories; a slot
  // empties once its archive is downloaded.
  std::vector<std::string> LibraryArchiveNames = std::vector<std::string>(11);
  int16_t LibraryArchiveCount = 0;     // one more than the last slot in use
  std::string ArchivedLibraryDisk;     // the disk the archives were made from

  // --- CD-ROM disks (files/cdrom) ---
  bool CdCopyFailed = false;           // a copy found no room: files go from the CD-ROM

  // The marked list (files/marking): NAME.EXT + CR each.
  std::string MarkedFiles;         // the caller's marked names
  std::string PendingMarkedFiles;  // names still to be downloaded after a transfer

  // --- the listing (files/directory_listing) ---
  int16_t FileSubCommand = 0;      // the sub-command the section was last entered with
  int16_t DirectoryScanMode = 0;   // 0 every entry, 1 dated on/after, 2 holding the pattern
  std::string ScanPattern;         // search text, wildcard name or date key YYYYMMDD
  std::string SavedScanPattern;    // the caller's own pattern while a jump is pending
  int16_t SavedScanMode = 0;
  bool ScanWildcard = false;
  bool ExtendedDisplayOff = false;
  bool HasPushedBackLine = false;
  std::string PushedBackLine;
  std::string CarryText;
  bool LastEntryShown = false;
  int16_t EntryCounter = 1;
  std::string NumberedNames;       // NAME + CR per numbered entry
  std::string NumberedRecords;     // personal directory: record number as 5 characters each
  std::string LastDirectoryWord;   // the directory listed last (L)ist again)
  // Flags of the directory being listed.
  bool ListOnlyDirectory = false;
  int16_t DirectoryTimeExtra = 0;
  bool FreeDownload = false;
  bool PersonalDirectory = false;

  // --- the FMS directory (files/directory_files) ---
  std::string OpenDirectoryName;   // the directory file open as file 2 last
  int FmsRecordLength = 0;
  int FmsCategoryWidth = 3;
  int FmsListStep = -1;
  bool FmsSorted = true;
  std::string ChainedDirectory;
  bool CdCopyEnabled = false;
  // The directory choices (codes, category lists, descriptions), 1-based.
  std::vector<std::string> ChoiceCodes;
  std::vector<std::string> ChoiceCategories;
  std::vector<std::string> ChoiceDescriptions;
  int16_t ChoiceCount = 0;
  int16_t DirectoryListBound = 10;

  // --- the file index (files/file_index) ---
  bool FileIndexActive = false;
  std::string TabRecord;           // 160 bytes, or empty without a tab file
  bool CdFileUnavailable = false;

  // --- the download request (files/download_request) ---
  int16_t RequestFiles = 0;
  Double RequestBytes = 0;
  bool PersonalDownload = false;   // the personal-download flags of the transfer

  // --- the transfer in progress (the transfer units set these; command lines read them) ---
  std::string UsedProtocolCode;       // the chosen protocol's code letter, "" before a choice
  bool BidirectionalProtocol = false; // the chosen protocol sends and receives at once
  bool BatchUploadActive = false;     // a batch upload is running
  bool BatchTransferActive = false;   // a batch download is running
  std::string BatchDownloadListFile;  // the list of files a batch download sends
  // --- the transfer (transfers/) ---
  TransferState transfer;
};

}  // namespace morv
