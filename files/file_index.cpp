/*
 * Finds the files a caller asks for, by exact name or by wildcard, first in directories on disk
 * and then through an index of fixed-length records sorted by name. An index record holds a name
 * and a location number, and that number picks a record of the location list with the directory or
 * a macro that supplies it. LoadFileIndex has to run first: it decides whether the index takes
 * part at all and keeps the tab record, which narrows a search to the names with the same first
 * character. The exact and the wildcard search both open the index on IndexFileNumber, so each
 * closes it before it returns.
 */
#include "files/file_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "files/protected_files.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "platform/wildcard.h"
#include "terminal/input.h"
#include "terminal/macros.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Cuts as well as pads, so the result has exactly `width` characters; names compared through it
// count by their first 12 characters.
std::string PadTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text.substr(0, width);
}

// Takes NULs as well as blanks off the end, so a field filled up with either gives the same text.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// The index open on IndexFileNumber: its record length and count; false when it cannot be
// read (the layout is told by record 1's last two bytes).
bool OpenIndex(Node& node, int& recordLength, int32_t& count) {
  FileTable& files = NodeFiles(node);
  // The long layout is tried first, as record 1 has to be read before the layout is known. An
  // empty index yields no line end there, counts as the short layout and opens with a count of 0.
  if (files.Open(IndexFileNumber, node.config.FileIndexName, FileMode::Random,
                 IndexLongRecord) != 0)
    return false;
  std::string first;
  files.Get(IndexFileNumber, 1, first);
  recordLength = (first.size() >= 21 && first[19] == '\r' && first[20] == '\n')
                     ? IndexLongRecord
                     : IndexShortRecord;
  if (recordLength == IndexShortRecord &&
      files.Open(IndexFileNumber, node.config.FileIndexName, FileMode::Random,
                 IndexShortRecord) != 0)
    return false;
  // The division drops an incomplete record at the end of the file.
  count = static_cast<int32_t>(files.Lof(IndexFileNumber) / recordLength);
  return true;
}

}  // namespace

// Upper-cases and splits a file name. "c:\files\game.zip" gives "C:\FILES\", "GAME" and ".ZIP"
// when raw, so that the parts joined again make the whole name; otherwise "C:\FILES", "GAME" and
// "ZIP", ready for comparing.
FileSpec SplitFileSpec(std::string_view spec, bool raw) {
  const std::string upper = UpperCase(std::string(spec));
  FileSpec out;
  const std::size_t slash = upper.rfind('\\');
  std::size_t rest = 0;
  if (slash != std::string::npos) {
    out.path = upper.substr(0, slash + 1);
    rest = slash + 1;
  } else if (upper.size() >= 2 && upper[1] == ':') {
    out.path = upper.substr(0, 2);
    rest = 2;
  }
  // The first dot after the path divides, so "A.B.C" has the name "A" and the extension ".B.C".
  const std::size_t dot = upper.find('.', rest);
  if (dot == std::string::npos) {
    out.name = upper.substr(rest);
  } else {
    out.name = upper.substr(rest, dot - rest);
    out.extension = upper.substr(dot);
  }
  if (!raw) {
    // A path with a single backslash keeps it: "C:\" is the root, while "C:" would mean the
    // drive's current directory.
    if (std::count(out.path.begin(), out.path.end(), '\\') > 1) out.path.pop_back();
    if (!out.extension.empty()) out.extension.erase(0, 1);
  }
  return out;
}

// Matches one part, a name or an extension, without its dot. "G*E" against "GAME" compares G from
// the front up to the star, then E from the back, and accepts.
bool MatchWildcardPart(std::string_view pattern, std::string_view name) {
  const std::size_t plen = pattern.size();
  const std::size_t nlen = name.size();
  std::size_t i = 0;
  // Forwards to the first "*".
  for (;; ++i) {
    if (i >= plen) return i >= nlen;  // the pattern ended: the name must end with it
    // The star is looked for before the end of the name is, so "GAME*" also matches "GAME".
    if (pattern[i] == '*') break;
    if (i >= nlen) return i + 1 == plen;  // one pattern character more still matches
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  // Backwards from both ends to the last "*": what lies between the stars is not compared.
  const std::size_t stop = pattern.rfind('*');
  if (stop + 1 == plen) return true;
  std::ptrdiff_t p = static_cast<std::ptrdiff_t>(plen) - 1;
  std::ptrdiff_t n = static_cast<std::ptrdiff_t>(nlen) - 1;
  for (; p > static_cast<std::ptrdiff_t>(stop); --p, --n) {
    if (n < 0) return true;  // the walk went before the name's start
    if (pattern[p] != '?' && pattern[p] != name[n]) return false;
  }
  return true;
}

// Name and extension must each match, so "*" alone finds just names without an extension and "*.*"
// finds them all. A pattern without a path accepts a name with any path.
bool MatchWildcardName(std::string_view pattern, std::string_view name) {
  const FileSpec p = SplitFileSpec(pattern, false);
  const FileSpec n = SplitFileSpec(name, false);
  if (!p.path.empty() && p.path != n.path) return false;
  return MatchWildcardPart(p.name, n.name) && MatchWildcardPart(p.extension, n.extension);
}

// Puts a T behind the name part: "C:\FILES.IDX" has the tab file "C:\FILEST.IDX". The raw split
// keeps the backslash and the dot that the joined name needs.
std::string TabFileName(std::string_view indexName) {
  const FileSpec raw = SplitFileSpec(indexName, true);
  return raw.path + raw.name + "T" + raw.extension;
}

// Narrows a search to the records whose names begin with `first`. Entry k holds the number of the
// first such record; low becomes the record before it, and high the first record of the next
// character. Entries 41 and 60 give low 40 and high 60. Bounds not narrowed stay as they came, so
// the caller sets them to the whole index beforehand.
bool TabBounds(const std::string& tabRecord, char first, int32_t& low, int32_t& high) {
  if (tabRecord.size() != TabRecordBytes) return false;
  // strchr would find the terminator of the alphabet for a NUL, so that is ruled out first.
  const char* at = first == '\0' ? nullptr : std::strchr(TabAlphabet, first);
  if (at == nullptr) return false;
  const int k = static_cast<int>(at - TabAlphabet) + 1;
  auto entry = [&](int j) {
    // Entries are numbered from 1 and hold four bytes each, lowest byte first.
    const auto* b = reinterpret_cast<const uint8_t*>(tabRecord.data()) + 4 * (j - 1);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
  };
  // A damaged entry may hold the lowest number, which has no number before it; the callers
  // keep the bounds inside the index anyway.
  low = entry(k) == INT32_MIN ? INT32_MIN : entry(k) - 1;
  // The characters after the last one that occurs point back to that one's first record:
  // such an entry ends nothing, and the last character's names run to the end of the index.
  if (k < TabEntries && entry(k + 1) > entry(k)) high = entry(k + 1);
  return true;
}

void LoadFileIndex(Node& node) {
  // Whatever the configuration read left in ErrorCode stays for its reader.
  const int keptError = node.cycle.ErrorCode;
  LibraryState& library = node.cycle.library;
  library.FileIndexActive = !node.config.FileIndexName.empty() &&
                            !node.config.FileLocationListName.empty() &&
                            FileExists(node, node.config.FileIndexName) &&
                            FileExists(node, node.config.FileLocationListName);
  // Emptied first: without a usable tab file TabBounds refuses the record and searches cover the
  // whole index.
  library.TabRecord.clear();
  const std::string tab = TabFileName(node.config.FileIndexName);
  // An empty index name would turn into the tab name "T", so the index name is tested as well.
  if (!node.config.FileIndexName.empty() && FileExists(node, tab)) {
    FileTable& files = NodeFiles(node);
    std::string record;
    if (files.Open(IndexFileNumber, tab, FileMode::Random, TabRecordBytes) == 0 &&
        files.Lof(IndexFileNumber) >= TabRecordBytes &&
        files.Get(IndexFileNumber, 1, record) == 0)
      library.TabRecord = record;
    files.Close(IndexFileNumber);
  }
  node.cycle.ErrorCode = keptError;
}

// Binary search for a name; the records must be in ascending order of their first 12 characters.
// Returns the record number, counted from 1, with its text in recordText, or 0 with recordText
// unchanged. recordsRead, where given, is added to and not reset.
int32_t LookupFileIndex(std::string_view name, int32_t recordCount, const std::string& tabRecord,
                        const std::function<std::string(int32_t)>& readRecord,
                        std::string& recordText, int* recordsRead) {
  // Padding also gives an empty name a first character, a blank, for the tab lookup below.
  const std::string key = PadTo(std::string(name), 12);
  int32_t low = 0;
  int32_t high = recordCount;
  TabBounds(tabRecord, key[0], low, high);
  // A tab file made for another index may point anywhere: keep to this one.
  low = std::clamp<int32_t>(low, 0, std::max<int32_t>(recordCount, 0));
  high = std::clamp<int32_t>(high, 0, std::max<int32_t>(recordCount, 0));
  // The name is sought above low and up to high, so a range without records ends here.
  if (high < 1 || high <= low) return 0;
  for (;;) {
    // Rounds up, so low itself is not read: low 0 and high 5 give 3, low 4 and high 5 give 5.
    // Halving each bound first in floating point keeps the sum from overflowing.
    const auto mid = ToInteger<int32_t>(Floor(Double(high) / 2.0 + Double(low) / 2.0 + 0.5));
    std::string record = readRecord(mid);
    if (recordsRead != nullptr) ++*recordsRead;
    const std::string recordName = PadTo(record, 12);
    if (recordName == key) {
      recordText = record;
      return mid;
    }
    // With one record left in the range the probe has just read it, so the name is not there.
    if (high - low < 2) return 0;
    if (recordName < key)
      low = mid;
    else
      high = mid;
  }
}

// One character for the year: 2024 gives 76, which is "L". Years before 1948 are held at 0 and
// those after 2203 at 255.
char LastDownloadYearCode(int year) { return static_cast<char>(std::clamp(year - 1948, 0, 255)); }

// Looks for `name` in the first pathCount directories and then in the index. The answer is left in
// CheckResult, and `name` is replaced in either case: by the full name found or by the last one
// tried.
void LocateDownloadFile(Node& node, std::string& name, const std::vector<std::string>& paths,
                        int pathCount, bool announce, const std::string& macroValue) {
  LibraryState& library = node.cycle.library;
  const NodeConfig& config = node.config;
  node.cycle.CheckResult = FalseValue;
  library.CdFileUnavailable = false;
  if (announce) SendLineWithEnds(node, "Searching for " + name, 0);
  const std::string bare = name;
  std::string lastTried = bare;
  bool found = false;
  bool fromIndex = false;
  const int count = std::min<int>(pathCount, static_cast<int>(paths.size()));
  for (int i = 0; i < count && !found; ++i) {
    // An empty entry ends the list of directories, even if pathCount is larger.
    if (paths[i].empty()) break;
    lastTried = paths[i] + bare;
    found = FileExists(node, lastTried);
  }
  const std::string lastPath =
      count > 0 ? paths[static_cast<std::size_t>(count - 1)] : std::string();
  if (!found && library.FileIndexActive) {
    int recordLength = 0;
    int32_t records = 0;
    // The index is asked without trailing dots ("README." as "README"), while the directories were
    // tried with the name as given.
    std::string key = bare;
    while (!key.empty() && key.back() == '.') key.pop_back();
    FileTable& files = NodeFiles(node);
    if (OpenIndex(node, recordLength, records)) {
      std::string text;
      const int32_t at = LookupFileIndex(
          UpperCase(key), records, library.TabRecord,
          [&](int32_t n) {
            std::string r;
            files.Get(IndexFileNumber, n, r);
            return r;
          },
          text);
      if (at > 0) {
        // The location number stands in the four characters after the 12 of the name.
        const int location = ToInteger<int>(Val(text.substr(12, 4)));
        int32_t locations = 0;
        if (files.Open(LocationFileNumber, config.FileLocationListName, FileMode::Random,
                       LocationRecordLength) == 0)
          locations = static_cast<int32_t>(files.Lof(LocationFileNumber) / LocationRecordLength);
        // Locations are record numbers from 1, so 0 or a number past the end of the list reads
        // nothing and the file counts as not found.
        if (location >= 1 && location <= locations) {
          if (recordLength == IndexLongRecord) {
            // Written back only where it can be: a read-only index (a CD-ROM) keeps its date.
            const LocalTime now = node.platform.clock->Now();
            // The date of this download goes into the record: 16 bytes of name and location stay,
            // then come three characters for year, month and day and the line end, 21 bytes in
            // all. Month and day are raised by 31, so January or the 1st is a blank. The short
            // layout has no such date and is left as it is.
            std::string updated = text.substr(0, 16);
            updated += LastDownloadYearCode(now.year);
            updated += static_cast<char>(now.month + 31);
            updated += static_cast<char>(now.day + 31);
            updated += "\r\n";
            files.Put(IndexFileNumber, at, updated);
          }
          std::string record;
          files.Get(LocationFileNumber, location, record);
          std::string path = TrimBlanks(TrimRight(record.substr(0, 63)));
          bool resolved = true;
          // A location that begins with "M!" names a macro in place of a directory.
          if (path.rfind("M!", 0) == 0) {
            // No second macro is started while one runs. The empty path then makes the file count
            // as found without a look at the disk, and its name comes back without a directory.
            if (node.cycle.terminal.MacroRunning) {
              path.clear();
            } else {
              node.cycle.terminal.MacroVariables[1] = macroValue;
              // Cleared before the start, so a directory left by an earlier macro cannot be taken
              // for this one's answer.
              node.cycle.terminal.MacroLocation.clear();
              resolved = TryStartMacro(node, path.substr(2));
              // The macro leaves the directory it found with its "LO" line.
              path = resolved ? TrimBlanks(node.cycle.terminal.MacroLocation) : "";
              resolved = resolved && !path.empty();
            }
          }
          if (resolved) {
            lastTried = path + key;
            found = path.empty() || FileExists(node, lastTried);
            fromIndex = true;
            if (!found) lastTried = lastPath + bare;
          } else {
            lastTried = lastPath + bare;
          }
        } else {
          lastTried = lastPath + bare;
        }
        files.Close(LocationFileNumber);
      }
    }
    files.Close(IndexFileNumber);
  }
  (void)fromIndex;
  // A file that was found can still be refused: then the violation text gets its name and the
  // result turns to not found.
  if (found && !config.ProtectedFilesListName.empty()) {
    std::string& violation = node.cycle.caller.ViolationText;
    bool badFormat = false;
    if (!FileExists(node, config.ProtectedFilesListName)) {
      WriteCallersLog(node, "Missing file " + config.ProtectedFilesListName, LogKind::Untimed);
    } else if (!CheckProtectedFile(node, violation, lastTried, &badFormat)) {
      violation += bare;
      found = false;
    }
    if (badFormat) {
      WriteCallersLog(node, config.ProtectedFilesListName + " bad format!", LogKind::Untimed);
    }
  }
  if (announce) SendLineEnds(node, 1);
  name = lastTried;
  node.cycle.ErrorCode = 0;
  node.cycle.CheckResult = found ? TrueValue : FalseValue;
}

// The node's number is part of the name, so nodes that share a work path keep their matches apart.
std::string WildcardMatchFileName(Node& node) {
  return node.cycle.core.NodeWorkPath + "WILD" + node.cycle.core.commandLine.NodeId + ".DEF";
}

// Collects the names that match `pattern`, leaving out those in `picked`, and writes them to the
// node's match file. `pattern` comes back empty whatever the outcome; true means that at least one
// name matched.
bool SearchWildcardMatches(Node& node, std::string& pattern, const std::string& picked) {
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  const std::string request = UpperCase(pattern);
  pattern.clear();
  const FileSpec spec = SplitFileSpec(request, false);
  if (spec.name.size() > 8) {
    SendLine(node, "File search string " + request + " exceeds allowable characters!");
    return false;
  }
  SendLineWithEnds(node, "Looking for Matches to " + request + "   (<CTRL-X> Aborts)", 0);
  // Read the search file: limits, then the paths open to the caller.
  FileTable& files = NodeFiles(node);
  int max = MaxWildcardMatches;
  int highest = 9999;
  std::vector<std::string> searchPaths;
  if (files.Open(2, node.config.WildcardSearchFileName, FileMode::Input) == 0) {
    std::string line;
    if (files.ReadLine(2, line) == 0) {
      const std::size_t comma = line.find(',');
      // The first line is "matches,location": "20,300" asks for at most 20 matches and passes over
      // index entries with a location above 300. The first number is held within 1 and
      // MaxWildcardMatches, so a 0 still allows one match.
      max = std::clamp(ToInteger<int>(Val(line.substr(0, comma))), 1, MaxWildcardMatches);
      if (comma != std::string::npos) highest = ToInteger<int>(Val(line.substr(comma + 1)));
    }
    for (int lines = 0; lines < 1000 && files.ReadLine(2, line) == 0; ++lines) {
      const std::size_t comma = line.find(',');
      if (comma == std::string::npos) continue;
      // Each further line is "security,path"; the path is searched for callers with at least that
      // security, and a line without a comma is passed over.
      if (node.cycle.caller.CallerSecurity >= Val(line.substr(0, comma)))
        searchPaths.push_back(TrimBlanks(line.substr(comma + 1)));
    }
    files.Close(2);
  }
  node.cycle.ErrorCode = 0;
  // A padded name and its carriage return take 13 characters, so this is the room of `max` names:
  // 260 for 20.
  if (static_cast<int>(picked.size()) > 13 * max) {
    SendLineEnds(node, 1);
    SendLine(node, "Too Many Files Already Marked!");
    return false;
  }
  std::vector<std::string> matches;
  auto listed = [&](const std::string& n) {
    // The picked list may hold a name as it is or padded to 12, so both forms are looked for.
    const std::string padded = PadTo(n, 12) + "\r";
    return std::find(matches.begin(), matches.end(), n) != matches.end() ||
           picked.find(n + "\r") != std::string::npos || picked.find(padded) != std::string::npos;
  };
  // A drive or a directory in the request would search outside the board's paths.
  const bool bare = request.find_first_of(":\\/") == std::string::npos && !request.empty();
  bool tooMany = false;
  bool aborted = false;
  int16_t spinner = 0;
  bool announced = false;
  for (const std::string& path : searchPaths) {
    if (!bare || tooMany) break;
    if (!announced) {
      SendLineEnds(node, 1);
      SendLineWithEnds(node, "Searching for Files ", 0);
      announced = true;
    }
    ShowSpinner(node, spinner);
    DirectorySearch search;
    for (int r = search.First(NodeNames(node), path + request); r == 0; r = search.Next()) {
      const std::string n = TrimRight(search.Current().name);
      if (listed(n)) continue;
      // One new name beyond `max` on disk refuses the whole search, while the index search below
      // just stops at `max` and says so.
      if (static_cast<int>(matches.size()) >= max) {
        tooMany = true;
        break;
      }
      matches.push_back(n);
    }
  }
  if (tooMany) {
    EraseCallerLine(node, 79);
    SendLine(node, "Too Many Matching Files!");
    return false;
  }
  if (bare && library.FileIndexActive && static_cast<int>(matches.size()) < max) {
    int recordLength = 0;
    int32_t records = 0;
    if (OpenIndex(node, recordLength, records)) {
      int32_t low = 0;
      int32_t high = records;
      // The tab record helps only when the first character is fixed; a pattern that begins with a
      // wildcard reads the whole index.
      if (request[0] != '*' && request[0] != '?') TabBounds(library.TabRecord, request[0], low, high);
      // Records count from 1. TabBounds gives the record before the first wanted one, and reading
      // it too does no harm, as each name is still matched. An empty index gives 1 to 0 and the
      // loop does not run.
      low = std::clamp<int32_t>(low, 1, std::max<int32_t>(records, 1));
      high = std::clamp<int32_t>(high, 0, records);
      std::string record;
      for (int32_t n = low; n <= high && static_cast<int>(matches.size()) < max; ++n) {
        // The caller's keys are looked at once in 256 records. A stop ends the reading, but the
        // matches found so far are still written and reported.
        if ((n & 255) == 0) {
          // Ctrl-X from the line or the console stops the search.
          FlushOutputLine(node);
          if (node.gone()) break;
          if (t.TypeAhead.find('\x18') != std::string::npos || t.OutputStopped) {
            t.TypeAhead.clear();
            aborted = true;
            break;
          }
        }
        files.Get(IndexFileNumber, n, record);
        const std::string name = TrimRight(record.substr(0, 12));
        if (name.empty() || !MatchWildcardName(request, name)) continue;
        if (Val(record.substr(12, 4)) > highest) continue;
        if (listed(name)) continue;
        matches.push_back(name);
      }
    }
    files.Close(IndexFileNumber);
  }
  (void)aborted;
  node.cycle.ErrorCode = 0;
  EraseCallerLine(node, 79);
  const std::string matchFile = WildcardMatchFileName(node);
  // Removed first, so a search without matches leaves no names from an earlier one behind.
  DeleteFileIfExists(node, matchFile);
  std::string line;
  // The file holds one line: each name padded to 12 with a carriage return, then the line end.
  for (const std::string& m : matches) line += PadTo(m, 12) + "\r";
  if (!matches.empty() && files.Open(2, matchFile, FileMode::Output) == 0) {
    files.Write(2, line + "\r\n");
    files.Close(2);
  }
  std::string result = t.HighlightColor[10] + IntegerText(static_cast<long long>(matches.size())) +
                       t.HighlightColor[9] + " Matches Found";
  if (static_cast<int>(matches.size()) >= max) result += " - Maximum Allowed Matches Reached!";
  SendLine(node, result + t.NormalColor);
  node.cycle.ErrorCode = 0;
  return !matches.empty();
}

}  // namespace morv
