// LISTPEGS, the tab-file maker: reads a sorted file list and writes its tab file, the line
// number of the first line for each of the 40 characters a name may begin with, which the
// node uses to start its search for a name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class CompanionScreen;
class DosNames;

constexpr std::string_view TabAlphabet = "!#$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr int TabEntryCount = 40;
constexpr int TabRecordLength = 4 * TabEntryCount;
using TabEntries = std::array<int32_t, TabEntryCount>;

struct TabSettings {
  std::string input = "FIDX.DEF";
  std::string output = "FIDXT.DEF";
  int keyColumn = 1;
  bool batch = false;
};

enum class TailHelp { None, ThenRun, Only };

// The command tail as the program takes it: upper-cased, leading blanks skipped, one blank
// after it.
std::string FormListpegsTail(std::string_view tail);
// Whether a formed tail asks for the help screen: an empty tail shows it and runs on, "H"
// or "?" alone shows it and ends.
TailHelp ListpegsHelpOf(const std::string& tail);
// The options of a formed tail over the defaults; false when /INDEXPOS= gives a number that
// no key column can hold.
bool ReadListpegsOptions(const std::string& tail, TabSettings& settings);

// One line of the list, the `lineNumber`-th: its key character's entry takes the number when
// it has none yet. A line too short for the key column counts for the first character.
void NoteTabLine(TabEntries& entries, std::string_view line, int keyColumn, int32_t lineNumber);
// Characters no line began with point to the next character that occurs (or, past the last
// one, to that last one); with no line at all every entry is 1.
void FillTabGaps(TabEntries& entries);
// The 160-byte record: 40 little-endian 32-bit integers.
std::string TabRecordBytes(const TabEntries& entries);

struct ListpegsContext {
  CompanionScreen& screen;
  const DosNames& names;
};

// The program: the command tail in, the exit status out (0 when the tab file was written or
// only the help was asked for, or the sysop chose to abort).
int MakeTabFile(ListpegsContext& context, std::string_view tail);

}  // namespace morv
