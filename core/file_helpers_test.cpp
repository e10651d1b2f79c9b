/*
 * Checks the file helpers against real files in a scratch directory that a drive map presents as
 * drive C:. Tests write host files through the scratch directory, call the helpers with DOS names,
 * and then look at the call cycle's fields, the file table and the bytes on disk. GoogleTest
 * builds a new fixture for each test, so open files, the current directory and error numbers do
 * not carry over from one to another. Within a test they do, and several checks depend on it.
 */
#include "core/file_helpers.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

class FileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Maps C: to the "drive" subdirectory, so "C:\\BOARD\\X" in a test is "drive/BOARD/X" on the
    // host.
    dir.Write("DRIVES.MAP", "C: drive\r\n");
    dir.MakeDir("drive/BOARD");
    // The names are read again: the map was written after the node was built.
    node.platform.names = std::make_unique<DosNames>(dir.path());
  }
  // These return references, so a test can also plant a stale value and prove that a helper
  // overwrites it.
  int& error() { return node.cycle.ErrorCode; }
  int16_t& check() { return node.cycle.CheckResult; }
  std::string& line() { return node.cycle.OutputLine; }

  // Must stay declared before the node: members are initialised in this order and the node's
  // platform needs the path. Destruction runs the other way, so the node goes first.
  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
};

TEST_F(FileHelpersTest, OpenRandomAndCountCountsAPartialLastRecord) {
  // With 64-byte records, 130 is two full records and 2 bytes, and 128 is exactly two. An empty
  // file has no records but still reports the full length, and a single byte is one record of 1.
  struct Case {
    std::size_t size;
    int32_t records;
    int lastBytes;
  } cases[] = {{130, 3, 2}, {128, 2, 64}, {0, 0, 64}, {1, 1, 1}};
  for (const Case& c : cases) {
    dir.Write("drive/BOARD/CALLERS", std::string(c.size, 'x'));
    int32_t records = -1;
    int lastBytes = -1;
    // A leftover number, to show that a successful open clears it.
    error() = 99;
    // File 4 is still open from the round before, so from the second case on this also passes
    // through the close of a number in use.
    OpenRandomAndCount(node, "C:\\BOARD\\CALLERS", records, lastBytes, 64, 4);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(records, c.records) << c.size;
    EXPECT_EQ(lastBytes, c.lastBytes) << c.size;
    EXPECT_TRUE(node.files->IsOpen(4));
  }
  // A missing directory: the error is left and the counts are not touched.
  int32_t records = -1;
  int lastBytes = -1;
  // File 4 was left open by the loop, so finding it closed afterwards shows that the close comes
  // before the open that fails.
  OpenRandomAndCount(node, "C:\\NOSUCH\\CALLERS", records, lastBytes, 64, 4);
  EXPECT_EQ(error(), ErrPathNotFound);
  EXPECT_EQ(records, -1);
  EXPECT_FALSE(node.files->IsOpen(4));
}

TEST_F(FileHelpersTest, ReadTextLinesSkipsCommentsAndCutsAtTheBar) {
  dir.Write("drive/BOARD/LIST.DEF",
            "| comment one\r\n"
            "|comment two\r\n"
            "  first value  \r\n"
            "second   | trailing remark\r\n"
            "| between\r\n"
            "third\r\n");
  OpenTextFile(node, 2, "C:\\BOARD\\LIST.DEF", 0);
  ASSERT_EQ(error(), 0);
  // One call passes over both leading comments, because only the value line counts.
  ReadTextLines(node, 2, 1);
  EXPECT_EQ(line(), "  first value  ") << "a line without a bar comes back unchanged";
  ReadTextLines(node, 2, 1);
  EXPECT_EQ(line(), "second");
  ReadTextLines(node, 2, 1);
  EXPECT_EQ(line(), "third");
  EXPECT_EQ(error(), 0);

  // Opening again starts from the top. A count of 3 then lands on "third", the third line that is
  // no comment, with just the last line handed back.
  OpenTextFile(node, 2, "C:\\BOARD\\LIST.DEF", 0);
  ReadTextLines(node, 2, 3);
  EXPECT_EQ(line(), "third");
  EXPECT_EQ(error(), 0);
}

TEST_F(FileHelpersTest, ReadTextLinesStopsAtTheEndEvenAfterAComment) {
  // The last line read is a comment: the search once went on for ever here.
  dir.Write("drive/BOARD/TAIL.DEF", "only\r\n| closing comment\r\n");
  OpenTextFile(node, 2, "C:\\BOARD\\TAIL.DEF", 0);
  // "only" is the first of the two wanted lines. The comment does not count, and the next read
  // meets the end.
  ReadTextLines(node, 2, 2);
  EXPECT_EQ(error(), ErrInputPastEnd);
  EXPECT_EQ(line(), "") << "a comment is never handed back as a line";

  // Short of lines without a trailing comment: the last line read stays, with 62.
  dir.Write("drive/BOARD/SHORT.DEF", "| head\r\nonly | note\r\n");
  OpenTextFile(node, 2, "C:\\BOARD\\SHORT.DEF", 0);
  // The single value line was already cut at its bar before the file ran out, so "only" is what
  // stays.
  ReadTextLines(node, 2, 3);
  EXPECT_EQ(error(), ErrInputPastEnd);
  EXPECT_EQ(line(), "only");

  // With nothing but comments, the result is empty and not the last comment.
  dir.Write("drive/BOARD/ALLCOMM.DEF", "|a\r\n|b\r\n");
  OpenTextFile(node, 2, "C:\\BOARD\\ALLCOMM.DEF", 0);
  ReadTextLines(node, 2, 1);
  EXPECT_EQ(error(), ErrInputPastEnd);
  EXPECT_EQ(line(), "");
}

TEST_F(FileHelpersTest, OpenTextForInputOnlyNotFoundMeansMissing) {
  dir.Write("drive/BOARD/MENU.TXT", "menu\r\n");
  ::chmod((dir / "drive/BOARD/MENU.TXT").c_str(), 0444);
  // Runs the same checks with both existence tests, the name lookup first and then the directory
  // search, since callers should see the same answers. The menu file is read-only on the host,
  // which must not make it look missing.
  for (int16_t dosCalls : {FalseValue, TrueValue}) {
    node.config.UseDosFileCalls = dosCalls;
    node.files->CloseAll();
    OpenTextForInput(node, "c:\\board\\menu.txt", 2);
    EXPECT_EQ(check(), TrueValue) << dosCalls;
    EXPECT_EQ(error(), 0);
    std::string text;
    EXPECT_EQ(node.files->ReadLine(2, text), 0);
    EXPECT_EQ(text, "menu");

    // Planted so that the FALSE below has to come from the call itself.
    check() = TrueValue;
    OpenTextForInput(node, "C:\\BOARD\\NOMENU.TXT", 2);
    EXPECT_EQ(check(), FalseValue);
    EXPECT_EQ(error(), 0) << "a missing file is no error";

    OpenTextForInput(node, "C:\\NOSUCH\\MENU.TXT", 2);
    EXPECT_EQ(check(), FalseValue);

    OpenTextForInput(node, "C:\\BOARD\\*.TXT", 2);
    EXPECT_EQ(check(), FalseValue) << "wildcards never open";
    OpenTextForInput(node, "", 2);
    EXPECT_EQ(check(), FalseValue);
  }

  // The name is there but is no file: the open fails, and that is no success.
  node.config.UseDosFileCalls = FalseValue;
  // With DOS file calls off, the lookup accepts a directory and the open is the step that fails,
  // leaving its error. The directory search would have refused it earlier.
  dir.MakeDir("drive/BOARD/DIR.TXT");
  OpenTextForInput(node, "C:\\BOARD\\DIR.TXT", 2);
  EXPECT_EQ(check(), FalseValue);
  EXPECT_EQ(error(), ErrPathFileAccess);
}

TEST_F(FileHelpersTest, OpenTextFileRetriesABadNumberOnlyAFewTimes) {
  dir.Write("drive/BOARD/A.TXT", "a\r\n");
  // Number 0 fails with the bad-number error on each try, so this call uses up all the retries and
  // the last error stays.
  OpenTextFile(node, 0, "C:\\BOARD\\A.TXT", 0);  // returns: no endless retry
  EXPECT_EQ(error(), ErrBadFileNumber);
  OpenTextFile(node, 6, "C:\\BOARD\\NEW.LOG", 1);
  EXPECT_EQ(error(), 0);
  EXPECT_TRUE(dir.Exists("drive/BOARD/NEW.LOG")) << "append creates the file";
}

TEST_F(FileHelpersTest, FileExistsAndDeleteRefuseWildcards) {
  dir.Write("drive/BOARD/XA.DAT", "x");
  // A host file with this very name exists, so a FALSE for "X?.DAT" comes from the refused
  // character and not from a missing file.
  dir.Write("drive/BOARD/X?.DAT", "a host file with a wildcard in its name");
  EXPECT_TRUE(FileExists(node, "C:\\BOARD\\XA.DAT"));
  EXPECT_TRUE(FileExists(node, "c:\\board\\xa.dat"));
  EXPECT_FALSE(FileExists(node, "C:\\BOARD\\X?.DAT"));
  EXPECT_FALSE(FileExists(node, "C:\\BOARD\\*.DAT"));
  EXPECT_FALSE(FileExists(node, "C:\\BOARD\\*.*"));
  EXPECT_FALSE(FileExists(node, "C:\\BOARD\\XB.DAT"));
  EXPECT_FALSE(FileExists(node, "C:\\NOSUCH\\XA.DAT"));
  EXPECT_FALSE(FileExists(node, "C:\\BOARD")) << "directories are not files";

  // XA.DAT matches both patterns, so it would be gone if either were expanded.
  DeleteFileIfExists(node, "C:\\BOARD\\*.DAT");
  DeleteFileIfExists(node, "C:\\BOARD\\X?.DAT");
  EXPECT_TRUE(dir.Exists("drive/BOARD/XA.DAT"));
  EXPECT_TRUE(dir.Exists("drive/BOARD/X?.DAT"));

  // Held open as file 2, so the delete has to close it first. The lower-case name below also shows
  // that case does not matter.
  OpenTextFile(node, 2, "C:\\BOARD\\XA.DAT", 0);
  DeleteFileIfExists(node, "c:\\board\\xa.dat");
  EXPECT_EQ(error(), 0);
  EXPECT_FALSE(dir.Exists("drive/BOARD/XA.DAT"));
  EXPECT_FALSE(node.files->IsOpen(2)) << "file 2 is closed first";
  DeleteFileIfExists(node, "C:\\BOARD\\XA.DAT");  // gone: nothing to do
  EXPECT_EQ(error(), 0);
}

TEST_F(FileHelpersTest, ChangeDirectory) {
  // The file gives the later check a name without a path to find, which works only if the
  // directory really changed.
  dir.Write("drive/BOARD/FILES/NEW.ZIP", "z");
  ChangeDirectory(node, "C:\\BOARD\\FILES");
  EXPECT_EQ(check(), TrueValue);
  EXPECT_EQ(error(), 0);
  EXPECT_TRUE(FileExists(node, "NEW.ZIP"));

  // A failed change must leave the earlier directory in force, as the last check here shows.
  ChangeDirectory(node, "C:\\BOARD\\MISSING");
  EXPECT_EQ(check(), FalseValue);
  EXPECT_EQ(error(), ErrPathNotFound);
  EXPECT_EQ(node.platform.names->CurrentDirectory(), "\\BOARD\\FILES");
}

TEST_F(FileHelpersTest, ItemsFieldsAndLines) {
  // The quoted item holds a comma, so the first record has three items only if the quotes are
  // honoured. Splitting there would shift the items that follow.
  dir.Write("drive/BOARD/PROTO.DEF", "Z,Zmodem,\"sz -b, -e\"\r\nY,Ymodem,sb\r\nrest\r\n");
  OpenTextFile(node, 2, "C:\\BOARD\\PROTO.DEF", 0);
  std::vector<std::string> table;
  // Two records go into the same three elements, so only the second is left. Element 0 is never
  // filled and stays empty.
  ReadStringTable(node, 2, table, 3, 2);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(table, (std::vector<std::string>{"", "Y", "Ymodem", "sb"}));
  ReadStringField(node);
  EXPECT_EQ(line(), "rest");
  // Nothing is left to read: the error is set and the previous item stays in OutputLine.
  ReadStringField(node);
  EXPECT_EQ(error(), ErrInputPastEnd);
  EXPECT_EQ(line(), "rest");

  OpenTextFile(node, 2, "C:\\BOARD\\PROTO.DEF", 0);
  // "rest" is stored as item 1 of the third record before reading item 2 fails, so element 1
  // already has the new value.
  ReadStringTable(node, 2, table, 3, 3);  // the file runs out in the third record
  EXPECT_EQ(error(), ErrInputPastEnd);
  EXPECT_EQ(table[1], "rest");

  OpenFileForOutput(node, "C:\\BOARD\\OUT.TXT");
  WriteTextLine(node, 2, "first", false);
  // Written without a line end, so the empty line after it adds only the CR LF that completes this
  // one.
  WriteTextLine(node, 2, "no end", true);
  WriteTextLine(node, 2, "", false);
  EXPECT_EQ(error(), 0);
  node.files->Close(2);
  EXPECT_EQ(dir.Read("drive/BOARD/OUT.TXT"), "first\r\nno end\r\n");
  // Writing to a closed number must report an error instead of dropping the text.
  WriteTextLine(node, 2, "closed", false);
  EXPECT_EQ(error(), ErrBadFileNumber);
}

TEST_F(FileHelpersTest, NextRecordReadsAndWrites) {
  OpenRandomFile(node, "C:\\BOARD\\WORK.DAT", 6, 2);
  ASSERT_EQ(error(), 0);
  int32_t counter = 0;
  // The counter goes from 0 to 1 and then 2, so the two records lie end to end: "alpha" padded
  // with a blank, then the first six characters of "bravo-long".
  WriteNextRecord(node, "alpha", counter, 6);
  WriteNextRecord(node, "bravo-long", counter, 6);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(dir.Read("drive/BOARD/WORK.DAT"), "alpha bravo-");

  // Opening again moves back to before the first record, so the next read returns record 1.
  OpenRandomFile(node, "C:\\BOARD\\WORK.DAT", 6, 2);
  ReadNextRecord(node, 6);
  EXPECT_EQ(line(), "alpha ");
  ReadNextRecord(node, 3);  // a shorter field over the next record
  EXPECT_EQ(line(), "bra");
  // 7 is longer than the 6-byte record, so the length check refuses it before anything is read.
  ReadNextRecord(node, 7);
  EXPECT_EQ(error(), ErrFieldOverflow);
}

TEST_F(FileHelpersTest, ParseLeadingNumber) {
  // 2.5 and 3.5 tell halves-to-even from plain rounding up, which would give 3 for the first.
  // 99999 shows that the result is not limited to 16 bits.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"  42 minutes", 42}, {"2.5", 2}, {"3.5 x", 4}, {"-7", -7},
               {"abc 5", 0},         {"", 0},    {"  ", 0},     {"12abc", 12},
               {"99999", 99999}};
  for (const Case& c : cases) {
    error() = 5;
    ParseLeadingNumber(node, c.text);
    EXPECT_EQ(node.cycle.ParsedNumber, c.value) << c.text;
    EXPECT_EQ(error(), 0);
  }
}

TEST_F(FileHelpersTest, FileDateDiskFreeVersionAndMusic) {
  dir.Write("drive/BOARD/DATED.TXT", "d");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 31;
  when.tm_hour = 12;
  // Lets mktime work out whether daylight saving applies. Together with the noon hour this keeps
  // the local date on the 31st.
  when.tm_isdst = -1;
  dir.SetTime("drive/BOARD/DATED.TXT", std::mktime(&when));
  int dosError = -1, years = -1, month = -1, day = -1;
  GetFileDate(node, "C:\\BOARD\\DATED.TXT", dosError, years, month, day);
  EXPECT_EQ(dosError, 0);
  // Years count from 1980, so 2026 is 46; the month starts at 1, unlike tm_mon above.
  EXPECT_EQ(years, 46);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 31);
  GetFileDate(node, "C:\\BOARD\\NONE.TXT", dosError, years, month, day);
  EXPECT_EQ(dosError, 2);
  GetFileDate(node, "C:\\NOSUCH\\NONE.TXT", dosError, years, month, day);
  EXPECT_EQ(dosError, 3);

  // Drive 0 asks for the current drive. The same variable returns the sectors per cluster, hence
  // the range 1 to 64, and it has to be set again before the next call.
  int drive = 0, freeClusters = -1, bytesPerSector = -1, totalClusters = -1;
  GetDiskFree(node, drive, freeClusters, bytesPerSector, totalClusters);
  EXPECT_GE(drive, 1);
  EXPECT_LE(drive, 64);
  EXPECT_EQ(bytesPerSector, 512);
  EXPECT_GT(totalClusters, 0);
  EXPECT_LE(totalClusters, 65535);
  EXPECT_LE(freeClusters, totalClusters);
  drive = 4;  // D: is not in the map
  GetDiskFree(node, drive, freeClusters, bytesPerSector, totalClusters);
  EXPECT_EQ(drive, 65535);

  int major = 0, minor = 0;
  GetDosVersion(node, major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 22);

  error() = 57;
  PlayMusicString(node, "T120 O3 L8 CDEFGAB>C");
  EXPECT_EQ(error(), 0);
}

TEST_F(FileHelpersTest, NamesComeFromTheStartDirectory) {
  dir.Write("start/HELLO.TXT", "hi\r\n");
  // This node starts in a directory where no drive map was written. Both a bare name and one on
  // drive Z: are then found in the start directory.
  Node bare(FakePlatform(dir / "start"));
  EXPECT_TRUE(FileExists(bare, "HELLO.TXT"));
  EXPECT_TRUE(FileExists(bare, "Z:\\hello.txt"));
}

TEST_F(FileHelpersTest, FindWordInListFileTakesWholeUpperCaseWords) {
  dir.Write("drive/LIST.TXT", "ARC ZIP LZH\r\n");
  // Neither a longer word nor a lower-case line holds the word.
  dir.Write("drive/NOZIP.TXT", "ZIPS\r\nZIPPED\r\narc zip lzh\r\n");
  // "C:LIST.TXT" has no backslash, so it is taken from the current directory of C:, here the
  // drive's root. "LZH" checks a word that ends its line.
  struct Case {
    const char* file;
    std::string word;
    bool found;
  } cases[] = {{"C:LIST.TXT", "ZIP", true},    {"C:LIST.TXT", "zip", true},
               {"C:LIST.TXT", "ZIPP", false},  {"C:LIST.TXT", "LZH", true},
               {"C:NOZIP.TXT", "zip", false},  {"C:MISSING.TXT", "ZIP", false}};
  for (Case& c : cases) {
    // A copy, because the helper changes the word and the check below still needs the spelling
    // that was asked for.
    std::string word = c.word;
    EXPECT_EQ(FindWordInListFile(node, c.file, word), c.found) << c.file << " " << c.word;
    EXPECT_EQ(word, std::string(c.word == "zip" ? "ZIP" : c.word));  // upper-cased in place
  }
}

}  // namespace
}  // namespace morv
