/*
 * Reads FMS directory files, which are fixed-length records with a header in record 1, to list,
 * search and count their entries and to flag personal downloads. SizeDirectoryLists builds the
 * table of choices; StartDirectoryListing matches a typed word against it and runs RunFileListing,
 * which leaves the files picked for download in the terminal's input words. Listing, counting and
 * flagging go through OpenDirectoryFile, which measures the record, sets the column widths and has
 * ApplyFmsHeader turn the header's keywords into library state. That state, the configured
 * description width and one file number are shared, so a step that borrows the number must be
 * followed by a reopen.
 */
#include "files/directory_files.h"

#include <algorithm>
#include <cstdint>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "files/archive_view.h"
#include "files/directory_listing.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// The directory being listed and the short text reads of CountFileLines and BuildDirectoryChoices
// share this number. Whatever runs in between closes the directory, so a listing has to open it
// again before its next record.
constexpr int DirectoryFileNumber = 2;
// The four command numbers index CommandSecurity, which holds the level a caller needs for that
// command; the library section has its own pair.
constexpr int CommandDownload = 19;
constexpr int CommandView = 26;
constexpr int CommandLibraryDownload = 41;
constexpr int CommandLibraryView = 45;
constexpr int LibrarySectionNumber = 6;
// Most lines a directory list or an all-directories file gives.
constexpr int MaxListLines = 2000;

bool InLibrary(Node& node) { return node.cycle.core.SectionNumber == LibrarySectionNumber; }

// Takes a column counted from 1, as the record layouts here are. A column past the end gives an
// empty string and a length that runs over is cut short, so short records need no test first:
// column 7, length 2 of "12-25-95" is "95", column 9 is "".
std::string Mid(const std::string& text, std::size_t column, std::size_t length) {
  if (column < 1 || column > text.size()) return "";
  return text.substr(column - 1, length);
}

// Records are read with their padding and line end, so blanks, CR and LF are all removed from the
// right; a record of nothing else becomes empty.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

// An empty result means that no default directory is configured; OpenDirectoryFile then fails on
// the empty name. The library section uses its own prefix and extension.
std::string FmsDirectoryFile(Node& node) {
  const NodeConfig& c = node.config;
  if (c.DefaultDirectoryName.empty()) return "";
  if (InLibrary(node))
    return c.LibraryDirectoryPrefix + c.DefaultDirectoryName + "." + c.LibraryDirExtension;
  return c.FmsDirectoryName + c.DefaultDirectoryName + "." + c.DirExtension;
}

}  // namespace

// --- dates ---

std::string PackDosDate(int year, int month, int day) {
  // The high byte holds the years since 1980 in its upper seven bits and the top bit of the month
  // in its lowest; the low byte holds the other three month bits and five day bits. For 1995, 12,
  // 25 the high byte is 15 * 2 + 1 = 31 and the low byte is 4 * 32 + 25 = 153.
  std::string out(2, '\0');
  out[0] = static_cast<char>(((year - 1980) * 2 + ((month >> 3) & 1)) & 0xFF);
  out[1] = static_cast<char>(((month % 8) * 32 + day) & 0xFF);
  return out;
}

std::string DateTextToDosDate(std::string_view text) {
  // Month, day and year are read from columns 1, 4 and 7. The year runs to the end of the text and
  // goes to PackDosDate unchanged, so it has to be written in full, as in "12-25-1995". Text under
  // eight characters gives an empty string, which DosDatePart reads as 0.
  if (text.size() < 8) return "";
  const std::string t(text);
  return PackDosDate(ToInteger<int>(Val(t.substr(6))), ToInteger<int>(Val(t.substr(0, 2))),
                     ToInteger<int>(Val(t.substr(3, 2))));
}

int DosDatePart(std::string_view packed, int kind) {
  if (packed.size() < 2) return 0;
  // The bytes go through an unsigned type because plain char may be signed: a low byte of 153
  // would otherwise read as -103 and spoil both month and day.
  const int high = static_cast<uint8_t>(packed[0]);
  const int low = static_cast<uint8_t>(packed[1]);
  // Kind 1 is the year, 2 the month, and other values give the day. Bytes 31 and 153 give 30 / 2 +
  // 1980 = 1995, 153 / 32 + 8 = 12 and 153 % 32 = 25.
  switch (kind) {
    case 1:
      return (high & 0xFE) / 2 + 1980;
    case 2:
      return low / 32 + 8 * (high & 1);
    default:
      return low % 32;
  }
}

// The text carries two digits of the year while the year argument gets all four: 1995 is returned
// as such and written "95". A packed value under two bytes gives zeros throughout, hence
// "00-00-00".
std::string DosDateToText(std::string_view packed, int& year, int& month, int& day) {
  year = DosDatePart(packed, 1);
  month = DosDatePart(packed, 2);
  day = DosDatePart(packed, 3);
  auto two = [](int n) {
    std::string s = std::to_string(n % 100);
    return s.size() < 2 ? "0" + s : s;
  };
  return two(month) + "-" + two(day) + "-" + two(year);
}

// Turns a date into yyyymmdd so that keys can be compared as plain text: "12-25-95" gives
// "19951225" and " 1-05-03" gives "20030105". Years below 80 belong to 2000 and later. A part that
// is not two digits, after a leading blank is read as 0, gives an empty key, which sorts before
// every real date.
std::string DateKeyOf(std::string_view mmddyy) {
  if (mmddyy.size() < 8) return "";
  std::string mm(mmddyy.substr(0, 2)), dd(mmddyy.substr(3, 2)), yy(mmddyy.substr(6, 2));
  if (mm[0] == ' ') mm[0] = '0';
  if (dd[0] == ' ') dd[0] = '0';
  if (yy[0] == ' ') yy[0] = '0';
  for (const std::string* part : {&mm, &dd, &yy})
    if (!std::isdigit(static_cast<unsigned char>((*part)[0])) ||
        !std::isdigit(static_cast<unsigned char>((*part)[1])))
      return "";
  return (yy < "80" ? "20" : "19") + yy + mm + dd;
}

// --- the FMS directory ---

void ApplyFmsHeader(Node& node, const std::string& header, bool personalByName) {
  LibraryState& library = node.cycle.library;
  const bool fms = header.rfind("\\FMS", 0) == 0;
  // Keywords count only when the record starts with "\FMS"; a plain first record therefore leaves
  // the defaults below. The blanks inside the keywords matter: " FREE" does not match within "
  // NOFREE".
  auto has = [&](const char* keyword) { return fms && header.find(keyword) != std::string::npos; };
  // With TOP the records are read from 2 upwards, otherwise from the last one down. Users of the
  // step take its sign for the direction and add it to the record number.
  library.FmsListStep = has(" TOP ") ? 1 : -1;
  library.FmsSorted = !has(" NOSORT");
  library.ChainedDirectory.clear();
  if (fms) {
    const std::size_t ch = header.find("CH(");
    if (ch != std::string::npos) {
      const std::size_t end = header.find(')', ch + 3);
      if (end != std::string::npos) {
        std::string chained = TrimBlanks(header.substr(ch + 3, end - ch - 3));
        // A chained directory is kept only if its file exists, so a non-empty ChainedDirectory can
        // be taken as the sign that there is a next file to try.
        if (!chained.empty() && FileExists(node, chained)) library.ChainedDirectory = chained;
        node.cycle.ErrorCode = 0;
      }
    }
  }
  // A directory is personal by its configured name or by its PERS keyword. This sets the defaults
  // for free downloads, list-only and extra time, so it has to come before the keywords that
  // override them.
  library.PersonalDirectory = personalByName || has(" PERS");
  if (library.PersonalDirectory) node.cycle.caller.PersonalFileWaiting = false;
  library.FreeDownload = library.PersonalDirectory;
  library.ListOnlyDirectory = library.PersonalDirectory;
  library.DirectoryTimeExtra = library.PersonalDirectory ? 60 : 0;
  // NOFREE is tested first and wins when both words are present; with neither, the default from
  // the personal flag stays.
  if (has(" NOFREE"))
    library.FreeDownload = false;
  else if (has(" FREE"))
    library.FreeDownload = true;
  if (has(" LISTONLY ")) library.ListOnlyDirectory = true;
  const std::size_t extra = fms ? header.find(" TIMEEXTRA ") : std::string::npos;
  // The number starts right after the keyword, which is 11 characters long with its two blanks. It
  // replaces the 60 that a personal directory starts with.
  if (extra != std::string::npos)
    library.DirectoryTimeExtra = ToInteger<int16_t>(Val(header.substr(extra + 11)));
  // Outside the library the CD state follows each newly read header, and CDROM is looked for even
  // without the "\FMS" mark. Inside the library both flags keep the values they had.
  if (!InLibrary(node)) {
    const bool cd = header.find("CDROM") != std::string::npos;
    library.CdRomActive = cd;
    library.CdCopyEnabled = cd;
  }
}

// Opens the directory named in DirectoryFileName, or the default one if that is empty, for access
// by record number. Besides the two results it sets the configured DescriptionWidth, so columns
// must be worked out after this call and again after each change of directory. A failure returns
// false with the error code cleared.
bool OpenDirectoryFile(Node& node, int32_t& recordCount, int& categoryWidth) {
  LibraryState& library = node.cycle.library;
  NodeConfig& c = node.config;
  FileTable& files = NodeFiles(node);
  files.Close(DirectoryFileNumber);
  if (library.DirectoryFileName.empty()) library.DirectoryFileName = FmsDirectoryFile(node);
  const std::string name = library.DirectoryFileName;
  const std::string personalName = c.FmsDirectoryName + c.PersonalDirectoryName + "." +
                                   c.DirExtension;
  const bool personalByName =
      !c.PersonalDirectoryName.empty() && UpperCase(name) == UpperCase(personalName);
  // Reopening the directory that was opened last keeps its measured widths and header state, which
  // makes the reopen after a prompt cheap. The record count is still taken afresh from the file
  // length.
  const bool same = name == library.OpenDirectoryName && library.FmsRecordLength > 0;
  if (!same) {
    int length = 0;
    std::string first;
    // The first line is read as text to learn the record length, since the records have no length
    // field. A line under 37 characters is too short to hold the fixed columns and is not used as
    // a measure.
    if (files.Open(DirectoryFileNumber, name, FileMode::Input) == 0 &&
        files.ReadLine(DirectoryFileNumber, first) == 0 && first.size() >= 37) {
      // The two added bytes are the line end that is part of each fixed record: a first line of 80
      // characters means records of 82.
      length = static_cast<int>(first.size()) + 2;
    } else {
      // Without a usable first line the length comes from the configured widths: 33 columns before
      // the description, the description, a category of 3 or a name plus one flag column, and 2
      // bytes of line end. That makes 38 or PersonalNameWidth + 36 besides the description.
      length = personalByName ? c.DescriptionWidth + c.PersonalNameWidth + 36
                              : c.DescriptionWidth + 38;
    }
    files.Close(DirectoryFileNumber);
    library.FmsRecordLength = std::clamp(length, 39, FileTable::MaxRecordLength);
    // Records under 86 bytes have the three-column category; longer ones carry a name and a flag
    // there. A length of 82 gives a description of 82 - 38 = 44. A length of 112 with names of 31
    // gives 112 - 31 - 36 = 45. The lower clamp of 39 leaves at least one description column in
    // the short layout.
    if (library.FmsRecordLength < 86) {
      library.FmsCategoryWidth = 3;
      c.DescriptionWidth = static_cast<int16_t>(library.FmsRecordLength - 38);
    } else {
      library.FmsCategoryWidth = std::max<int>(c.PersonalNameWidth, 1);
      c.DescriptionWidth =
          static_cast<int16_t>(library.FmsRecordLength - library.FmsCategoryWidth - 36);
      // A configured name too wide for the record leaves no description, so the short layout is
      // used instead: length 90 with names of 60 would give -6 and becomes a category of 3 and a
      // description of 52.
      if (c.DescriptionWidth < 1) {
        library.FmsCategoryWidth = 3;
        c.DescriptionWidth = static_cast<int16_t>(library.FmsRecordLength - 38);
      }
    }
  }
  node.cycle.ErrorCode = 0;
  if (name.empty() || !FileExists(node, name) ||
      files.Open(DirectoryFileNumber, name, FileMode::Random, library.FmsRecordLength) != 0) {
    node.cycle.ErrorCode = 0;
    // Forgetting the name makes the next open measure the file and read its header again rather
    // than rely on state from before the failure.
    library.OpenDirectoryName.clear();
    return false;
  }
  // Rounding to the nearest record absorbs a few bytes too many or too few at the end of the file:
  // with records of 82 bytes, both 8198 and 8201 bytes count as 100 records.
  recordCount = static_cast<int32_t>(
      LRound(static_cast<Double>(files.Lof(DirectoryFileNumber)) / library.FmsRecordLength));
  categoryWidth = library.FmsCategoryWidth;
  // The header is applied once per change of directory. It may replace the list step and the
  // chained name, so a loop that follows a chain must read them again after each open.
  if (!same) {
    std::string header;
    files.Get(DirectoryFileNumber, 1, header);
    ApplyFmsHeader(node, header, personalByName);
  }
  library.OpenDirectoryName = name;
  return true;
}

namespace {

// The end-of-list or page prompt of an FMS listing; returns the first answer word upper
// cased ("" for none).
std::string AskListingPrompt(Node& node, const std::string& prompt) {
  // The words typed stay in the terminal state, where the answer step and the file command it
  // starts can read those that follow the first.
  node.cycle.OutputLine = prompt;
  ReadCommandWords(node);
  if (node.gone()) return "";
  TerminalState& t = node.cycle.terminal;
  if (t.InputWordCount < 1 || t.WordIndex < 1) return "";
  return UpperCase(t.InputWords[t.WordIndex]);
}

}  // namespace

namespace {

// What a prompt of the FMS listing leaves the listing to do.
enum class ListingStep { GoOn, Chosen, Stop, Again };

// The names the personal list holds for this caller, and those flagged new.
struct PersonalChoices {
  // Both lists hold upper-cased names without duplicates, in the order shown, up to 10000 each.
  // They are filled from the entries displayed, so a name that a search or date test left out is
  // not held.
  std::vector<std::string> held;
  std::vector<std::string> fresh;
};

bool IsDigits(const std::string& word) {
  // An empty word is no number; without that test all_of would accept it.
  return !word.empty() && std::all_of(word.begin(), word.end(),
                                      [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The chosen words of a personal listing, each a name the list holds for the caller: a
// number stands for its entry, "M" for the marked names; a name the list does not hold is
// omitted (the personal uploads of others are not handed out by name). A last single
// letter stays (a protocol code).
void KeepHeldChoices(Node& node, const std::vector<std::string>& held) {
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  // Word 0 is not used, so the last usable index is one less than the size.
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  // The result is collected apart and written back afterwards. "M" can grow into many names, and
  // writing them in place would overwrite words not yet read.
  std::vector<std::string> words;
  for (int i = t.WordIndex; i >= 1 && i <= t.WordLimit && i <= capacity; ++i) {
    std::string word = UpperCase(TrimBlanks(t.InputWords[static_cast<std::size_t>(i)]));
    if (word.empty()) continue;
    if (i == t.WordLimit && i > t.WordIndex && word.size() == 1 && !IsDigits(word)) {
      words.push_back(word);
      continue;
    }
    std::vector<std::string> names{word};
    // A number that names no entry stays as typed and is then looked up as a file name. At most
    // six digits are converted, which keeps the value within an int.
    if (word == "M") names = MarkedNames(node.cycle.library.MarkedFiles);
    else if (IsDigits(word) && !NumberedName(node, ToInteger<int>(Val(word.substr(0, 6)))).empty())
      names = {NumberedName(node, ToInteger<int>(Val(word.substr(0, 6))))};
    for (const std::string& name : names) {
      const bool bare = name.find('.') == std::string::npos;
      if (Holds(held, name)) {
        // A name typed without a dot is tried again with the default archive extension: with the
        // extension ZIP, GAME matches a held GAME.ZIP and is passed on in that full form.
        words.push_back(name);
      } else if (bare && !c.DefaultArchiveExtension.empty() && Holds(held, name + "." + c.DefaultArchiveExtension)) {
        words.push_back(name + "." + c.DefaultArchiveExtension);
      } else {
        SendLine(node, name + " not found in Personal Files - omitted");
      }
    }
  }
  int at = 1;
  for (const std::string& w : words) {
    if (at > capacity) break;
    t.InputWords[static_cast<std::size_t>(at++)] = w;
  }
  // If no word was kept, the limit becomes 0 while the index is 1. RunFileListing tests for just
  // that and then reports nothing chosen.
  t.WordIndex = 1;
  t.WordLimit = static_cast<int16_t>(at - 1);
  t.InputWordCount = t.WordLimit;
  if (t.MaxWords < t.WordLimit) t.MaxWords = t.WordLimit;
}

}  // namespace

// Runs a listing with its page stops and end prompt, and returns true when files were chosen for
// download; their names or numbers are then in InputWords from WordIndex to WordLimit. An empty
// categories string shows every category and "P" switches to the personal directory. An empty
// search text or date key turns that test off.
bool RunFileListing(Node& node, const std::string& categories, const std::string& searchText,
                    const std::string& dateKey) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  CallerState& caller = node.cycle.caller;
  NodeConfig& c = node.config;
  const bool expert = caller.ExpertMode;
  const bool inLibrary = InLibrary(node);
  // Entry numbers belong to one listing, so the tables start empty and counting starts at 1 here
  // and again when the caller asks for the list once more.
  library.NumberedNames.clear();
  library.NumberedRecords.clear();
  library.EntryCounter = 1;
  const bool personalList = categories == "P";
  if (personalList)
    library.DirectoryFileName = c.FmsDirectoryName + c.PersonalDirectoryName + "." + c.DirExtension;
  int32_t records = 0;
  int categoryWidth = 3;
  if (!OpenDirectoryFile(node, records, categoryWidth)) {
    WriteCallersLog(
        node, "Drive/path does not exist or bad name for FMS dir " + library.DirectoryFileName,
        LogKind::Untimed);
    SendLine(node, "Drive/path does not exist or bad name for FMS dir " + library.DirectoryFileName);
    library.DirectoryFileName.clear();
    node.cycle.ModeWord = -1;
    return false;
  }
  // Taken from the first directory and kept for the whole run, as are the filter and the rights
  // below, even if a chained directory's header sets the library flag differently.
  const bool personal = library.PersonalDirectory;
  // The commas around the list and around the category sought make the match a whole one: in
  // ",GAM,UTL," the code UTL is found while ",UT," is not. In a personal directory the caller's
  // name takes the place of the categories, with SYSOP added for a sysop.
  std::string filter = categories.empty() ? "" : "," + UpperCase(categories) + ",";
  if (personal) {
    filter = "," + UpperCase(caller.CallerName) + ",";
    if (caller.SysopFlag != 0) filter += ",SYSOP,";
  }
  const int16_t security = caller.CallerSecurity;
  bool downloads = security >= c.CommandSecurity[inLibrary ? CommandLibraryDownload : CommandDownload];
  const bool viewing = security >= c.CommandSecurity[inLibrary ? CommandLibraryView : CommandView];
  // Personal files can be downloaded whatever level the download command asks for.
  if (personal) downloads = true;
  const bool wildcard = searchText.find_first_of("*?") != std::string::npos;
  const std::string search = UpperCase(searchText);
  std::string suffix;
  if (viewing) suffix += expert ? ",V" : ",V)iew";
  if (personal) suffix += ",*)new";
  if (downloads) suffix += expert ? ",M,D" : ",M)ark,D)nld";
  // A page length below 1 means no page stops. Non-stop output is then turned on for this listing
  // and turned off again at its end, and the question about long searches is treated as answered.
  const bool nonStopStart = t.PageLength < 1;
  if (nonStopStart) t.NonStopOutput = true;
  const std::string firstDirectory = library.DirectoryFileName;
  std::string currentDirectory = firstDirectory;
  bool chosen = false;
  bool anyShown = false;
  bool nonStopConfirmed = nonStopStart;
  PersonalChoices mine;

  // The directory open again after a step that used its file number (the protected-files
  // check and the archive viewer read through it).
  auto reopen = [&]() {
    // A chained directory may be the current one, so its name is put back before opening; a
    // borrowed step can have left another name or none.
    library.DirectoryFileName = currentDirectory;
    return OpenDirectoryFile(node, records, categoryWidth);
  };
  // An answer at a page prompt (`atEnd` false) or at the end of the list.
  auto answer = [&](const std::string& first, bool atEnd) -> ListingStep {
    // GoOn continues with the next entry, or repeats the prompt at the end of the list. Chosen and
    // Stop leave the listing, and Again shows it from the start.
    if (first == "V" && viewing) {
      ViewArchive(node);
      if (node.gone()) return ListingStep::Stop;
      if (caller.LockOutPending != 0) {
        node.cycle.core.FileSectionCode = FileResultViolation;
        return ListingStep::Stop;
      }
      return reopen() ? ListingStep::GoOn : ListingStep::Stop;
    }
    // The file command may change the word, so the result is judged by what it left in said. Only
    // "D" with words remaining counts as a choice; after marking, the directory is opened again
    // and the listing continues.
    if (first == "M" || first == "D" || IsDigits(first)) {
      std::string said = first;
      AskFileCommand(node, "DMV", said, downloads, "#s or file", library.MarkedFiles, personal);
      if (SectionInputEnded(node) || node.cycle.core.FileSectionCode > FileResultDone) return ListingStep::Stop;
      if (said == "D" && downloads && t.InputWordCount > 0) return ListingStep::Chosen;
      return reopen() ? ListingStep::GoOn : ListingStep::Stop;
    }
    if (!atEnd) return ListingStep::GoOn;
    if (first == "*" && personal) {
      if (mine.fresh.empty()) {
        SendLine(node, "No new files for you");
        return ListingStep::GoOn;
      }
      // The new names replace the words typed, from word 1 on, and names beyond the room of the
      // word table are left out. The caller of the listing then sees them as if they had been
      // typed.
      const int capacity = static_cast<int>(t.InputWords.size()) - 1;
      int at = 1;
      for (const std::string& name : mine.fresh) {
        if (at > capacity) break;
        t.InputWords[static_cast<std::size_t>(at++)] = name;
      }
      t.WordIndex = 1;
      t.WordLimit = static_cast<int16_t>(at - 1);
      t.InputWordCount = t.WordLimit;
      return ListingStep::Chosen;
    }
    if (first == "L") return ListingStep::Again;
    return ListingStep::Stop;  // A)bort, no answer, or anything else
  };

  ListingStep step = ListingStep::Again;
  // Each round is one full listing, and "L" at the end prompt starts the next. The step is set to
  // Stop at once, so that a break without an answer ends the loop.
  for (int round = 0; round < 100 && step == ListingStep::Again && !node.gone(); ++round) {
    step = ListingStep::Stop;
    if (round > 0) {
      // The last round may have ended in a chained directory, so the new one goes back to the
      // first file before its records are read.
      currentDirectory = firstDirectory;
      if (!reopen()) break;
      library.NumberedNames.clear();
      library.NumberedRecords.clear();
      library.EntryCounter = 1;
      mine = PersonalChoices{};
    }
    bool stopped = false;
    // What the page stop tells: entries looked at for the caller so far, the date reached.
    int32_t checked = 0;
    std::string lastDate;
    bool pageHasEntries = false;
    // The limit of 20 ends a chain of directories that lead back to one another.
    for (int chain = 0; chain < 20 && !node.gone() && !stopped; ++chain) {
      const int listStep = library.FmsListStep;
      // Record 1 is the header, so reading starts at 2 or at the last record. The loop condition
      // tests both ends and so serves both directions; a file with a header alone shows nothing.
      int32_t n = listStep > 0 ? 2 : records;
      bool entryShown = false;
      bool hiddenEntry = false;
      bool older = false;
      for (; n >= 2 && n <= records && !stopped && !older; n += listStep) {
        if (node.gone()) break;
        std::string record;
        NodeFiles(node).Get(DirectoryFileNumber, n, record);
        // Worked out per record because reopening can change the description width. The 33 columns
        // hold name, size and date ahead of the description.
        const int lineWidth = c.DescriptionWidth + 33;
        std::string line = TrimRight(record.substr(0, static_cast<std::size_t>(lineWidth)));
        if (line.empty() || record[0] == '\\' || record.rfind("     ", 0) == 0) continue;
        const std::string category =
            TrimBlanks(Mid(record, static_cast<std::size_t>(lineWidth) + 1,
                           static_cast<std::size_t>(categoryWidth)));
        // The flag stands right after the name column. With a description of 45 and names of 31,
        // the name fills columns 79 to 109 and the flag is column 110, index 109.
        const char flag = personal && static_cast<int>(record.size()) > lineWidth + categoryWidth
                              ? record[static_cast<std::size_t>(lineWidth + categoryWidth)]
                              : ' ';
        const bool continuation = record[0] == ' ';
        // A full page stops before the next entry, never between an entry and its
        // continuation lines.
        if (!continuation && pageHasEntries && !t.NonStopOutput && t.PageLength > 0 &&
            t.LinesOnPage >= t.PageLength - 1) {
          // Cleared before the prompt so that it is not repeated until another entry has been
          // shown, whatever the line count is by then.
          pageHasEntries = false;
          if (!library.CarryText.empty()) {
            // The wrapped rest of the entry above belongs to this page.
            SendLine(node, "        " + library.CarryText);
            library.CarryText.clear();
          }
          // In a sorted directory the date tells how far the search has come; in an unsorted one
          // it would tell nothing, so the count is given.
          SendLine(node, library.FmsSorted ? "Files checked thru " + lastDate
                                           : IntegerText(checked) + " files checked");
          int16_t abort = 0;
          PauseForMore(node, suffix, false, false, abort, false);
          if (SectionInputEnded(node)) return false;
          if (abort == 32000 || t.OutputStopped) {
            stopped = true;
            break;
          }
          const std::string first =
              t.InputWordCount > 0 && t.WordIndex >= 1 ? UpperCase(t.InputWords[t.WordIndex]) : "";
          // The record in hand was read before the pause, so it is still handled afterwards
          // although a view or mark may have closed and reopened the file.
          const ListingStep page = answer(first, false);
          if (page == ListingStep::Chosen) chosen = true;
          if (page != ListingStep::GoOn) {
            stopped = true;
            break;
          }
          // Choosing non-stop at this prompt makes the question about a long search due again
          // further down.
          if (t.NonStopOutput) nonStopConfirmed = nonStopStart;
        }
        if (continuation) {
          // Continuation lines follow the fate of the entry read before them. The text search
          // counts here only for lines read ahead of a directory's first entry, since from then on
          // the two flags are set as opposites.
          if (!hiddenEntry && (entryShown || (library.DirectoryScanMode == 2 && !search.empty() && !wildcard &&
                                              UpperCase(line).find(search) != std::string::npos))) {
            ShowListingLine(node, line, 0);
            if (SectionInputEnded(node)) return false;
          }
          continue;
        }
        // Until the tests below are passed the entry counts as hidden, so each continue among them
        // also hides its continuation lines.
        entryShown = false;
        hiddenEntry = true;
        // A line starting with "*" is a heading: it is shown for a matching category, for "***" or
        // without a filter, and skips the level, date and search tests. It gets no entry number
        // and its continuation lines stay hidden.
        if (record[0] == '*') {
          if (category == "***" || filter.empty() || filter.find("," + category + ",") != std::string::npos)
            SendLine(node, line);
          continue;
        }
        // Who may see the entry.
        const bool sysopSees = personal && caller.SysopSessionFlag != 0;
        // A leading "=" marks an entry with its own security level, read from columns 34 to 39.
        // This test comes before the sysop exception and so applies to everyone.
        if (line[0] == '=') {
          const int16_t needed = ToInteger<int16_t>(Val(Mid(line, 34, 6)));
          if (needed > security) continue;
          line = line.substr(1);
          if (line.size() >= 33) {
            // The level written from column 34 is removed with the "=".
            std::string desc = line.substr(32);
            std::size_t digits = 0;
            while (digits < desc.size() &&
                   (desc[digits] == ' ' || std::isdigit(static_cast<unsigned char>(desc[digits]))))
              ++digits;
            line = line.substr(0, 32) + " " + desc.substr(digits);
          }
        }
        // A sysop session in a personal directory sees entries addressed to others. Otherwise
        // "***" entries need the sysop flag, fresh uploads in the default category need the last
        // download path's level, and the category must be in the filter.
        if (!sysopSees) {
          if (category == "***" && caller.SysopFlag == 0) continue;
          if (!c.DefaultUploadCategory.empty() && category == UpperCase(c.DefaultUploadCategory) &&
              security < c.LastDownloadPathSecurity)
            continue;
          if (!filter.empty() && filter.find("," + UpperCase(category) + ",") == std::string::npos) continue;
        }
        if (checked < INT32_MAX) ++checked;
        lastDate = Mid(line, 24, 8);
        // Date test.
        const std::string key = DateKeyOf(Mid(line, 24, 8));
        // In a sorted directory the first entry older than the key ends the search, chained
        // directories included; an unsorted one has to be read through. An unreadable date gives
        // an empty key and counts as older.
        if (!dateKey.empty() && key < dateKey) {
          if (library.FmsSorted) older = true;
          continue;
        }
        // Search test.
        const std::string& text = t.JumpPending ? t.JumpText : search;
        if (!text.empty() && (library.DirectoryScanMode == 2 || t.JumpPending)) {
          const std::string name = line.substr(0, line.find(' '));
          const bool match = (wildcard && !t.JumpPending) ? MatchWildcardName(text, name)
                                                          : UpperCase(line).find(text) != std::string::npos;
          if (!match) continue;
          if (t.JumpPending) t.JumpPending = false;
        }
        hiddenEntry = false;
        entryShown = true;
        if (personal) {
          const std::string name = UpperCase(line.substr(0, line.find(' ')));
          if (!Holds(mine.held, name) && mine.held.size() < 10000) mine.held.push_back(name);
          if (flag == '*' && !Holds(mine.fresh, name) && mine.fresh.size() < 10000) mine.fresh.push_back(name);
        }
        // The blank after the name becomes "*" to show a new file. This must come after the name
        // is taken above, since the name is found by that blank.
        if (personal && flag == '*') {
          const std::size_t blank = line.find(' ');
          if (blank != std::string::npos) line[blank] = '*';
        }
        ShowListingLine(node, line, n);
        anyShown = true;
        pageHasEntries = true;
        if (SectionInputEnded(node)) return false;
        HandleTimeUp(node);
        if (node.gone()) return false;
        if (t.OutputStopped) {
          stopped = true;
          break;
        }
        // A caller who switched to non-stop output is asked once when much is left to read.
        const int32_t left = listStep > 0 ? records - n : n - 2;
        if (t.NonStopOutput && !nonStopConfirmed && left > 999 && (dateKey.empty() || !expert)) {
          nonStopConfirmed = true;
          node.cycle.OutputLine =
              IntegerText(left) + " lines left to search.  Really go non-stop? (Y,[N])";
          AskLine(node);
          if (SectionInputEnded(node)) return false;
          if (UpperCase(TrimBlanks(t.TypedLine)).rfind("Y", 0) != 0) t.NonStopOutput = false;
        }
      }
      if (node.gone()) return false;
      if (stopped) break;
      if (library.ChainedDirectory.empty() || older) break;
      // Opening the chained file replaces the chained name, the list step and the widths with
      // those of its own header, so the next turn of the loop works on the new values.
      currentDirectory = library.ChainedDirectory;
      if (!reopen()) break;
    }
    if (node.gone() || node.cycle.core.FileSectionCode > FileResultDone) break;
    if (chosen || stopped) break;
    // The end of the list; after a mark or a view the caller is asked again.
    const std::string prompt = std::string("End list. ") + "L)ist,A)bort," + (personal ? "*)dnld new," : "") +
                               "M)ark" + (downloads ? ",D)nld" : "") + (viewing ? ",V)iew" : "") +
                               " ([ENTER] quits)";
    // After a mark, a view or a "*" without new files the answer is GoOn and the prompt is
    // repeated, up to 100 times.
    for (int again = 0; again < 100; ++again) {
      const std::string first = AskListingPrompt(node, prompt);
      if (SectionInputEnded(node)) return false;
      step = answer(first, true);
      if (step != ListingStep::GoOn) break;
    }
    if (step == ListingStep::Chosen) chosen = true;
  }
  // Personal choices are cut down to the names shown to this caller before they are handed on; if
  // that leaves none, the choice is withdrawn.
  if (chosen && personal) KeepHeldChoices(node, mine.held);
  if (chosen && t.WordLimit < t.WordIndex) chosen = false;
  if (!anyShown && !node.gone() && personal && !chosen) SendLine(node, "No new files for you");
  NodeFiles(node).Close(DirectoryFileNumber);
  if (nonStopStart) t.NonStopOutput = false;
  // An empty name makes the next open fall back to the default directory.
  library.DirectoryFileName.clear();
  return chosen;
}

// Returns false when the word is no directory choice, so that the caller can try it as something
// else; chosen tells apart whether files were picked for download. The table must have been built
// by SizeDirectoryLists first.
bool StartDirectoryListing(Node& node, const std::string& word, const std::string& searchText,
                           const std::string& dateKey, bool& chosen) {
  LibraryState& library = node.cycle.library;
  chosen = false;
  int index = 0;
  const std::string upper = UpperCase(word);
  for (int i = 1; i <= library.ChoiceCount && i < static_cast<int>(library.ChoiceCodes.size()); ++i) {
    if (library.ChoiceCodes[static_cast<std::size_t>(i)] == upper) {
      index = i;
      break;
    }
  }
  if (index == 0) return false;
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  // The header's smart-text values: the choice, what is searched for, and its description.
  t.MacroVariables[1] = upper;
  t.ListingChoiceWord = upper;
  t.ListingScanHeader.clear();
  // The date is shown as month, day and year: the key "19951225" gives "1225" and "95", hence
  // "122595". Without search text or date the header value stays empty.
  if (!searchText.empty() || !dateKey.empty())
    t.ListingScanHeader = t.HighlightColor[9] + "Scanning for " + t.HighlightColor[10] + searchText +
                          (dateKey.size() == 8 ? dateKey.substr(4, 4) + dateKey.substr(2, 2) : "") +
                          t.NormalColor;
  t.ListingDescription = static_cast<std::size_t>(index) < library.ChoiceDescriptions.size()
                             ? library.ChoiceDescriptions[static_cast<std::size_t>(index)]
                             : "";
  const bool rip = t.RipEnabled && !c.RipHeaderFileName.empty() && FileExists(node, c.RipHeaderFileName);
  node.cycle.ErrorCode = 0;
  std::string header = rip ? c.RipHeaderFileName : c.FmsDirectoryName + "FMSHEAD.TXT";
  ChooseDisplayFile(node, header, true);
  const bool headerExists = node.cycle.CheckResult != 0;
  node.cycle.ErrorCode = 0;
  if (headerExists) {
    ShowDisplayFile(node, header, DisplayStyle::Stoppable);
    node.cycle.ErrorCode = 0;
  } else if (!t.ListingScanHeader.empty()) {
    // Without a header file the caller still sees what is searched for.
    SendLine(node, t.ListingScanHeader);
  }
  if (node.gone()) return true;
  // Cleared so that RunFileListing opens the default directory; for "P" it sets the personal one
  // itself.
  library.DirectoryFileName.clear();
  AskMoreYesNo(node, true, static_cast<int>(std::count(library.MarkedFiles.begin(), library.MarkedFiles.end(), '\r')));
  // BuildDirectoryChoices adds the personal directory first, so index 1 stands for it.
  const std::string categories = index == 1 ? "P" : library.ChoiceCategories[static_cast<std::size_t>(index)];
  chosen = RunFileListing(node, categories, searchText, dateKey);
  AskMoreYesNo(node, false);
  return true;
}

// Counts the entries dated on or after the key that the caller's level allows. When the configured
// limit is reached the count stops there and prefix becomes " At least", so 50 with a limit of 50
// reads as a lower bound.
int CountNewFmsFiles(Node& node, const std::string& sinceKey, std::string& prefix) {
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  const NodeConfig& c = node.config;
  const TerminalState& t = node.cycle.terminal;
  prefix.clear();
  if (c.DefaultDirectoryName.empty()) return 0;
  SendLineWithEnds(node, t.TextColor[4] + "Checking for " + t.HighlightColor[10] + "NEW" +
                             t.TextColor[4] + " files " + t.NormalColor, 0);
  library.DirectoryFileName.clear();
  int32_t records = 0;
  int width = 3;
  int count = 0;
  bool invalidLogged = false;
  const int limit = c.NewFilesCountLimit > 0 ? c.NewFilesCountLimit : 32767;
  for (int chain = 0; chain < 20; ++chain) {
    if (!OpenDirectoryFile(node, records, width)) break;
    const bool fms = true;
    const int lineWidth = c.DescriptionWidth + 33;
    const int step = library.FmsListStep;
    bool stop = false;
    for (int32_t n = step > 0 ? 2 : records; n >= 2 && n <= records; n += step) {
      std::string record;
      NodeFiles(node).Get(DirectoryFileNumber, n, record);
      if (record.empty() || record[0] == '*' || record[0] == '\\' || record[0] == ' ') continue;
      // The year of the date in columns 24 to 31. A record without a digit there is taken as no
      // dated entry and passed over silently; one that has it but still gives no key is reported,
      // once per call.
      const std::string yy = Mid(record, 30, 2);
      if (yy.size() < 2 || !std::isdigit(static_cast<unsigned char>(yy[0]))) continue;
      const std::string key = DateKeyOf(Mid(record, 24, 8));
      if (key.empty()) {
        if (!invalidLogged) {
          WriteLocalLine(node, "Invalid FMS format " + library.OpenDirectoryName, 1);
          WriteCallersLog(node, "Invalid FMS format " + library.OpenDirectoryName,
                          LogKind::Untimed);
          invalidLogged = true;
        }
        continue;
      }
      if (key < sinceKey) {
        // Sorted directories are read from the newest entry, so nothing further can qualify.
        if (library.FmsSorted) {
          stop = true;
          break;
        }
        continue;
      }
      const std::string category =
          TrimBlanks(Mid(record, static_cast<std::size_t>(lineWidth) + 1, static_cast<std::size_t>(width)));
      int needed = c.CommandSecurity[CommandDownload];
      if (!fms) needed = c.LastDownloadPathSecurity;
      // The entry's own level goes first, then the sysop level for "***", then the last download
      // path's level for the default upload category; other entries need the download command's
      // level.
      if (record[0] == '=') needed = ToInteger<int>(Val(Mid(record, 34, 6)));
      else if (category == "***") needed = c.SysopSecurity;
      else if (!c.DefaultUploadCategory.empty() && category == UpperCase(c.DefaultUploadCategory))
        needed = c.LastDownloadPathSecurity;
      if (caller.CallerSecurity >= needed) ++count;
      if (count >= limit) {
        prefix = " At least";
        stop = true;
        break;
      }
    }
    // The chain is followed only from a directory read from the top, and not after the limit or an
    // older entry has ended the count.
    if (stop || library.FmsListStep < 0 || library.ChainedDirectory.empty()) break;
    library.DirectoryFileName = library.ChainedDirectory;
  }
  NodeFiles(node).Close(DirectoryFileNumber);
  library.DirectoryFileName.clear();
  node.cycle.ErrorCode = 0;
  EraseCallerLine(node, 30);
  return count;
}

// A file that cannot be opened counts as 0 lines, and a longer one as MaxListLines. It closes the
// shared directory number on the way out, so it must not run in the middle of a listing.
int CountFileLines(Node& node, const std::string& name) {
  FileTable& files = NodeFiles(node);
  int lines = 0;
  if (!name.empty() && files.Open(DirectoryFileNumber, name, FileMode::Input) == 0) {
    std::string line;
    while (lines < MaxListLines && files.ReadLine(DirectoryFileNumber, line) == 0) ++lines;
  }
  files.Close(DirectoryFileNumber);
  node.cycle.ErrorCode = 0;
  return lines;
}

int BuildDirectoryChoices(Node& node) {
  LibraryState& library = node.cycle.library;
  const NodeConfig& c = node.config;
  auto add = [&](std::string code, std::string categories, std::string description) {
    // A choice that no longer fits is dropped. Index 0 stays unused, and tables not yet sized take
    // nothing at all.
    if (library.ChoiceCount + 1 >= static_cast<int>(library.ChoiceCodes.size())) return;
    ++library.ChoiceCount;
    library.ChoiceCodes[static_cast<std::size_t>(library.ChoiceCount)] = std::move(code);
    library.ChoiceCategories[static_cast<std::size_t>(library.ChoiceCount)] = std::move(categories);
    library.ChoiceDescriptions[static_cast<std::size_t>(library.ChoiceCount)] = std::move(description);
  };
  library.ChoiceCount = 0;
  // Must stay the first choice added, because StartDirectoryListing takes index 1 for the personal
  // directory.
  add("P", "P", "Personals");
  if (!c.DefaultDirectoryName.empty()) {
    add(UpperCase(c.DefaultDirectoryName), "", "All uploads");
    if (UpperCase(c.AllDirectoriesList) == UpperCase(c.DefaultDirectoryName) || c.FmsDirectoryInUse != 0)
      add("ALL", "", "All files");
  }
  FileTable& files = NodeFiles(node);
  // The configured name is the file's whole name, path included.
  const std::string& listName = c.DirectoryListName;
  if (!listName.empty() && files.Open(DirectoryFileNumber, listName, FileMode::Input) == 0) {
    std::string line;
    for (int n = 1; n <= MaxListLines && files.ReadLine(DirectoryFileNumber, line) == 0; ++n) {
      const std::size_t a = line.find(',');
      // Only the first two commas separate, so the description may hold more: "gam, act ,Games,
      // all kinds" gives GAM, ACT and "Games, all kinds". Empty categories mean no filter.
      const std::size_t b = a == std::string::npos ? a : line.find(',', a + 1);
      if (b == std::string::npos) {
        WriteLocalLine(node, c.DirectoryListName + " invalid.  Line" + IntegerText(n) + " needs 3 parms", 1);
        continue;
      }
      std::string cats = line.substr(a + 1, b - a - 1);
      cats.erase(std::remove(cats.begin(), cats.end(), ' '), cats.end());
      add(UpperCase(TrimBlanks(line.substr(0, a))), UpperCase(cats), TrimBlanks(line.substr(b + 1)));
    }
  }
  files.Close(DirectoryFileNumber);
  node.cycle.ErrorCode = 0;
  return library.ChoiceCount;
}

int SizeDirectoryLists(Node& node) {
  LibraryState& library = node.cycle.library;
  const int lines = node.config.DirectoryListName.empty()
                        ? 0
                        : CountFileLines(node, node.config.DirectoryListName);
  // Three choices at most are added besides the file's lines, so lines + 4 is enough: 20 lines
  // give a bound of 24 and tables of 25, index 0 being unused. The sizes must be set before
  // BuildDirectoryChoices runs.
  const int bound = std::max(lines + 4, 10);
  library.DirectoryListBound = static_cast<int16_t>(bound);
  library.ChoiceCodes.assign(static_cast<std::size_t>(bound + 1), "");
  library.ChoiceCategories.assign(static_cast<std::size_t>(bound + 1), "");
  library.ChoiceDescriptions.assign(static_cast<std::size_t>(bound + 1), "");
  BuildDirectoryChoices(node);
  return bound;
}

// Returns true when the words hold something other than the options handled here, left in place
// for the caller to take as a directory request. False means quit, no answer, a lost node or 50
// tries used up.
bool AskDirectoryDisplayOption(Node& node, bool showMenu) {
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  const NodeConfig& c = node.config;
  const std::string master = c.FmsDirectoryName + c.MasterDirectoryName + "." + c.DirExtension;
  // The menu is skipped when further words are already typed ahead, since they answer the prompt.
  if (showMenu && t.WordLimit <= t.WordIndex && !c.MasterDirectoryName.empty())
    ShowDisplayFile(node, master, DisplayStyle::Stoppable);
  for (int tries = 0; tries < 50; ++tries) {
    if (node.gone()) return false;
    node.cycle.OutputLine = t.HighlightColor[1] + "Directory (" +
                            (c.MasterDirectoryName.empty() ? std::string() : "L)ist,") +
                            "E)xtended,[Q]uit)" + t.NormalColor;
    ReadCommandWords(node);
    if (node.gone() || t.InputWordCount < 1) return false;
    const std::string answer = UpperCase(t.InputWords[t.WordIndex]);
    if (answer.empty() || answer == "Q") return false;
    // The dots around the answer make it match a whole option; an answer that is none of them is
    // the request itself.
    if (std::string(".E+.E-.E.L.H.?.").find("." + answer + ".") == std::string::npos) return true;
    if (answer == "E+" || answer == "E-" || answer == "E") {
      library.ExtendedDisplayOff = answer == "E-" ? true : answer == "E+" ? false : !library.ExtendedDisplayOff;
      SendLine(node, "Extended directory display " + OffOnText(library.ExtendedDisplayOff ? 0 : 1));
    } else if (t.WordLimit <= t.WordIndex && !c.MasterDirectoryName.empty()) {
      ShowDisplayFile(node, master, DisplayStyle::Stoppable);
    }
  }
  return false;
}

// Rewrites the words in place from the given position on, upper-cased: U becomes the name of the
// upload directory and A becomes ALL. A position below 1 is raised to 1, as word 0 is not used.
void ExpandDirectoryRequest(Node& node, int first) {
  TerminalState& t = node.cycle.terminal;
  const std::string upload = UpperCase(SplitFileSpec(node.config.UploadDirFileName, true).name);
  for (int i = std::max(first, 1); i <= t.WordLimit && i < static_cast<int>(t.InputWords.size()); ++i) {
    std::string& w = t.InputWords[static_cast<std::size_t>(i)];
    w = UpperCase(w);
    if (w == "U") w = upload;
    if (w == "A") w = "ALL";
  }
}

bool BuildAllDirectoriesList(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const std::string& all = node.config.AllDirectoriesList;
  // Adds after the words already there and returns false once the table is full, which ends the
  // reading of the list file.
  auto append = [&](const std::string& word) {
    if (t.WordLimit + 1 >= static_cast<int>(t.InputWords.size())) return false;
    t.InputWords[static_cast<std::size_t>(++t.WordLimit)] = UpperCase(word);
    return true;
  };
  // A leading "@" names a file with one directory per line; other text is the single directory
  // itself. The file is read under number 7, which leaves the directory's number alone. False is
  // returned when nothing is configured or the file cannot be opened.
  if (all.size() > 1 && all[0] == '@') {
    FileTable& files = NodeFiles(node);
    if (files.Open(7, all.substr(1), FileMode::Input) == 0) {
      std::string line;
      while (files.ReadLine(7, line) == 0) {
        line = TrimBlanks(line);
        if (!line.empty() && !append(line)) break;
      }
      files.Close(7);
      node.cycle.ErrorCode = 0;
      if (t.MaxWords < t.WordLimit) t.MaxWords = t.WordLimit;
      return true;
    }
    node.cycle.ErrorCode = 0;
  } else if (!all.empty()) {
    append(all);
    if (t.MaxWords < t.WordLimit) t.MaxWords = t.WordLimit;
    return true;
  }
  SendLine(node, "No dirs defined for A)ll");
  return false;
}

void FormatDirectoryLine(Node& node, std::string& line, std::string_view mode) {
  TerminalState& t = node.cycle.terminal;
  if (t.GraphicsMode < 2 || line.empty()) return;
  // Mode "N" skips these special cases and colours the line as an entry whatever it starts with.
  if (mode != "N") {
    if (line[0] == '\\') return;
    if (line[0] == '*') {
      line = t.NormalColor + line;
      return;
    }
    if (line[0] == ' ') {
      line = t.TextColor[4] + line;
      return;
    }
  }
  const bool colour = t.GraphicsMode == 2;
  const int width = node.config.DescriptionWidth;
  auto part = [&](std::size_t column, std::size_t length, const std::string& c) {
    return (colour ? c : std::string()) + Mid(line, column, length);
  };
  std::string description = t.TextColor[4];
  // The four parts cover name, size, date and description at columns 1, 14, 24 and 34. Text past
  // the description width is dropped, and a short line just yields empty parts.
  std::string out = part(1, 13, t.TextColor[1]) + part(14, 10, t.TextColor[2]) +
                    part(24, 10, t.TextColor[3]) +
                    part(34, static_cast<std::size_t>(std::max(width, 0)), description);
  // The description colour again with its attribute reset, for the continuation lines.
  if (colour && description.size() > 2 && description[0] == '\x1b')
    out += "\x1b[0" + description.substr(description.find(';') == std::string::npos ? description.size() - 1 : description.find(';'));
  line = out;
}

// Marks the caller's new personal files as fetched by changing their flag from "*" to "!", so
// later listings no longer count them as new. Each name in the argument has to be followed by a
// carriage return, the last one too, or it is not found. The directory name in use is restored on
// every way out past the first test.
void FlagPersonalDownloads(Node& node, const std::string& downloadedNames) {
  LibraryState& library = node.cycle.library;
  NodeConfig& c = node.config;
  const CallerState& caller = node.cycle.caller;
  if (c.PersonalDirectoryName.empty() || downloadedNames.empty()) return;
  const std::string downloaded = UpperCase(downloadedNames);
  const std::string kept = library.DirectoryFileName;
  library.DirectoryFileName = c.FmsDirectoryName + c.PersonalDirectoryName + "." + c.DirExtension;
  int32_t records = 0;
  int width = 0;
  // The lock works on this target, so it is set before the request. The lock is held from before
  // the open until after the close, so reading and rewriting a record both fall within it.
  node.cycle.core.AppendLockTarget = library.DirectoryFileName;
  if (!NodeLockAction(node, LockAction::LockAppend)) {
    library.DirectoryFileName = kept;
    return;
  }
  if (OpenDirectoryFile(node, records, width)) {
    FileTable& files = NodeFiles(node);
    // Must follow the open, which sets the description width for this file.
    const std::size_t lineWidth = static_cast<std::size_t>(c.DescriptionWidth) + 33;
    const std::string addressee = UpperCase(caller.CallerName);
    // The caller's entries of each downloaded name; the sysop's own entries are those
    // addressed to SYSOP as well.
    for (int32_t n = 2; n <= records; ++n) {
      std::string record;
      files.Get(DirectoryFileNumber, n, record);
      // The three bytes past the name are the flag and the line end; a shorter record has no
      // complete flag column and is left alone.
      if (record.size() < lineWidth + static_cast<std::size_t>(width) + 3) continue;
      if (record[0] == ' ' || record[0] == '\\' || record[0] == '*') continue;
      std::string name = UpperCase(record.substr(0, record.find(' ')));
      if (!name.empty() && name[0] == '=') name.erase(0, 1);
      if (name.empty() || downloaded.find(name + "\r") == std::string::npos) continue;
      const std::string to = UpperCase(TrimBlanks(record.substr(lineWidth, static_cast<std::size_t>(width))));
      if (to != addressee && !(caller.SysopFlag != 0 && to == "SYSOP")) continue;
      const std::size_t flag = lineWidth + static_cast<std::size_t>(width);
      if (record[flag] != '*') continue;
      record[flag] = '!';
      files.Put(DirectoryFileNumber, n, record);
    }
    files.Close(DirectoryFileNumber);
  }
  NodeLockAction(node, LockAction::ReleaseAppend);
  library.DirectoryFileName = kept;
  node.cycle.ErrorCode = 0;
}

}  // namespace morv
