// The library disks: numbered disk images kept as directories on the library drive, which a
// caller chooses, has packed into archives in the library work directory, and downloads.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

enum class LibraryStep {
  ShowDisk = 1,        // the chosen disk and the archives ready, before each prompt
  ChooseDisk = 2,      // the change-disk command
  OrderingNotice = 3,  // before a library download
  Archive = 4,         // the archive command
  DropDownloaded = 5,  // after a download: the archive with that base name leaves the list
};

// One step of the library-disk commands; nothing while no library drive is configured.
// `downloadedName` is step 5's base name (no path, no extension, upper case).
void RunLibraryDiskCommand(Node& node, LibraryStep step, std::string_view downloadedName = {});

// A download's look-up in the library section without a CD-ROM: the library work directory,
// where the archives lie, then the chosen disk (the library drive's current directory).
// `tried` gets the full name tried last.
bool LocateLibraryDiskFile(Node& node, const std::string& bareName, std::string& tried);
// After a download in the library section without a CD-ROM: `fileName` (with or without
// path and extension) leaves the list of archives ready.
void AfterLibraryDownload(Node& node, const std::string& fileName);

// The archive extension the archiver command stands for: ARC, ZIP, LZH (LHA) or ARJ, tested
// in that order in any case; otherwise the board's default archive extension.
std::string LibraryArchiveExtension(std::string_view archiverCommand,
                                    std::string_view defaultExtension);

// The disk list "MORV-CDR.DEF" of the current directory: the first record whose number is
// `disk` (4 digits) gives its path below the library drive and its description. False at
// the end of the list without one; `listMissing` set when there is no list.
struct LibraryDiskEntry {
  std::string path;
  std::string description;
};
bool FindLibraryDisk(Node& node, const std::string& disk, LibraryDiskEntry& entry,
                     bool& listMissing);

// The library work file of this node's subdirectory listing ("DIR" lines holding " <DIR> ")
// and the archive names, as the archive command makes them.
std::string LibraryDirListName(Node& node);
std::string LibraryArchiveBaseName(Node& node, std::string_view disk, std::string_view letter);

constexpr const char* LibraryDiskListFile = "MORV-CDR.DEF";
// Slots 1-9: one archive letter each.
constexpr const char* SubdirectoryLetters = "ABCDEFGHI";
constexpr int LibraryArchiveSlots = 11;

}  // namespace morv
