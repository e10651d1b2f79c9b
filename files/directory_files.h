// The directory files of the file library: plain directory text files, the FMS directory
// (one random file of fixed records for many areas, a header record and category codes),
// the list of directory choices, the new-files count at logon, the colouring of a
// directory line and the two-byte DOS date of the file records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

// --- dates ---
// Two bytes, high byte first: (year - 1980) * 2 + bit 3 of the month, (month mod 8) * 32 +
// day.
std::string PackDosDate(int year, int month, int day);
// "MM-DD-YYYY" to the two bytes; shorter than 8 characters: empty.
std::string DateTextToDosDate(std::string_view text);
// Kind 1 year, 2 month, 3 day.
int DosDatePart(std::string_view packed, int kind);
// "MM-DD-YY" of the two bytes, with its parts.
std::string DosDateToText(std::string_view packed, int& year, int& month, int& day);
// The sort key YYYYMMDD of a "MM-DD-YY" text (blanks in the tens read as 0): two-digit
// years below 80 are 20yy, so a 1999 entry sorts before one of 2000. Empty when the text
// holds no such date.
std::string DateKeyOf(std::string_view mmddyy);

// --- the FMS directory ---
// Opens DirectoryFileName (the FMS directory when empty) as random file 2 and reads its
// header; false when it cannot be opened (the section ends the call).
bool OpenDirectoryFile(Node& node, int32_t& recordCount, int& categoryWidth);
// Applies the header keywords of record 1 (see OpenDirectoryFile); exposed for tests.
void ApplyFmsHeader(Node& node, const std::string& header, bool personalByName);

// A directory word that names a choice of the directory list: the listing runs. Returns
// false when the word is no choice. `chosen` is set when the caller chose files there.
bool StartDirectoryListing(Node& node, const std::string& word, const std::string& searchText,
                           const std::string& dateKey, bool& chosen);
// The listing of the open FMS directory: categories "" all, "P" the personal directory.
// True when the caller chose files to download (left as stacked words).
bool RunFileListing(Node& node, const std::string& categories, const std::string& searchText,
                    const std::string& dateKey);

// Entries of the FMS directory dated on or after the last call (key YYYYMMDD) that the
// caller may see; `prefix` becomes " At least" at the configured limit.
int CountNewFmsFiles(Node& node, const std::string& sinceKey, std::string& prefix);

// The choices: P, the FMS directory, ALL, then each line of the directory list file.
int BuildDirectoryChoices(Node& node);
// Sizes the choice arrays from the directory list (line count + 4, at least 10) and
// builds them; returns the bound.
int SizeDirectoryLists(Node& node);
// Lines of a text file (0 when missing), bounded.
int CountFileLines(Node& node, const std::string& name);

// Types the master directory (when asked) and asks for a directory; handles E+, E-, E, L,
// H, ?. The answer is left in the stacked words from WordIndex; false for no answer.
bool AskDirectoryDisplayOption(Node& node, bool showMenu);
// Upper-cases the words from `first` on; "U" becomes the upload directory, "A" "ALL".
void ExpandDirectoryRequest(Node& node, int first);
// Appends the all-directories list to the words; false when none is defined.
bool BuildAllDirectoriesList(Node& node);

// Colours a directory line in place (colour graphics only). Mode "N" formats every line.
void FormatDirectoryLine(Node& node, std::string& line, std::string_view mode);

// After a download from the personal list: "!" into the flag byte of the caller's entries
// of each downloaded name (NAME.EXT + CR each), under the personal file's lock.
void FlagPersonalDownloads(Node& node, const std::string& downloadedNames);

}  // namespace morv
