/*
 * Turns a sorted list into a table of 40 line numbers, one for each character of TabAlphabet, and
 * writes it as a single record. MakeTabFile runs the whole job: it forms the tail, handles help
 * and options, asks for consent, passes each line to NoteTabLine, then calls FillTabGaps and
 * writes what TabRecordBytes returns. The option and help functions rely on the tail being formed
 * first. Until FillTabGaps has run, a 0 in the table means that no line has claimed the entry.
 */
#include "companions/tab_file.h"

#include <cstdint>
#include <optional>

#include "companions/companion_screen.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace morv {
namespace {

const char* const Title = "LISTPEGS version 1.0   sysop companion of MORV-PC";

const char* const Help[] = {
    "an MORV utility to make an index tab for sorted file list",
    "",
    "Format:      LISTPEGS <options>    where options are:",
    "",
    "/IN=<input file>                       Default:  FIDX.DEF",
    "/OUT=<output file>                     Default:  FIDXT.DEF",
    "/B  (run batch)                        Default:  (no)",
    "/INDEXPOS=<column position to index>   Default:  1",
    "",
};

const char* const Credits[] = {
    "Revised: the tab holds 32-bit line numbers, so a list may run",
    "past 32767 lines, and the input and output file names may be",
    "longer than before.",
};

// The text after an option up to the next blank; no value when the option is not there.
std::optional<std::string> OptionText(const std::string& tail, std::string_view option) {
  // The first match counts, wherever it stands in the tail. In "/IN=A.DEF /B " the value runs from
  // 4 up to the blank at 9, giving "A.DEF". An option with nothing behind it yields an empty
  // string, not nullopt, and so replaces the default name.
  const std::size_t at = tail.find(option);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + option.size();
  const std::size_t end = tail.find(' ', start);
  return tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Reason(int error) {
  switch (error) {
    case ErrFileNotFound: return "file not found";
    case ErrPathNotFound: return "path not found";
    case ErrBadFileName: return "bad file name";
    case ErrPermissionDenied: return "permission denied";
    case ErrPathFileAccess: return "access denied";
    case ErrDiskFull: return "disk full";
    case ErrDeviceIo: return "device error";
    case ErrDeviceTimeout: return "device timeout";
  }
  return "error " + std::to_string(error);
}

// The system's report of a failure; a line that is still open ("Processing file ...") is
// ended first.
int Report(CompanionScreen& screen, const std::string& text, bool lineOpen = false) {
  if (lineOpen) screen.NewLine();
  screen.Write("LISTPEGS: " + text);
  screen.NewLine();
  // The failure status is returned here so that a caller can report and end in one statement.
  return 1;
}

void Line(CompanionScreen& screen, std::string_view text) {
  screen.Write(text);
  screen.NewLine();
}

}  // namespace

std::string FormListpegsTail(std::string_view tail) {
  std::size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  // The added blank closes the last word, so "/b" at the end becomes "/B " and is found by the
  // same search as one in the middle.
  return UpperCase(std::string(tail.substr(start))) + " ";
}

TailHelp ListpegsHelpOf(const std::string& tail) {
  // The search is turned round: the whole tail is looked for in the list of help words. An empty
  // tail has become " " and matches at 0, "H " matches at 1 and "? " at 5, while "/B " is not
  // found.
  const std::size_t at = std::string_view(" H h ? ").find(tail);
  if (at == std::string_view::npos) return TailHelp::None;
  return at == 0 ? TailHelp::ThenRun : TailHelp::Only;
}

bool ReadListpegsOptions(const std::string& tail, TabSettings& settings) {
  if (auto name = OptionText(tail, "/IN=")) settings.input = *name;
  if (auto name = OptionText(tail, "/OUT=")) settings.output = *name;
  const std::size_t at = tail.find("/INDEXPOS=");
  if (at != std::string::npos) {
    // The 10 is the length of "/INDEXPOS=". The rounded value is tested while still wide, so 40000
    // is refused before the cast. Zero and negative columns down to -32768 pass here and are
    // refused by MakeTabFile once a line has been read.
    const long long column = RoundHalfEven(Val(std::string_view(tail).substr(at + 10)));
    if (column < INT16_MIN || column > INT16_MAX) return false;
    settings.keyColumn = static_cast<int>(column);
  }
  if (tail.find("/B ") != std::string::npos) settings.batch = true;
  return true;
}

void NoteTabLine(TabEntries& entries, std::string_view line, int keyColumn, int32_t lineNumber) {
  // Place 0 stands for a line that ends before the key column. With key column 1, "ABC" goes to
  // place 13, behind three signs and ten digits. A key outside the alphabet, such as a lower-case
  // letter, leaves the table unchanged, though the caller has counted the line.
  std::size_t place = 0;  // 0-based entry
  if (keyColumn >= 1 && static_cast<std::size_t>(keyColumn) <= line.size()) {
    place = TabAlphabet.find(line[static_cast<std::size_t>(keyColumn) - 1]);
    if (place == std::string_view::npos) return;
  }
  // Line numbers start at 1, so 0 can mark a free entry. Later lines with the same key do not move
  // it.
  if (entries[place] == 0) entries[place] = lineNumber;
}

void FillTabGaps(TabEntries& entries) {
  for (int32_t& entry : entries) {
    if (entry != 0) break;
    entry = 1;
  }
  int32_t last = 1;
  for (int32_t entry : entries) {
    if (entry != 0) last = entry;
  }
  entries[TabEntryCount - 1] = last;
  for (int i = TabEntryCount - 2; i >= 0; --i) {
    if (entries[i] == 0) entries[i] = entries[i + 1] > 1 ? entries[i + 1] : 1;
  }
}

std::string TabRecordBytes(const TabEntries& entries) {
  std::string record(TabRecordLength, '\0');
  for (int i = 0; i < TabEntryCount; ++i) {
    const uint32_t value = static_cast<uint32_t>(entries[i]);
    // Shifting fixes the byte order whatever the machine: 300 becomes 2C 01 00 00 in hexadecimal.
    for (int b = 0; b < 4; ++b) record[4 * i + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
  }
  return record;
}

int MakeTabFile(ListpegsContext& context, std::string_view rawTail) {
  CompanionScreen& screen = context.screen;
  const std::string tail = FormListpegsTail(rawTail);
  const TailHelp help = ListpegsHelpOf(tail);
  if (help != TailHelp::None) {
    screen.Clear();
    Line(screen, Title);
    for (const char* line : Help) Line(screen, line);
    if (help == TailHelp::Only) return 0;
  }

  TabSettings settings;
  if (!ReadListpegsOptions(tail, settings)) {
    return Report(screen, "the /INDEXPOS= column is out of range");
  }

  Line(screen, Title);
  Line(screen, "");
  for (const char* line : Credits) Line(screen, line);
  Line(screen, "");
  Line(screen, "File to Create Tabs for .. " + settings.input);
  Line(screen, "TAB file to make ......... " + settings.output);
  Line(screen, "Position to index ........ " + IntegerText(settings.keyColumn));
  Line(screen, "");

  if (!settings.batch) {
    screen.Write("A to abort, anything else runs? ");
    // No answer (the input has ended) is not "A": the run goes on.
    const std::string answer = screen.ReadLine(255).value_or("");
    if (!screen.plain()) screen.NewLine();
    // Only the single letter, in either case, aborts; "abort" lets the run go on.
    if (UpperCase(answer) == "A") return 0;
  }

  FileTable files(&context.names);
  int error = files.Open(1, settings.input, FileMode::Input);
  if (error != 0) return Report(screen, "cannot open " + settings.input + ": " + Reason(error));
  // The braces set every entry to 0, which NoteTabLine needs to recognise the first line of a key.
  TabEntries entries{};
  int32_t count = 0;
  screen.Write("Processing file " + settings.input + " ");
  // The place behind the file name is kept so that each new count overwrites the previous one.
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  std::string line;
  while ((error = files.ReadLine(1, line)) == 0) {
    // This is tested per line, so an empty list gets its table of ones even with a column below 1.
    if (settings.keyColumn < 1) {
      return Report(screen, "cannot index " + settings.input + ": key column " +
                                std::to_string(settings.keyColumn) + " is below 1",
                    true);
    }
    // Testing before the increment keeps count from overflowing.
    if (count == INT32_MAX) {
      return Report(screen, "cannot index " + settings.input + ": more lines than a tab holds", true);
    }
    ++count;
    if (!screen.plain()) screen.WriteAt(row, column, IntegerText(count) + " ");
    NoteTabLine(entries, line, settings.keyColumn, count);
  }
  files.Close(1);
  // The loop stops on any error, and running past the end is the normal one.
  if (error != ErrInputPastEnd) {
    return Report(screen, "cannot read " + settings.input + ": " + Reason(error), true);
  }
  if (screen.plain()) screen.Write(IntegerText(count) + " ");
  screen.NewLine();
  FillTabGaps(entries);

  error = files.Open(2, settings.output, FileMode::Random, TabRecordLength);
  if (error == 0) error = files.Put(2, 1, TabRecordBytes(entries));
  // Each step runs only if the one before succeeded, so error keeps the first failure, including
  // one from closing.
  if (error == 0) error = files.Close(2);
  // This also closes the file after a failed Put, and its result is dropped so that the earlier
  // error is reported.
  files.Close(2);
  if (error != 0) return Report(screen, "cannot write " + settings.output + ": " + Reason(error));

  Line(screen, "");
  Line(screen, "Created TAB file " + settings.output);
  return 0;
}

}  // namespace morv
