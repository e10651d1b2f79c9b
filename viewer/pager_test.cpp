/*
 * Runs the pager on files written to the bench's directory, with the caller's answers queued
 * before the view starts, and compares what the fake line received. The Page helper does this for
 * most of the PageFile tests; the last two tests call the smaller functions directly. Expected
 * texts have a line feed followed by a carriage return, because that is how line ends arrive at
 * the caller. Page counts rest on the default page length of 23, which shows 22 lines before a
 * prompt.
 */
#include "viewer/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_fixture.h"

namespace morv {
namespace {

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}

// Pages a file as an extracted member (or the command line's file) with the caller's
// answers; returns the result and leaves what the caller saw in `seen`.
int Page(ViewerBench& bench, const std::string& bytes, const std::vector<std::string>& answers,
         std::string& seen, bool direct = false) {
  // A test that has already set up its line keeps it, along with what it queued there.
  if (!bench.port) bench.UseLine();
  bench.dir.Write("MEMBER.TXT", bytes);
  ArchiveContext context;
  context.archivePath = bench.dir / "MEMBER.TXT";
  context.directView = direct ? 1 : 0;
  bench.viewer.startMillis = bench.clock.MonotonicMillis();
  bench.Answers(answers);
  int result = PageFile(bench.viewer, context, "MEMBER.TXT");
  seen = bench.Received();
  return result;
}

// Stops before the percentage, so it matches a List prompt at any place in the file.
const char* const kListPrompt = "[List - ";

TEST(Pager, PagesOfPageLengthLessOneWithTheShareShown) {
  ViewerBench bench;
  std::string seen;
  EXPECT_EQ(Page(bench, Lines(1, 50), {"", "M"}, seen), ViewerRunning);
  // 22 lines, the prompt at 176 of 450 bytes (lines are counted without their CR).
  const std::size_t first = seen.find("[List - 39% done]");
  ASSERT_NE(first, std::string::npos) << seen;
  EXPECT_NE(seen.find("Line 22\n\r[List"), std::string::npos);
  EXPECT_LT(seen.find("Line 22"), first);
  EXPECT_GT(seen.find("Line 23"), first);
  // 44 lines of 8 characters are 352 of 450 bytes, which is 78%.
  EXPECT_NE(seen.find("Line 44\n\r[List - 78% done]"), std::string::npos);
  // Six lines are left for the last page. The file ends before the page is full, so no third
  // prompt appears and two answers are enough.
  EXPECT_NE(seen.find("Line 50\n\r\n\rDone viewing MEMBER.TXT.\n\r\n\r"), std::string::npos);
  EXPECT_FALSE(bench.dir.Exists("MEMBER.TXT"));  // a member goes once viewed
}

TEST(Pager, ControlBytesShowInHexAndToggleToChunksAndBack) {
  ViewerBench bench;
  std::string bytes(4000, 'a');
  // This one byte within the first 5000 makes the file binary, so the view opens in hex.
  bytes[5] = 7;
  // Byte 530. The first page of hex takes 22 * 24 = 528 bytes, so this is the third byte of the
  // first chunk after the switch.
  bytes[22 * 24 + 2] = 1;
  std::string seen;
  EXPECT_EQ(Page(bench, bytes, {"T", "T", "Q"}, seen), ViewerQuit);
  const std::string hexA = "61616161 61616161 61616161 61616161 61616161 61616161 aaaaaaaaaaaaaaaaaaaaaaaa\n\r";
  // The digits show the byte 7 as it is, while the character column puts a dot in its place.
  EXPECT_NE(seen.find("\n\r61616161 610761"), std::string::npos);
  EXPECT_NE(seen.find("aaaaa.aaaaaaaaaaaaaaaaaa\n\r"), std::string::npos);
  // T: 80-byte chunks from byte 528 on, control bytes as blanks, no line ends of their own.
  std::string chunk = "aa aaaaa" + std::string(72, 'a');
  const std::size_t chunkAt = seen.find(chunk);
  ASSERT_NE(chunkAt, std::string::npos) << seen;
  // T again: hex from where a page of chunks stopped (528 + 22 * 80).
  EXPECT_NE(seen.find(hexA, chunkAt), std::string::npos);
  EXPECT_FALSE(bench.dir.Exists("MEMBER.TXT"));
}

TEST(Pager, ControlBytesPastTheBinaryTestShowAsBlanksInText) {
  ViewerBench bench;
  std::string seen;
  const std::string late = "title \x1b]0;mine\x07 query \x1b[6n \x18\x01 tab\tend\r\n";
  // The run of 5000 letters fills the binary test, so the file counts as text. In pieces of 80 it
  // takes 63 lines, which puts the late line on the third page, after two prompts.
  Page(bench, std::string(5000, 'a') + "\r\n" + late, {"", "", ""}, seen);
  // Each control byte becomes one blank, so the rest of an escape sequence stays as plain text.
  // The tab is not in the blanked set; it reaches the caller as blanks.
  EXPECT_NE(seen.find("title  ]0;mine  query  [6n    tab        end"), std::string::npos) << seen;
  EXPECT_EQ(seen.find('\x1b'), std::string::npos);
  EXPECT_EQ(seen.find('\x07'), std::string::npos);
}

TEST(Pager, TextTurnsToHexAtTheSamePlace) {
  ViewerBench bench;
  std::string seen;
  Page(bench, Lines(1, 30), {"T", "N"}, seen);
  // After 22 lines (176 text characters, CR LF read as one) hex begins at "Line 23".
  EXPECT_NE(seen.find("4c696e65 2032330a"), std::string::npos) << seen;
}

TEST(Pager, LimitsOnBlankLinesAndLines) {
  ViewerBench bench;
  std::string seen;
  bench.viewer.settings.maxBlanks = 1;
  Page(bench, "a\r\n\r\n\r\n\r\nb\r\n", {}, seen);
  // Of three blank lines in a row the first is shown and the other two are dropped.
  EXPECT_NE(seen.find("\n\ra\n\r\n\rb\n\r"), std::string::npos) << seen;

  ViewerBench limited;
  limited.viewer.settings.maxLine = 10;
  // Ten lines are fewer than a page, so the limit ends the view before any prompt and no answers
  // are needed. Reaching it is a normal end, not a quit.
  EXPECT_EQ(Page(limited, Lines(1, 50), {}, seen), ViewerRunning);
  EXPECT_NE(seen.find("Line 10\n\r\n\rYou've seen enough.\n\r\n\r"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Line 11"), std::string::npos);
}

TEST(Pager, SearchFindsRewindsAndAsksForAText) {
  ViewerBench bench;
  std::string text = Lines(1, 60);
  // The capital T against the lower-case search text checks that case is ignored.
  text.replace(text.find("Line 40"), 7, "Line 40 Treasure");
  std::string seen;
  Page(bench, text, {"S", "", "S", "treasure", "S", "nowhere", "N"}, seen);
  // No earlier text: the prompt comes back.
  EXPECT_NE(seen.find("Enter string to search for: \n\r\n\r[List"), std::string::npos) << seen;
  // Found on a later page: the page goes on from the matching line.
  EXPECT_NE(seen.find("Searching for 'treasure'  \b/\b   Found!!\n\r\n\rLine 40 Treasure\n\rLine 41"),
            std::string::npos);
  // Not found: back to where the search began.
  EXPECT_NE(seen.find("Enter string to search for [treasure]: nowhere"), std::string::npos);
  const std::size_t failed = seen.find("'nowhere' not found.  Rewinding to start of search.\n\r\n\r");
  ASSERT_NE(failed, std::string::npos);
  EXPECT_NE(seen.find(kListPrompt, failed), std::string::npos);
}

TEST(Pager, KeyDuringASearchAsksWhetherToGoOn) {
  ViewerBench bench;
  // The input is queued with times instead of through Page, because a key has to arrive along with
  // the search text and the answers after it must come later.
  FakePort& line = bench.UseLine();
  bench.dir.Write("MEMBER.TXT", Lines(1, 200));
  ArchiveContext context;
  context.archivePath = bench.dir / "MEMBER.TXT";
  // The key after the search text waits while the search runs.
  const int64_t now = bench.clock.MonotonicMillis();
  line.QueueInputAt(now + 1000, "S\r");
  // The x is left over once the Enter has closed the search text. The first piece searched finds
  // it waiting and brings up the question.
  line.QueueInputAt(now + 2000, "zzz\rx");
  line.QueueInputAt(now + 3000, "N\r");
  line.QueueInputAt(now + 4000, "Q\r");
  EXPECT_EQ(PageFile(bench.viewer, context, "MEMBER.TXT"), ViewerQuit);
  std::string seen = bench.Received();
  // The answer reads N and not xN, so the interrupting key was taken before the answer was read.
  const std::size_t asked = seen.find("Key pressed.  [C]ontinue search, or (N)o more? N\n\r\n\r");
  ASSERT_NE(asked, std::string::npos) << seen;
  // The search was given up long before the end of the file, so it must not report a failure.
  EXPECT_EQ(seen.find("not found"), std::string::npos);
  EXPECT_NE(seen.find("[List - ", asked), std::string::npos);
}

TEST(Pager, BackingUpGoesToTheIndexAndToTheStartOnTheFirstPages) {
  ViewerBench bench;
  std::string seen;
  Page(bench, Lines(1, 80), {"B", "", "", "B", "N"}, seen);
  std::size_t back = seen.find("  ** Backing up **\n\rLine 01\n\r");
  ASSERT_NE(back, std::string::npos) << seen;
  // Third page shown (lines 45-66), then B: page 3 - 2 = 1, the entry after line 25.
  EXPECT_NE(seen.find("  ** Backing up **\n\rLine 26\n\r", back + 1), std::string::npos);
}

TEST(Pager, DirectViewWaitsForEnterAndKeepsTheFile) {
  ViewerBench bench;
  std::string seen;
  // The x is ignored at the closing message and the Enter ends the wait. The last line has no line
  // end, yet it must be shown.
  EXPECT_EQ(Page(bench, "only line\r\nand a last one without its end", {"x", ""}, seen, true), ViewerRunning);
  EXPECT_NE(seen.find("only line\n\rand a last one without its end\n\rDone viewing MEMBER.TXT.\n\r\n\r"
                      "Press enter to continue.\n\r"),
            std::string::npos)
      << seen;
  EXPECT_TRUE(bench.dir.Exists("MEMBER.TXT"));
  EXPECT_EQ(bench.port->Pending(), 0u);  // the Enter was taken

  // A file that cannot be opened.
  ViewerBench missing;
  missing.UseLine();
  ArchiveContext context;
  context.archivePath = missing.dir / "GONE.TXT";
  // directView is 0 here, so the view returns without waiting for Enter and needs no answers.
  EXPECT_EQ(PageFile(missing.viewer, context, "GONE.TXT"), ViewerRunning);
  EXPECT_EQ(missing.Received(), "\n\rCould not extract GONE.TXT.\n\r\n\r");
}

TEST(Pager, HexLineBinaryTestAndChunks) {
  ViewerBench bench;
  std::string bytes;
  // The values run from 0 to 253 in steps of 11. The first three, 0, 11 and 22, are shown as dots;
  // 33 is the first printed as itself.
  for (int i = 0; i < 24; ++i) bytes += static_cast<char>(i * 11);
  bytes += "xyz";
  bench.dir.Write("B.BIN", bytes);
  DosTextFile file;
  ASSERT_TRUE(file.Open(bench.dir / "B.BIN", false));
  std::string line = FormatHexLine(file);
  EXPECT_EQ(line.size(), 79u);  // 78 characters and the line end
  EXPECT_EQ(line,
            "000b1621 2c37424d 58636e79 848f9aa5 b0bbc6d1 dce7f2fd ...!,7BMXcny\x84\x8f\x9a\xa5\xb0\xbb\xc6\xd1\xdc\xe7\xf2\xfd\n");
  // Three bytes give 6 digits; blanks stand in for the other 42 digits and the 5 gaps, so the
  // characters start in the same column as on a full line.
  EXPECT_EQ(FormatHexLine(file), "78797a" + std::string(48 - 6 + 5, ' ') + " xyz\n");
  EXPECT_EQ(FormatHexLine(file), "");

  // Cases at the edges of the test: Ctrl-Z, NUL and 255 count as text, and a control byte at
  // offset 5000 is just past what is read. The NUL string needs its length given, or it would end
  // at the NUL.
  const std::pair<std::string, int> kinds[] = {
      {"plain text\r\n\t\f\b\x1a", 0}, {"bell \x07", 1}, {"esc \x1b[0m", 1}, {"\x10", 1},
      {std::string(5000, 'a') + "\x01", 0}, {std::string("nul \0 ok", 8), 0}, {"\xff\xfe", 0},
  };
  for (const auto& [content, kind] : kinds) {
    bench.dir.Write("K", content);
    EXPECT_EQ(IsBinaryFile(bench.dir / "K"), kind) << content;
  }
  EXPECT_EQ(IsBinaryFile(bench.dir / "NONE"), -1);

  std::string chunk = std::string("a\x01\x1e\x1f\xff") + std::string(90, 'b');
  MakeChunkPrintable(chunk);
  // 30 and 255 become blanks but 31 stays. Of 95 characters 80 are kept, the first five and 75 of
  // the letters.
  EXPECT_EQ(chunk, "a  \x1f " + std::string(75, 'b'));
  EXPECT_EQ(MatchSearchText("Hidden TREASURE", "treaSure"), 0);
  EXPECT_EQ(MatchSearchText("nothing", "treasure"), 1);
}

TEST(Pager, IndexEntriesAndSeeks) {
  ViewerBench bench;
  bench.dir.Write("L.TXT", Lines(1, 60));
  std::optional<PageIndex> index = BuildPageIndex(bench.dir / "L.TXT", 0, 23);
  ASSERT_TRUE(index);
  ASSERT_EQ(index->size(), 3u);
  EXPECT_EQ((*index)[0], 0);
  // Nine bytes a line although the index is built in text mode, because positions count the CR in
  // the file.
  EXPECT_EQ((*index)[1], 25 * 9);  // after line 25
  EXPECT_EQ((*index)[2], 49 * 9);  // after line 49
  DosTextFile file;
  ASSERT_TRUE(file.Open(bench.dir / "L.TXT", true));
  EXPECT_EQ(SeekPage(1, file, *index), 225);
  EXPECT_EQ(SeekPage(9, file, *index), 441);  // past the index: its last entry
  std::string line;
  file.Gets(line, 81);
  EXPECT_EQ(line, "Line 50\n");
  EXPECT_FALSE(BuildPageIndex(bench.dir / "NONE", 0, 23));
}

}  // namespace
}  // namespace morv
