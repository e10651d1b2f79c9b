/*
 * Checks the wildcard matcher, the name splitter and the halving search on plain strings, then the
 * locate and wildcard searches against real files in a scratch directory. The halving search tests
 * read their records from IndexFixture, which holds sorted names in memory and can build a tab
 * record to match. The LocateTest cases share a node whose C: names resolve into the scratch
 * directory. Each of them writes its index through Index(), which also reloads it, before it
 * searches.
 */
#include "files/file_index.h"

#include <gtest/gtest.h>

#include <map>

#include "core/node.h"
#include "platform/dos_names.h"
#include "platform/dos_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/macro_files.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The rows bracket the one-character allowance: "ABC" passes against "AB", one short, but fails
// against "A", two short. In "A*B*C" the middle "B" is not looked for at all, so "AXYC" passes on
// its first and last letters alone.
TEST(MatchWildcardPart, StatedQuirks) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"A*B*C", "AXYC", true},   // only before the first and after the last "*" count
      {"A*B*C", "AXYD", false},
      {"ABC", "AB", true},       // one pattern character more still matches
      {"ABC", "ABCD", false},
      {"AB", "ABC", false},      // the pattern ends before the name without "*"
      {"ABC", "A", false},
      {"*", "ANYTHING", true},
      {"*", "", true},
      {"?BC", "XBC", true},
      {"AB?", "ABX", true},
      {"AB?", "AB", true},
      {"A?C", "ABD", false},
      {"*.ZIP", "*.ZIP", true},
      {"*C", "ABC", true},
      {"*C", "ABD", false},
      {"", "", true},
      {"", "ZIP", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MatchWildcardPart(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;
}

TEST(MatchWildcardName, PartsAndPaths) {
  EXPECT_TRUE(MatchWildcardName("*.ZIP", "GAME.ZIP"));
  EXPECT_FALSE(MatchWildcardName("*.ZIP", "GAME.ARC"));
  EXPECT_TRUE(MatchWildcardName("g*.z*", "GAME.ZIP")) << "case does not matter";
  // The missing extension is compared as an empty pattern with "ZIP", which fails just as the {"",
  // "ZIP"} row above does.
  EXPECT_FALSE(MatchWildcardName("ABC", "ABC.ZIP")) << "no extension in the pattern";
  EXPECT_TRUE(MatchWildcardName("C:\\FILES\\*.ZIP", "C:\\FILES\\GAME.ZIP"));
  EXPECT_FALSE(MatchWildcardName("C:\\FILES\\*.ZIP", "C:\\OTHER\\GAME.ZIP"));
  EXPECT_TRUE(MatchWildcardName("*.ZIP", "C:\\OTHER\\GAME.ZIP")) << "no path: any path";
}

TEST(SplitFileSpec, PathNameExtension) {
  struct Row {
    const char* spec;
    bool raw;
    const char* path;
    const char* name;
    const char* ext;
  } rows[] = {
      {"c:\\files\\game.zip", false, "C:\\FILES", "GAME", "ZIP"},
      {"c:\\files\\game.zip", true, "C:\\FILES\\", "GAME", ".ZIP"},
      {"C:\\GAME.ZIP", false, "C:\\", "GAME", "ZIP"},
      {"C:GAME.ZIP", false, "C:", "GAME", "ZIP"},
      {"GAME", false, "", "GAME", ""},
      {"A.B.C", true, "", "A", ".B.C"},
  };
  for (const Row& r : rows) {
    const FileSpec s = SplitFileSpec(r.spec, r.raw);
    EXPECT_EQ(s.path, r.path) << r.spec;
    EXPECT_EQ(s.name, r.name) << r.spec;
    EXPECT_EQ(s.extension, r.ext) << r.spec;
  }
  EXPECT_EQ(TabFileName("C:\\FIDX.DEF"), "C:\\FIDXT.DEF");
}

// A sorted index of names and the tab record listpegs would make for it.
struct IndexFixture {
  std::vector<std::string> names;
  std::string tab;
  explicit IndexFixture(std::vector<std::string> sorted) : names(std::move(sorted)) {
    tab.assign(TabRecordBytes, '\0');
    const std::string alphabet = TabAlphabet;
    // Starts one past the last record, so characters after the last one in use point beyond the
    // index. With A1, A2 and Z1 the backward pass gives "_" 4, B to Z 3, and A and everything
    // before it 1.
    int32_t next = static_cast<int32_t>(names.size()) + 1;
    // Gaps take the next character's entry, from the end backwards.
    for (int k = TabEntries; k >= 1; --k) {
      // The names are sorted, so the first hit is the lowest record for this character; without a
      // hit, next keeps the entry of the character after it.
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i][0] == alphabet[static_cast<std::size_t>(k - 1)]) {
          next = static_cast<int32_t>(i) + 1;
          break;
        }
      // Entries are four bytes, low byte first: 300 is stored as 2C 01 00 00.
      for (int b = 0; b < 4; ++b)
        tab[static_cast<std::size_t>(4 * (k - 1) + b)] = static_cast<char>((next >> (8 * b)) & 0xFF);
    }
  }
  // Records are numbered from 1, so record 1 is names[0]. The name is padded to 12 characters,
  // then 4 of location and CR LF make the 18-byte layout.
  std::string Record(int32_t n) const {
    std::string r = names[static_cast<std::size_t>(n - 1)];
    r.resize(12, ' ');
    return r + "   1\r\n";
  }
};

TEST(LookupFileIndex, AgreesWithALinearSearch) {
  std::vector<std::string> names;
  for (const char* stem : {"!BANG", "#HASH", "0ZERO", "9NINE", "A1", "A2", "A3", "AZ", "B1", "BB",
                           "M1", "M2", "M3", "M4", "Z1", "ZZ", "_A", "_B", "_C"})
    names.push_back(std::string(stem) + ".ZIP");
  // Halving needs byte order. TabAlphabet also ascends in byte order, so the tab entries never
  // fall as the characters advance.
  std::sort(names.begin(), names.end());
  IndexFixture index(names);
  for (const bool withTab : {false, true}) {
    const std::string tab = withTab ? index.tab : std::string();
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string text;
      int reads = 0;
      const int32_t at = LookupFileIndex(names[i], static_cast<int32_t>(names.size()), tab,
                                         [&](int32_t n) { return index.Record(n); }, text, &reads);
      EXPECT_EQ(at, static_cast<int32_t>(i) + 1) << names[i] << (withTab ? " tab" : "");
      // Halving 19 records takes at most five reads; the limit leaves room for one more.
      EXPECT_LE(reads, 6);
    }
    // The misses cover different ways to fall between records: before the first ("!A"), inside a
    // character's run ("A0", "AZZ"), on a character no name begins with ("C"), past the last
    // ("_D"), and on a character outside the tab alphabet ("~X").
    for (const char* missing : {"A0.ZIP", "AZZ.ZIP", "C.ZIP", "ZZZ.ZIP", "_D.ZIP", "~X.ZIP", "!A.ZIP"}) {
      std::string text;
      EXPECT_EQ(LookupFileIndex(missing, static_cast<int32_t>(names.size()), tab,
                                [&](int32_t n) { return index.Record(n); }, text),
                0)
          << missing;
    }
  }
  std::string text;
  EXPECT_EQ(LookupFileIndex("A1.ZIP", 0, "", [&](int32_t n) { return index.Record(n); }, text), 0);
}

// The tab maker points the characters after the last one that occurs back at that one's
// first record: its other names must still be found (a fuzzing finding).
TEST(LookupFileIndex, TheLastCharacterWithTheTabMakersFill) {
  IndexFixture index({"A1.ZIP", "A2.ZIP", "Z1.ZIP", "Z2.ZIP", "Z3.ZIP"});
  std::string tab;
  const std::string alphabet = TabAlphabet;
  for (char c : alphabet) {
    // Characters up to "A" get record 1 and the later ones record 3. IndexFixture would give "_" 6
    // here; with 3 it equals the entry of "Z", so the range for "Z" cannot simply end before the
    // next character's entry, or Z2 and Z3 would be lost.
    const int32_t entry = c <= 'A' ? 1 : 3;
    for (int b = 0; b < 4; ++b) tab += static_cast<char>((entry >> (8 * b)) & 0xFF);
  }
  for (int32_t n = 1; n <= 5; ++n) {
    std::string text;
    EXPECT_EQ(LookupFileIndex(index.names[static_cast<std::size_t>(n - 1)], 5, tab,
                              [&](int32_t r) { return index.Record(r); }, text),
              n);
  }
}

TEST(LookupFileIndex, ATabFileForAnotherIndexStaysInBounds) {
  IndexFixture index({"A.ZIP", "B.ZIP"});
  std::string tab(TabRecordBytes, '\x7f');  // every entry far past the index
  std::string text;
  EXPECT_EQ(LookupFileIndex("B.ZIP", 2, tab, [&](int32_t n) { return index.Record(n); }, text), 0);
  // Every entry the lowest number (a damaged file): no number before it is computed, and the
  // whole index is searched.
  std::string lowest;
  // The explicit length keeps the leading zero bytes, which would otherwise end the literal at
  // once. Low byte first, the four bytes are -2147483648, from which subtracting 1 would overflow.
  for (int k = 0; k < TabEntries; ++k) lowest += std::string("\0\0\0\x80", 4);
  EXPECT_EQ(LookupFileIndex("B.ZIP", 2, lowest, [&](int32_t n) { return index.Record(n); }, text), 2);
}

TEST(LastDownloadYearCode, YearsFrom1948) {
  EXPECT_EQ(LastDownloadYearCode(1948), 0);
  EXPECT_EQ(LastDownloadYearCode(1999), 51);
  EXPECT_EQ(LastDownloadYearCode(2026), 78);
}

class LocateTest : public ::testing::Test {
 protected:
  // The name mapping must exist before SetNames is handed its pointer. No file is put under C:\UP,
  // so a test that lists it last can tell from the returned name that the paths ran out.
  void SetUp() override {
    Node& n = f.node;
    n.platform.names = std::make_unique<DosNames>(dir.path());
    n.files->SetNames(n.platform.names.get());
    n.config.FileIndexName = "C:\\FIDX.DEF";
    n.config.FileLocationListName = "C:\\LIDX.DEF";
    dir.Write("ONE/A.ZIP", "a");
    dir.Write("TWO/B.ZIP", "b");
    dir.Write("DEEP/C.ZIP", "c");
    std::string loc = "C:\\DEEP\\";
    loc.resize(64, ' ');
    dir.Write("LIDX.DEF", loc + "\r\n");
  }
  // Writes an index with C.ZIP as its one record; location must be exactly four characters to keep
  // the layout. Loading comes last because the index becomes active only when both it and the
  // location list exist.
  void Index(int recordLength, const std::string& location) {
    std::string r = "C.ZIP";
    r.resize(12, ' ');
    r += location;
    if (recordLength == IndexLongRecord) r += "\x20\x20\x20";
    dir.Write("FIDX.DEF", r + "\r\n");
    LoadFileIndex(f.node);
  }
  TerminalFixture f;
  ScratchDir dir;
};

TEST_F(LocateTest, PathsInOrderThenTheIndex) {
  Index(IndexLongRecord, "   1");
  ASSERT_TRUE(f.node.cycle.library.FileIndexActive);
  const std::vector<std::string> paths = {"C:\\ONE\\", "C:\\TWO\\", "C:\\UP\\"};
  std::string name = "B.ZIP";
  LocateDownloadFile(f.node, name, paths, 3, false, "D");
  EXPECT_NE(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(name, "C:\\TWO\\B.ZIP");
  // The call before left a full path in name, so the bare name has to be set again before each
  // search.
  name = "C.ZIP";
  LocateDownloadFile(f.node, name, paths, 3, false, "D");
  EXPECT_NE(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(name, "C:\\DEEP\\C.ZIP");
  const std::string stored = dir.Read("FIDX.DEF");
  // Offset 16 follows the 12-byte name and the 4-byte location, so it is the first of the three
  // last-download bytes, which Index() filled with blanks.
  EXPECT_EQ(stored[16], static_cast<char>(LastDownloadYearCode(f.node.platform.clock->Now().year)))
      << "the 21-byte layout gets today's date";
  name = "D.ZIP";
  LocateDownloadFile(f.node, name, paths, 3, false, "D");
  EXPECT_EQ(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(name, "C:\\UP\\D.ZIP") << "the last download path is tried last";
}

TEST_F(LocateTest, LocationsOutOfRangeAndShortRecords) {
  const std::vector<std::string> paths = {"C:\\ONE\\", "C:\\UP\\"};
  // "9E99" has no whole-number value (its conversion was undefined; a fuzzing finding).
  for (const char* location : {"   0", "   2", "9E99"}) {
    // The list holds one record, so 0 lies below it and 2 beyond it. Both must end as a plain
    // miss, with the name left on the last download path.
    Index(IndexLongRecord, location);
    std::string name = "C.ZIP";
    LocateDownloadFile(f.node, name, paths, 2, false, "D");
    EXPECT_EQ(f.node.cycle.CheckResult, 0) << location;
    EXPECT_EQ(name, "C:\\UP\\C.ZIP");
  }
  // This layout has CR LF at offset 16, where the long one keeps its date, so a date written here
  // would destroy the record end.
  Index(IndexShortRecord, "   1");
  const std::string before = dir.Read("FIDX.DEF");
  std::string name = "C.ZIP";
  LocateDownloadFile(f.node, name, paths, 2, false, "D");
  EXPECT_NE(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(dir.Read("FIDX.DEF"), before) << "nothing written to an 18-byte index";
}

TEST_F(LocateTest, AMacroLocationFindsThePathForTheWantedName) {
  UseMacros(f.node);
  WriteMacro(dir, "FINDER", {"0", "{ON 1", "{==C.ZIP", "{LO C:\\DEEP\\", "{END ON", "{M@"});
  std::string loc = "M!FINDER";
  loc.resize(64, ' ');
  dir.Write("LIDX.DEF", loc + "\r\n");
  Index(IndexLongRecord, "   1");
  const std::vector<std::string> paths = {"C:\\ONE\\", "C:\\UP\\"};
  std::string name = "C.ZIP";
  LocateDownloadFile(f.node, name, paths, 2, false, "C.ZIP");  // the request, for the macro
  EXPECT_NE(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(name, "C:\\DEEP\\C.ZIP");
  // The macro runs inside the search and must have finished by the time the search returns, or it
  // would still be active for the caller.
  EXPECT_FALSE(f.node.cycle.terminal.MacroRunning);
}

TEST_F(LocateTest, WildcardSearchOverPathsAndIndex) {
  Index(IndexShortRecord, "   1");
  Node& n = f.node;
  n.cycle.core.NodeWorkPath = "C:\\";
  n.config.WildcardSearchFileName = "C:\\WILDCARD.DEF";
  n.cycle.caller.CallerSecurity = 10;
  dir.Write("WILDCARD.DEF", "150,9999\r\n5,C:\\ONE\\\r\n50,C:\\TWO\\\r\n");
  std::string pattern = "*.ZIP";
  EXPECT_TRUE(SearchWildcardMatches(n, pattern, ""));
  EXPECT_EQ(pattern, "");
  // Each match takes 13 bytes, the name padded to 12 and a CR; one more CR and CR LF close the
  // list.
  EXPECT_EQ(dir.Read("WILD1.DEF"), "A.ZIP       \rC.ZIP       \r\r\n")
      << "TWO is above the caller; C from the index";
  EXPECT_NE(f.port->TakeOutput().find(" 2 Matches Found"), std::string::npos);

  pattern = "*.ZIP";
  EXPECT_TRUE(SearchWildcardMatches(n, pattern, "A.ZIP\r"));
  EXPECT_EQ(dir.Read("WILD1.DEF"), "C.ZIP       \r\r\n") << "what is picked is not listed again";

  pattern = "..\\*.ZIP";
  EXPECT_FALSE(SearchWildcardMatches(n, pattern, "")) << "a request with a directory finds nothing";

  pattern = "*.ZIP";
  // This is 1301 characters, one more than 100 matches of 13 characters take up.
  EXPECT_FALSE(SearchWildcardMatches(n, pattern, std::string(13 * 100 + 1, 'X')));
  EXPECT_NE(f.port->TakeOutput().find("Too Many Files Already Marked!"), std::string::npos);

  // A.ZIP and A2.ZIP now both match in ONE, and with 1 as the first line the search reports too
  // many and returns false.
  dir.Write("WILDCARD.DEF", "1\r\n5,C:\\ONE\\\r\n");
  dir.Write("ONE/A2.ZIP", "a");
  pattern = "*.ZIP";
  EXPECT_FALSE(SearchWildcardMatches(n, pattern, ""));
  EXPECT_NE(f.port->TakeOutput().find("Too Many Matching Files!"), std::string::npos);
}

}  // namespace
}  // namespace morv
