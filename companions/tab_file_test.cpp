/*
 * Checks the LISTPEGS index-tab maker step by step and then as whole runs in a scratch directory.
 * The lines of a list go one by one through NoteTabLine, FillTabGaps then completes the forty
 * entries, and TabRecordBytes turns them into the 160-byte record. Options take their own path:
 * FormListpegsTail prepares the command tail before ListpegsHelpOf and ReadListpegsOptions look at
 * it. The runs call MakeTabFile with scripted answers and compare the screen text and the tab
 * file. Expected and FromRecord bring both sides into the same TabEntries form.
 */
#include "companions/tab_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "companions/companion_screen.h"
#include "companions/grid_console_for_tests.h"
#include "platform/dos_names.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// Entries as a test writes them: {first entry, last entry, value}, 1-based.
struct Span {
  int first;
  int last;
  int32_t value;
};

// Both ends of a span are included, and i - 1 turns the 1-based entry into the array index: {14,
// 40, 5} fills indexes 13 to 39. An entry that no span covers stays 0.
TabEntries Expected(const std::vector<Span>& spans) {
  TabEntries entries{};
  for (const Span& s : spans) {
    for (int i = s.first; i <= s.last; ++i) entries[i - 1] = s.value;
  }
  return entries;
}

// Decodes the record by hand, so that the check does not lean on the code under test. Needs at
// least 160 bytes, because the index into the string is not range-checked.
TabEntries FromRecord(const std::string& bytes) {
  TabEntries entries{};
  for (int i = 0; i < TabEntryCount; ++i) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 04 03 02 01 become 0x01020304. The cast to
    // uint8_t keeps a byte such as FE from being sign-extended over the bits above it.
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<uint8_t>(bytes[4 * i + b]);
    entries[i] = static_cast<int32_t>(v);
  }
  return entries;
}

TEST(TabFile, LinesAndGaps) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int keyColumn;
    std::vector<Span> expected;
  };
  const Case cases[] = {
      {"empty list", {}, 1, {{1, 40, 1}}},
      {"A at line 5", {"aa", "bb", "cc", "dd", "ABC.ZIP"}, 1, {{1, 13, 1}, {14, 40, 5}}},
      {"A and D", {"A1", "A2", "A3", "A4", "A5", "A6", "D1", "D2"}, 1, {{1, 14, 1}, {15, 40, 7}}},
      // A short line counts for "!" while "!" has no line yet.
      {"short line", {"ZZ", "X", "B"}, 2, {{1, 1, 2}, {2, 40, 1}}},
      // Lower case is not folded: only the "B" at line 3 counts.
      {"lower case", {"abc", "bcd", "BCD"}, 1, {{1, 14, 1}, {15, 40, 3}}},
      {"third column", {"XXA", "XXB", "AA_"}, 3, {{1, 14, 1}, {15, 15, 2}, {16, 40, 3}}},
      {"first of each only", {"0A", "0B", "9A", "_Z"}, 1, {{1, 4, 1}, {5, 13, 3}, {14, 40, 4}}},
  };
  for (const Case& c : cases) {
    TabEntries entries{};
    int32_t count = 0;
    for (const std::string& line : c.lines) NoteTabLine(entries, line, c.keyColumn, ++count);
    // Must wait for the last line: a gap filled earlier would look like a key that already has its
    // first line.
    FillTabGaps(entries);
    EXPECT_EQ(entries, Expected(c.expected)) << c.what;
  }
}

TEST(TabFile, RecordIsFortyLittleEndianIntegers) {
  TabEntries entries{};
  entries[0] = 1;
  entries[1] = 0x01020304;
  entries[39] = -2;
  const std::string record = TabRecordBytes(entries);
  ASSERT_EQ(record.size(), 160u);
  // The length 8 is passed because the literal holds NUL bytes; without it the string would end
  // after the first byte.
  EXPECT_EQ(record.substr(0, 8), std::string("\x01\0\0\0\x04\x03\x02\x01", 8));
  // Entry 40 starts at byte 4 * 39 = 156, and -2 is FFFFFFFE in two's complement, stored lowest
  // byte first.
  EXPECT_EQ(record.substr(156), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(FromRecord(record), entries);
}

TEST(TabFile, TailOptions) {
  struct Case {
    const char* tail;
    TailHelp help;
    const char* input;
    const char* output;
    int keyColumn;
    bool batch;
  };
  // A half rounds to the even number, so 2.5 gives column 2 and 3.5 gives column 4. Text that is
  // no number gives column 0, which the option reader lets through; a run refuses it once there is
  // a line to index.
  const Case cases[] = {
      {"", TailHelp::ThenRun, "FIDX.DEF", "FIDXT.DEF", 1, false},
      {"   ", TailHelp::ThenRun, "FIDX.DEF", "FIDXT.DEF", 1, false},
      {"?", TailHelp::Only, "FIDX.DEF", "FIDXT.DEF", 1, false},
      {"h", TailHelp::Only, "FIDX.DEF", "FIDXT.DEF", 1, false},
      {"/b", TailHelp::None, "FIDX.DEF", "FIDXT.DEF", 1, true},
      {"/in=list.txt /out=tab.dat /b", TailHelp::None, "LIST.TXT", "TAB.DAT", 1, true},
      {"/OUT=T /IN=L extra", TailHelp::None, "L", "T", 1, false},
      // The option found first counts; "/B" must end a word.
      {"/IN=A /IN=B /BATCH", TailHelp::None, "A", "FIDXT.DEF", 1, false},
      {"/INDEXPOS=3", TailHelp::None, "FIDX.DEF", "FIDXT.DEF", 3, false},
      {"/INDEXPOS=2.5 /B", TailHelp::None, "FIDX.DEF", "FIDXT.DEF", 2, true},
      {"/INDEXPOS=3.5", TailHelp::None, "FIDX.DEF", "FIDXT.DEF", 4, false},
      {"/INDEXPOS=X", TailHelp::None, "FIDX.DEF", "FIDXT.DEF", 0, false},
  };
  for (const Case& c : cases) {
    const std::string tail = FormListpegsTail(c.tail);
    EXPECT_EQ(ListpegsHelpOf(tail), c.help) << c.tail;
    // Made anew for each tail, so an option that is not given shows its default and not the value
    // of the case before.
    TabSettings settings;
    EXPECT_TRUE(ReadListpegsOptions(tail, settings)) << c.tail;
    EXPECT_EQ(settings.input, c.input) << c.tail;
    EXPECT_EQ(settings.output, c.output) << c.tail;
    EXPECT_EQ(settings.keyColumn, c.keyColumn) << c.tail;
    EXPECT_EQ(settings.batch, c.batch) << c.tail;
  }
  TabSettings settings;
  // A column of 40000 already fails while the options are read, unlike column 0.
  EXPECT_FALSE(ReadListpegsOptions(FormListpegsTail("/INDEXPOS=40000"), settings));
}

// The tab-file maker run in a scratch directory, on plain lines.
class ListpegsRun : public ::testing::Test {
 protected:
  ListpegsRun() : names(dir.path()) {}

  // Runs the maker once with `typed` as the whole keyboard input and returns its exit code, 0 or
  // 1. The screen text stays in `out` after the call, where Lines and the tests read it.
  int Run(std::string_view tail, const std::string& typed = "") {
    std::istringstream in(typed);
    // Drops the text of an earlier run, so that line numbers in a test count from the start of
    // this one.
    out.str("");
    CompanionScreen screen(in, out);
    ListpegsContext context{screen, names};
    return MakeTabFile(context, tail);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // Declared ahead of `names`, which the constructor builds from its path: members are initialised
  // in the order of declaration.
  ScratchDir dir;
  DosNames names;
  std::ostringstream out;
};

TEST_F(ListpegsRun, HelpAloneEnds) {
  // With a usable input in place, a missing FIDXT.DEF at the end shows that help alone stopped the
  // run, not a lack of input.
  dir.Write("FIDX.DEF", "A\r\n");
  for (const char* tail : {"?", "H", "h"}) {
    EXPECT_EQ(Run(tail), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 10u) << tail;
    EXPECT_EQ(lines[0].rfind("LISTPEGS version 1.0", 0), 0u);
    EXPECT_EQ(lines[1], "an MORV utility to make an index tab for sorted file list");
    EXPECT_EQ(lines[3], "Format:      LISTPEGS <options>    where options are:");
    EXPECT_EQ(lines[5], "/IN=<input file>                       Default:  FIDX.DEF");
    EXPECT_EQ(lines[6], "/OUT=<output file>                     Default:  FIDXT.DEF");
    EXPECT_EQ(lines[7], "/B  (run batch)                        Default:  (no)");
    EXPECT_EQ(lines[8], "/INDEXPOS=<column position to index>   Default:  1");
    EXPECT_EQ(lines[9], "");
  }
  EXPECT_FALSE(dir.Exists("FIDXT.DEF"));
}

TEST_F(ListpegsRun, NoTailShowsHelpAsksAndRunsOnTheDefaults) {
  dir.Write("fidx.def", "B\r\nC\r\n");  // the upper-case DOS name finds a lower-case file
  EXPECT_EQ(Run("", "go\n"), 0);
  const std::vector<std::string> lines = Lines();
  // The ten lines of help come first, then fourteen of the run itself, which starts with the title
  // again at index 10.
  ASSERT_EQ(lines.size(), 10u + 14u);
  EXPECT_EQ(lines[10].rfind("LISTPEGS version 1.0", 0), 0u);
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "File to Create Tabs for .. FIDX.DEF");
  EXPECT_EQ(lines[17], "TAB file to make ......... FIDXT.DEF");
  EXPECT_EQ(lines[18], "Position to index ........  1");
  EXPECT_EQ(lines[19], "");
  EXPECT_EQ(lines[20], "A to abort, anything else runs? go");
  EXPECT_EQ(lines[21], "Processing file FIDX.DEF  2 ");
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "Created TAB file FIDXT.DEF");
  EXPECT_EQ(FromRecord(dir.Read("FIDXT.DEF")), Expected({{1, 15, 1}, {16, 40, 2}}));
}

TEST_F(ListpegsRun, OnlyTheWholeAnswerAAborts) {
  dir.Write("FIDX.DEF", "B\r\n");
  // These runs come before the "ABORT" one, which leaves a tab file behind. An abort also returns
  // 0, so only the missing file tells it from a finished run.
  for (const char* answer : {"a\n", "A\n"}) {
    EXPECT_EQ(Run("/INDEXPOS=1", answer), 0);
    EXPECT_FALSE(dir.Exists("FIDXT.DEF")) << answer;
  }
  EXPECT_EQ(Run("/INDEXPOS=1", "ABORT\n"), 0);
  EXPECT_TRUE(dir.Exists("FIDXT.DEF"));
}

TEST_F(ListpegsRun, BatchRunsOnTheNamedFilesAndKeepsTheBytesAfterTheRecord) {
  dir.Write("LIST.TXT", "XXA\r\nXXB\r\n");
  // Already longer than a record: the first 160 bytes are to be overwritten and the 10 behind them
  // kept, which gives 170.
  dir.Write("TAB.DAT", std::string(160, 'x') + "tail bytes");
  EXPECT_EQ(Run("/IN=list.txt /OUT=tab.dat /INDEXPOS=3 /B"), 0);
  EXPECT_EQ(out.str().find("A to abort"), std::string::npos);
  const std::string bytes = dir.Read("TAB.DAT");
  ASSERT_EQ(bytes.size(), 170u);
  EXPECT_EQ(FromRecord(bytes), Expected({{1, 14, 1}, {15, 40, 2}}));
  EXPECT_EQ(bytes.substr(160), "tail bytes");
}

TEST_F(ListpegsRun, LineNumbersPast32767) {
  std::string list;
  for (int i = 1; i <= 40000; ++i) list += (i <= 33000 ? "A" : i <= 39999 ? "M" : "Z") + std::string(".ZIP\r\n");
  dir.Write("FIDX.DEF", list);
  EXPECT_EQ(Run("/B"), 0);
  // M is entry 26 and Z is entry 39: B to L look ahead to 33001, N to Y look ahead to 40000, and
  // entry 40 repeats the line of Z.
  EXPECT_EQ(FromRecord(dir.Read("FIDXT.DEF")),
            Expected({{1, 14, 1}, {15, 26, 33001}, {27, 39, 40000}, {40, 40, 40000}}));
}

TEST_F(ListpegsRun, FailuresNameTheFileAndTheReason) {
  EXPECT_EQ(Run("/IN=NONE.DEF /B"), 1);
  EXPECT_NE(out.str().find("LISTPEGS: cannot open NONE.DEF: file not found"), std::string::npos);

  dir.Write("FIDX.DEF", "A\r\n");
  EXPECT_EQ(Run("/INDEXPOS=0 /B"), 1);
  EXPECT_NE(out.str().find("key column 0 is below 1"), std::string::npos);
  EXPECT_FALSE(dir.Exists("FIDXT.DEF"));
  dir.Write("EMPTY.DEF", "");
  EXPECT_EQ(Run("/IN=EMPTY.DEF /INDEXPOS=0 /B"), 0);  // no line: the column is never used

  EXPECT_EQ(Run("/OUT=NODIR\\TAB.DEF /B"), 1);
  EXPECT_NE(out.str().find("LISTPEGS: cannot write NODIR\\TAB.DEF: path not found"),
            std::string::npos);
}

// Uses a console with a screen grid instead of a stream, because only the grid shows what is left
// on a row after the count was written over.
TEST(ListpegsScreen, TheRunningCountStaysOnItsRow) {
  ScratchDir dir;
  DosNames names(dir.path());
  dir.Write("FIDX.DEF", std::string("A\r\n") + "B\r\n" + "C\r\n");
  GridConsole console;
  CompanionScreen screen(console, [] { return false; });
  ListpegsContext context{screen, names};
  // Queued before the run, which asks its question inside the call; Return alone is not "A", so
  // the run goes on.
  console.Type("\r");
  ASSERT_EQ(MakeTabFile(context, "/INDEXPOS=1"), 0);
  // Rows count from 1, so 0 stands for a row that was not found.
  int row = 0;
  for (int r = 1; r <= 25; ++r) {
    if (console.grid.Row(r).rfind("Processing file", 0) == 0) row = r;
  }
  ASSERT_NE(row, 0);
  // The whole row is compared, so an earlier count left standing beside the 3 would fail here.
  EXPECT_EQ(console.grid.Row(row), "Processing file FIDX.DEF  3");
}

}  // namespace
}  // namespace morv
