/*
 * Checks the DOS matching rules from a table, then runs directory searches over real files in a
 * scratch directory, and last tests the lower limit of the date conversion. The search test writes
 * its files first, sets a known change time on one of them, and then reuses a single search
 * object, so every First also has to discard the previous results. Expected values come from the
 * file contents and local time, not from a stored listing.
 */
#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/numbers.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(MatchDosWildcard, EightThreeRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},  // no dot at all
      {"*", "README", true},
      {"*", "README.TXT", false},  // "*" alone has an empty extension
      {"*.TXT", "readme.txt", true},  // case does not matter
      {"*.TXT", "README.TX", false},
      {"A?.TXT", "A.TXT", true},  // "?" matches nothing at the end of a part
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"A?C.TXT", "AC.TXT", false},  // but not in the middle
      {"*.T?", "X.T", true},
      {"*.T?", "X.TXT", false},
      {"????????.???", "ANYNAME.EXT", true},
      {"A*B.ZIP", "AXYZ.ZIP", true},  // what follows "*" in a part is ignored
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},  // patterns are cut to 8.3
      {"GAME.ZIP", "GAME.ZIP", true},
      {"GAME.ZIP", "GAME.ZIPX", false},
      {"*.*", "LONGFILENAME.TXT", false},  // not an 8.3 name
      {"*.*", "TWO.DOTS.TXT", false},
      {"*.*", ".HIDDEN", false},
      {"*.*", "A B.TXT", false},
  };
  for (const Case& c : cases) {
    // The pattern and name are printed on failure, since the table rows share this one line.
    EXPECT_EQ(MatchDosWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(DirectorySearch, FindsDosNamesWithSizeDateAndTime) {
  // The host file system must be case-sensitive here, or Alpha.ZIP and ALPHA.ZIP would be one
  // file. Their different lengths, 1 and 2 bytes, show which of them the search kept.
  ScratchDir dir;
  dir.Write("files/zeta.zip", "12345");
  dir.Write("files/Alpha.ZIP", "1");
  dir.Write("files/ALPHA.ZIP", "12");  // DOS sees one ALPHA.ZIP: the exact upper-case one
  dir.Write("files/readme.txt", "r");
  dir.Write("files/a very long name.zip", "x");
  dir.Write("files/.hidden.zip", "x");
  dir.MakeDir("files/SUB.ZIP");

  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;  // March
  when.tm_mday = 9;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  // Lets mktime work out daylight saving itself, so the conversion back to local time gives 13:45
  // in the zone the test runs in.
  when.tm_isdst = -1;
  dir.SetTime("files/zeta.zip", std::mktime(&when));

  DosNames names(dir.path());
  DirectorySearch search;
  std::vector<std::string> found;
  for (int r = search.First(names, "C:\\FILES\\*.ZIP"); r == 0; r = search.Next()) {
    found.push_back(search.Current().name);
    if (search.Current().name == "ZETA.ZIP") {
      EXPECT_EQ(search.Current().size, 5u);
      const DosDate date = DecodeDosDate(search.Current().date);
      EXPECT_EQ(date.year, 2024);
      EXPECT_EQ(date.month, 3);
      EXPECT_EQ(date.day, 9);
      // The 31 seconds are halved and rounded down to 15.
      EXPECT_EQ(search.Current().time, (13 << 11) | (45 << 5) | 15);
      EXPECT_EQ(search.Current().attributes, AttrArchive);
    }
    if (search.Current().name == "ALPHA.ZIP") {
      EXPECT_EQ(search.Current().size, 2u);
    }
  }
  // The long name and the dot-file do not appear, and SUB.ZIP is left out because directories were
  // not asked for.
  EXPECT_EQ(found, (std::vector<std::string>{"ALPHA.ZIP", "ZETA.ZIP"}));
  EXPECT_EQ(search.Next(), 18) << "no more files stays no more files";

  ASSERT_EQ(search.First(names, "C:\\FILES\\*.ZIP", AttrDirectory), 0);
  found.clear();
  // First has already placed the search on an entry, so that one is taken before Next is called.
  do found.push_back(search.Current().name);
  while (search.Next() == 0);
  EXPECT_EQ(found, (std::vector<std::string>{"ALPHA.ZIP", "SUB.ZIP", "ZETA.ZIP"}));

  // An existing directory without a match gives 2; a directory that cannot be found gives 3.
  EXPECT_EQ(search.First(names, "C:\\FILES\\*.ARC"), 2);
  EXPECT_EQ(search.First(names, "C:\\NOSUCH\\*.*"), 3);
  EXPECT_EQ(search.First(names, "C:\\FILES\\A VERY LONG NAME.ZIP"), 0) << "a plain name";
  EXPECT_EQ(search.First(names, "files\\README.TXT"), 0);
  // The host path keeps the lower case of the file on disk, although the DOS name is upper case.
  EXPECT_EQ(search.Current().hostPath, dir / "files/readme.txt");
}

TEST(DosDateOf, ClampsBefore1980) {
  // The epoch falls in 1969 or 1970 in local time, before 1980 in any time zone.
  EXPECT_EQ(DosDateOf(0), EncodeDosDate({1980, 1, 1}));
  EXPECT_EQ(DosTimeOf(0), 0);
}

}  // namespace
}  // namespace morv
