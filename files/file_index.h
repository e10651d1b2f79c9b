// Finding a file a caller names: the download paths, then the sorted file index with its
// location list and tab file; wildcard matching and the wildcard search with its match file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// The alphabet of the tab file: entry k belongs to character k.
inline constexpr char TabAlphabet[] = "!#$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int TabEntries = 40;
constexpr int TabRecordBytes = 160;
constexpr int IndexLongRecord = 21;   // name 12, location 4, last download 3, CR LF
constexpr int IndexShortRecord = 18;  // name 12, location 4, CR LF
constexpr int LocationRecordLength = 66;
// File numbers the index and the location list are read through.
constexpr int IndexFileNumber = 11;
constexpr int LocationFileNumber = 12;
// Most wildcard matches listed.
constexpr int MaxWildcardMatches = 100;

// A file specification split: upper case; the path up to the last "\" (or an "X:" drive),
// the name, the extension from the first "." after the path. Unless raw, a path with more
// than one "\" loses its trailing "\" and the extension its dot.
struct FileSpec {
  std::string path;
  std::string name;
  std::string extension;
};
FileSpec SplitFileSpec(std::string_view spec, bool raw);

// Matches one part (name or extension). Only the text before the first "*" and after the
// last "*" is compared; "?" matches any character; a pattern one character longer than the
// name still matches; a pattern that ends before the name without "*" fails.
bool MatchWildcardPart(std::string_view pattern, std::string_view name);
// Name and extension matched part by part; a pattern with a path needs the same path.
bool MatchWildcardName(std::string_view pattern, std::string_view name);

// The tab entry range for a key's first character: low and high record bounds. False when
// the character is not in the alphabet or there is no tab record (the bounds then stay).
bool TabBounds(const std::string& tabRecord, char first, int32_t& low, int32_t& high);
// The tab file's name: "T" added after the index's base name.
std::string TabFileName(std::string_view indexName);

// Sets FileIndexActive (index and location list both exist) and TabRecord.
void LoadFileIndex(Node& node);

// The halving search over records 1..recordCount read by `readRecord`. Returns the record
// number (0 = none) and the record's text; `recordsRead` counts the reads.
int32_t LookupFileIndex(std::string_view name, int32_t recordCount, const std::string& tabRecord,
                        const std::function<std::string(int32_t)>& readRecord,
                        std::string& recordText, int* recordsRead = nullptr);

// The year code of the last-download field: year - 1948 (1948-1999 keep their old codes).
char LastDownloadYearCode(int year);

// Finds the named file: the download paths in order (the first `pathCount`), then the
// index. `name` comes back as the full path tried last. CheckResult TRUE when found.
// A file the protected-files list refuses is not found; its name goes to ViolationText.
void LocateDownloadFile(Node& node, std::string& name, const std::vector<std::string>& paths,
                        int pathCount, bool announce, const std::string& macroValue);

// The per-node match file of the last wildcard search.
std::string WildcardMatchFileName(Node& node);
// Searches the paths of the wildcard search file open to the caller, then the index, and
// writes the match file. `pattern` is cleared; true when something matched.
bool SearchWildcardMatches(Node& node, std::string& pattern, const std::string& picked);

}  // namespace morv
