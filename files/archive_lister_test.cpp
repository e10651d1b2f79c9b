/*
 * Checks the listing text and result code for archives built in memory, then for files reached
 * through DOS names, then for archives made by installed archivers and compared with what other
 * tools report. The in-memory tests call ListArchive directly and take the format from the name
 * they pass in. The file tests call ListArchiveContents over a scratch directory and capture the
 * local screen in a string. The peer tests parse another tool's listing line by line, look each
 * member up in ours, and are skipped where the tools are not installed.
 */
#include "files/archive_lister.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include "platform/dos_names.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

namespace ab = archive_bytes;
using ::testing::HasSubstr;
using ::testing::Not;

struct Listed {
  // Not one of the result codes, so a Listed that was never filled cannot pass for a complete
  // listing.
  int result = -1;
  std::string text;
};

// The name part alone decides how the bytes are read, so the same bytes can be tried as any
// format. The writer keeps returning 0, so an error code from here comes from the archive and not
// from writing.
Listed ListBytes(const std::string& bytes, std::string_view namePart) {
  MemoryArchive archive(bytes);
  Listed out;
  out.result = ListArchive(archive, namePart, [&out](std::string_view text) {
    out.text += text;
    return 0;
  });
  return out;
}

// The lines after the two header lines.
std::vector<std::string> Body(const std::string& text) {
  // Splits at each "\r\n"; text after the last one is dropped. The first four lines are the
  // archive name, a blank line and the two header lines, so a listing of just those gives an empty
  // vector. A complete listing of two members gives four entries: two members, the separator and
  // the totals.
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines.size() > 4 ? std::vector<std::string>(lines.begin() + 4, lines.end())
                          : std::vector<std::string>{};
}

// With method and size left out, the member lists as stored, with the length of its data. A size
// given here need not match the data, which lets a test claim any compression factor. The CRC is
// fixed too, so expected lines end in BEEF whatever the data holds.
ab::Member M(std::string name, std::string data, int method = -1, int64_t size = -1) {
  ab::Member m;
  m.name = std::move(name);
  m.data = std::move(data);
  m.method = method;
  m.size = size;
  m.crc = 0xBEEF;
  return m;
}

// Pins the whole text, so a change in a heading, column width or line end shows up here first. The
// totals factor comes from the sums, not from the member factors: 150 of 200 bytes remain, hence
// 25%.
TEST(ArchiveLister, TwoArcMembersTheirEndMarkerAndTheTotals) {
  const Listed listed = ListBytes(
      ab::Arc({M("README.TXT", std::string(100, 'x')), M("SMALL.DOC", std::string(50, 'y'), 8, 100)}),
      "TWO.ARC");
  EXPECT_EQ(listed.result, 0);
  EXPECT_EQ(listed.text,
            "TWO.ARC\r\n\r\n"
            "Name          Length    Stowage    SF   Size now  Date       Time    CRC \r\n"
            "============  ========  ========  ====  ========  =========  ======  ====\r\n"
            "README.TXT         100     -----    0%       100  17 Dec 26  13:17   BEEF\r\n"
            "SMALL.DOC          100    Crunch   50%        50  17 Dec 26  13:17   BEEF\r\n"
            "------------  --------            ----  --------\r\n"
            "*Total    2        200             25%       150\r\n");
}

// One member line per case: what its stowage, factor, sizes, date and time columns show.
TEST(ArchiveLister, MemberLinesOfEveryFormat) {
  ab::Member zeroStamp = M("ZERO.TXT", "abc");
  zeroStamp.date = 0;
  zeroStamp.time = 0;
  ab::Member month13 = M("ODD.TXT", "abc");
  month13.date = static_cast<uint16_t>(46 << 9 | 13 << 5 | 9);
  ab::Member lh5 = M("PACKED.TXT", std::string(40, 'z'), -1, 80);
  lh5.lzhMethod = "-lh5-";
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    // Looked for as a substring of the first member line, so a case may give just the columns it
    // is about.
    const char* line;
  } cases[] = {
      {"ZIP stored", ab::Zip({M("A.TXT", std::string(10, 'a'))}), "X.ZIP",
       "A.TXT               10     -----    5%        10  17 Dec 26  13:17   BEEF"},
      {"ZIP deflated", ab::Zip({M("B.TXT", std::string(25, 'b'), 8, 100)}), "X.ZIP",
       "B.TXT              100   Deflate   75%        25  17 Dec 26  13:17   BEEF"},
      {"ZIP method 9", ab::Zip({M("C.TXT", "c", 9)}), "X.ZIP", "C.TXT                1   Unknown"},
      {"ZIP, sizes after the data", ab::Zip({M("D.TXT", std::string(300, 'd'), 8, 600)}, true),
       "X.ZIP", "D.TXT              600   Deflate   50%       300  17 Dec 26  13:17   BEEF"},
      {"LZH -lh5-", ab::Lzh({lh5}), "X.LZH",
       "PACKED.TXT          80  -lh5-      50%        40  17 Dec 26  13:17   BEEF"},
      {"LZH level 1", ab::Lzh({lh5}, 1), "X.LZH",
       "PACKED.TXT          80  -lh5-      50%        40  17 Dec 26  13:17   BEEF"},
      {"LZH level 2", ab::Lzh({lh5}, 2), "X.LZH",
       "PACKED.TXT          80  -lh5-      50%        40  17 Dec 26  13:17   BEEF"},
      {"PAK method 10", ab::Arc({M("E.TXT", "e", 10, 1)}), "X.PAK", "E.TXT                1     Crush"},
      {"PAK method 11", ab::Arc({M("F.TXT", "f", 11, 1)}), "X.PAK", "F.TXT                1   Distill"},
      {"ARC method 1: no uncompressed size", ab::Arc({M("G.TXT", "ggg", 1)}), "X.ARC",
       "G.TXT                3  *  -----   16%         3"},
      {"size 0", ab::Arc({M("EMPTY", "")}), "X.ARC", "EMPTY                0     -----  100%         0"},
      {"grown by half", ab::Arc({M("GREW", std::string(150, 'g'), 8, 100)}), "X.ARC",
       "GREW               100    Crunch  -50%       150"},
      {"factor above 100", ab::Arc({M("HUGE", std::string(100, 'h'), 8, 10)}), "X.ARC",
       "HUGE                10    Crunch   -0%       100"},
      {"83,886,080 and more", ab::Arc({M("BIG", "b", 8, 123456789)}), "X.ARC",
       "BIG           123456789    Crunch  100%         1"},
      {"zero date and time", ab::Arc({zeroStamp}), "X.ARC",
       "ZERO.TXT             3     -----   16%         3  00 ??? 80  00:00   BEEF"},
      {"month 13", ab::Arc({month13}), "X.ARC", "09 ??? 26"},
      {"name cut to 12", ab::Arc({M("ABCDEFGHIJKLMNO", "x")}), "X.ARC", "ABCDEFGHIJKL         1"},
  };
  for (const auto& c : cases) {
    const Listed listed = ListBytes(c.bytes, c.name);
    EXPECT_EQ(listed.result, 0) << c.what;
    const auto body = Body(listed.text);
    // Asserted rather than expected because body[0] is read next; an empty body would be indexed
    // out of range.
    ASSERT_GE(body.size(), 1u) << c.what << "\n" << listed.text;
    EXPECT_THAT(body[0], HasSubstr(c.line)) << c.what;
  }
}

TEST(ArchiveLister, LzhLevel0SkipsByItsHeaderSize) {
  // An extension area after the CRC: the header-size byte counts it.
  std::string one = ab::Lzh({M("ONE.TXT", "11111")});
  // Without this the listing would stop at the end byte and never reach the second archive
  // appended below.
  one.pop_back();  // the end byte
  // The header-size byte does not count itself or the byte after it. For a 7-character name it is
  // 22 + 7 = 29, and the three extra bytes make it 32.
  one[0] = static_cast<char>(one[0] + 3);
  // Offset 31 is just behind the CRC: 2 leading bytes, then 22 fixed bytes and the 7 of the name.
  // A reader that worked out the header's end from the name length alone would be 3 bytes short
  // and miss the second header.
  one.insert(2 + 22 + 7, "EXT");
  const Listed listed = ListBytes(one + ab::Lzh({M("TWO.TXT", "22")}), "X.LZH");
  EXPECT_EQ(listed.result, 0);
  const auto body = Body(listed.text);
  ASSERT_EQ(body.size(), 4u) << listed.text;
  EXPECT_THAT(body[0], HasSubstr("ONE.TXT              5"));
  EXPECT_THAT(body[1], HasSubstr("TWO.TXT              2"));
}

TEST(ArchiveLister, ErrorsEndTheListingWithTheirMessage) {
  // The false leaves out the end marker, so these bytes stop right after the last member's data
  // and a case can cut them or append to them.
  const std::string two = ab::Arc({M("ONE", "1"), M("TWO", "22")}, false);
  const std::string first = ab::Arc({M("ONE", "1")}, false);
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    int result;
    // Complete member lines expected before the error. Members read before the damage stay in the
    // listing; with "TWO" cut after 10 header bytes, "ONE" is still shown. In the ZIP name case,
    // 34 bytes are the 30-byte fixed header and 4 of the 12 name characters.
    std::size_t members;
  } cases[] = {
      {"ARC cut before the method byte", first + "\x1A", "X.ARC", 11, 1},
      {"ARC cut after the method byte", two.substr(0, first.size() + 10), "X.ARC", 11, 1},
      {"ARC without its end marker", two, "X.ARC", 11, 2},
      {"ARC method 12", ab::Arc({M("ONE", "1", 12)}), "X.ARC", 11, 0},
      {"not an ARC", "PK\x03\x04", "X.ARC", 11, 0},
      {"ZIP of its end record only", ab::Zip({}), "X.ZIP", 13, 0},
      {"ZIP cut inside a header", ab::Zip({M("A", "a")}).substr(0, 20), "X.ZIP", 11, 0},
      {"ZIP name cut short", ab::Zip({M("LONGNAME.TXT", "a")}).substr(0, 34), "X.ZIP", 11, 0},
      {"LZH without its dashes", std::string(30, 'q'), "X.LZH", 13, 0},
  };
  for (const auto& c : cases) {
    const Listed listed = ListBytes(c.bytes, c.name);
    EXPECT_EQ(listed.result, c.result) << c.what;
    const auto body = Body(listed.text);
    // The one extra line is the message, which stands where the separator and totals would have
    // been.
    ASSERT_EQ(body.size(), c.members + 1) << c.what << "\n" << listed.text;
    EXPECT_EQ(body.back(), ArchiveListerMessage(c.result)) << c.what;
    EXPECT_THAT(listed.text, Not(HasSubstr("*Total"))) << c.what;
  }
  // No member at all: the header alone, no totals.
  const Listed empty = ListBytes(ab::Arc({}), "X.ARC");
  // An ARC holding just its end marker is complete with code 0, while the ZIP above with just its
  // end record is a format error, 13.
  EXPECT_EQ(empty.result, 0);
  EXPECT_TRUE(Body(empty.text).empty()) << empty.text;
}

TEST(ArchiveLister, NamesFromTheArchiveCarryNoControlCharacters) {
  const Listed listed = ListBytes(
      ab::Zip({M("\x1B[2J\x1B]0;x\x07", "a"), M(std::string("A\x1B\x9B\x7F", 4), "b")}), "X.ZIP");
  EXPECT_EQ(listed.result, 0);
  for (char c : listed.text) {
    // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || c == '\r' || c == '\n') << int(byte);
    EXPECT_NE(byte, 0x7F);
  }
  // Each control byte becomes one "?", so the name keeps its length: 10 characters here, padded by
  // two spaces to the 12-character column.
  EXPECT_THAT(listed.text, HasSubstr("?[2J?]0;x?  "));
}

// 7 stands for the codes without a message of their own. The text for 3 is checked in
// AListFileThatCannotBeCreated.
TEST(ArchiveLister, MessagesOfTheResultCodes) {
  const struct {
    int code;
    const char* message;
  } cases[] = {{0, ""},
               {2, "Archive file not found"},
               {5, "Access denied"},
               {11, "Archive header error"},
               {12, "Invalid file type"},
               {13, "Archive format error"},
               {29, "Write error"},
               {30, "Read error"},
               {7, "Unknown error"}};
  for (const auto& c : cases) EXPECT_EQ(ArchiveListerMessage(c.code), c.message) << c.code;
}

class ArchiveListerFiles : public ::testing::Test {
 protected:
  int List(std::string_view listFile, std::string_view archive) {
    // Each call starts with an empty screen, so a test can list several times and compare just the
    // latest output.
    screen.clear();
    return ListArchiveContents(names, listFile, archive,
                               [this](std::string_view text) { screen += text; });
  }
  ScratchDir dir;
  // Built from dir.path(), so it has to be declared after dir. It makes "C:\\" in the tests mean
  // the scratch directory.
  DosNames names{dir.path()};
  std::string screen;
};

TEST_F(ArchiveListerFiles, ListsIntoTheListFileAndReplacesAnOldOne) {
  dir.Write("FILES/SAMPLE.ZIP", ab::Zip({M("A.TXT", "aaa")}));
  // Longer than the new listing, so if the file were overwritten without being cut, "#" characters
  // would remain at its end.
  dir.Write("AWRK1.DEF", std::string(5000, '#'));
  // The lower-case DOS name must find the upper-case file, and the listing must still print the
  // name in upper case.
  EXPECT_EQ(List("C:\\AWRK1.DEF", "c:\\files\\sample.zip"), 0);
  const std::string text = dir.Read("AWRK1.DEF");
  EXPECT_EQ(text.rfind("SAMPLE.ZIP\r\n\r\nName", 0), 0u) << text;
  EXPECT_THAT(text, HasSubstr("A.TXT                3"));
  EXPECT_THAT(text, Not(HasSubstr("#")));
  EXPECT_EQ(screen, "");
}

// These results come before any header is read, so the list file holds the message alone.
// LONGERTHAN12.ZIP does not exist and yet gives 12, not 2: its "." is the 13th character, so no
// format is found, and that is decided before the file is looked for.
TEST_F(ArchiveListerFiles, ResultsBeforeTheListing) {
  dir.Write("FILES/NOTES.TXT", "text");
  const struct {
    const char* archive;
    int result;
  } cases[] = {{"", 2},
               {"C:\\FILES\\MISSING.ZIP", 2},
               {"C:\\FILES\\NOTES.TXT", 12},
               {"C:\\FILES\\LONGERTHAN12.ZIP", 12},
               {"C:\\NOWHERE\\X.ZIP", 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(List("C:\\AWRK1.DEF", c.archive), c.result) << c.archive;
    EXPECT_EQ(dir.Read("AWRK1.DEF"), ArchiveListerMessage(c.result) + "\r\n") << c.archive;
  }
  // Without a list file the listing goes to the local screen.
  EXPECT_EQ(List("", "C:\\FILES\\MISSING.ZIP"), 2);
  EXPECT_EQ(screen, "Archive file not found\r\n");
}

TEST_F(ArchiveListerFiles, AListFileThatCannotBeCreated) {
  // The archive is present and valid, so the codes below can only be about the list file.
  dir.Write("FILES/SAMPLE.ZIP", ab::Zip({M("A.TXT", "aaa")}));
  EXPECT_EQ(List("C:\\NOWHERE\\AWRK1.DEF", "C:\\FILES\\SAMPLE.ZIP"), 3);
  EXPECT_EQ(screen, "Path not found\r\n");
  dir.MakeDir("LOCKED");
  // Read and search permission without write, so the directory is found but no file can be created
  // in it.
  chmod((dir / "LOCKED").c_str(), 0500);
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_EQ(List("C:\\LOCKED\\AWRK1.DEF", "C:\\FILES\\SAMPLE.ZIP"), 5);
    EXPECT_EQ(screen, "Access denied\r\n");
  }
}

TEST_F(ArchiveListerFiles, AFullDiskSendsTheRestToTheLocalScreen) {
  dir.Write("FILES/SAMPLE.ARC", ab::Arc({M("A.TXT", "aaa")}));
  std::remove((dir / "AWRK1.DEF").c_str());
  // /dev/full can be opened but fails each write as a full disk would, so the error arises in the
  // middle of listing rather than at creation.
  if (symlink("/dev/full", (dir / "AWRK1.DEF").c_str()) != 0) GTEST_SKIP();
  EXPECT_EQ(List("C:\\AWRK1.DEF", "C:\\FILES\\SAMPLE.ARC"), 29);
  // The text that failed to reach the file appears on the screen from its first line, followed by
  // the message. The listing ends there, so the member is never shown.
  EXPECT_EQ(screen.rfind("SAMPLE.ARC\r\n\r\nName", 0), 0u) << screen;
  EXPECT_THAT(screen, HasSubstr("\r\nWrite error\r\n"));
  EXPECT_THAT(screen, Not(HasSubstr("A.TXT")));
}

// Our line for the member: name, sizes, date, time and CRC as the peer gave them.
void ExpectMember(const std::string& listing, const std::string& name, const std::string& size,
                  const std::string& packed, const std::string& date, const std::string& time,
                  const std::string& crc) {
  // The line feed ties the match to the start of a line, and the space keeps a name from matching
  // a longer one that begins with it.
  const auto at = listing.find("\n" + name + " ");
  ASSERT_NE(at, std::string::npos) << name << "\n" << listing;
  const std::string line = listing.substr(at + 1, listing.find('\r', at) - at - 1);
  std::istringstream fields(line.substr(12));
  std::string length, stowage, factor, now, day, month, year, clock, check;
  fields >> length;
  // Cut by position because the stowage column can hold spaces, as in "*  -----", and reading it
  // word by word would shift every later field. Name, length and stowage end at column 12 + 2 + 8
  // + 2 + 8 = 32.
  const std::string rest = line.substr(24 + 8);  // after the stowage column
  std::istringstream more(rest);
  // The factor is read just to step over it; it is not compared with the peer's.
  more >> factor >> now >> day >> month >> year >> clock >> check;
  EXPECT_EQ(length, size) << line;
  EXPECT_EQ(now, packed) << line;
  EXPECT_EQ(day + " " + month + " " + year, date) << line;
  EXPECT_EQ(clock, time) << line;
  EXPECT_EQ(check, crc) << line;
}
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "2026-12-17" as the listing shows it.
std::string ListedDate(const std::string& date) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Takes the parts by position: "2026-12-17" gives "17", then months[12 - 1], then "26", so "17
  // Dec 26".
  return date.substr(8, 2) + " " + months[std::stoi(date.substr(5, 2)) - 1] + " " +
         date.substr(2, 2);
}

// Archives the Debian archivers made, and what their own listings say of them.
class ArchiveListerPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("a.txt", "hello hello hello hello hello hello\n");
    std::string numbers;
    for (int n = 1; n <= 500; ++n) numbers += std::to_string(n) + "\n";
    dir.Write("nums.txt", numbers);
    dir.Write("empty.txt", "");
    // The fixed time gives every archive the same known date. The LZH test relies on it, as it
    // writes the year 26 itself.
    Shell("touch -t 202612171317.30 a.txt nums.txt empty.txt");
  }
  std::string Shell(const std::string& command) {
    int status = 0;
    // Error output is joined to the result so that a failed command explains itself in the test
    // log. For a pipe, the status is that of its last command.
    std::string out = CommandOutput("cd '" + dir.path() + "' && " + command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  // Does not use Shell, which would report a missing program as a test failure instead of letting
  // the test be skipped.
  bool Have(const char* program) {
    int status = 0;
    CommandOutput(std::string("command -v ") + program + " >/dev/null", &status);
    return status == 0;
  }
  std::string Listing(const std::string& archive) {
    screen.clear();
    EXPECT_EQ(ListArchiveContents(names, "", archive,
                                  [this](std::string_view text) { screen += text; }),
              0)
        << screen;
    return screen;
  }
  ScratchDir dir;
  DosNames names{dir.path()};
  std::string screen;
};

// unzip -v: Length Method Size Cmpr Date Time CRC-32 Name
void CompareWithUnzip(const std::string& listing, const std::string& peer) {
  std::istringstream lines(peer);
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string length, method, size, cmpr, date, time, crc, name;
    if (!(f >> length >> method >> size >> cmpr >> date >> time >> crc >> name)) continue;
    // The heading line also has eight words, and a rule of ten dashes would pass the first two
    // checks, so the digit check is needed to keep just member lines.
    if (date.size() != 10 || date[4] != '-' || !std::isdigit(static_cast<unsigned char>(date[0]))) continue;
    // unzip prints the full CRC-32 as eight hex digits. Dropping the first four leaves the low 16
    // bits that the listing shows: "1a2b3c4d" becomes "3C4D".
    ExpectMember(listing, name, length, size, ListedDate(date), time, Upper(crc.substr(4)));
    ++compared;
  }
  // Guards against passing with nothing compared, should the peer's layout stop matching the
  // parser.
  EXPECT_GE(compared, 2) << peer;
}

TEST_F(ArchiveListerPeers, ZipStoredDeflatedAndWrittenIntoAPipe) {
  if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "zip and unzip are not installed";
  Shell("zip -q -0 STORED.ZIP a.txt nums.txt");
  Shell("zip -q -9 DEFLATED.ZIP a.txt nums.txt empty.txt");
  // zip cannot go back in a pipe to fill in the header, so the sizes follow the data and the
  // lister has to find them there.
  Shell("zip -q - a.txt nums.txt empty.txt | cat > PIPED.ZIP");
  for (const char* archive : {"STORED.ZIP", "DEFLATED.ZIP", "PIPED.ZIP"}) {
    SCOPED_TRACE(archive);
    const std::string listing = Listing(std::string("C:\\") + archive);
    CompareWithUnzip(listing, Shell(std::string("unzip -v ") + archive));
    // Three spaces before the dashes keep the separator line from matching, as its long runs have
    // at most two in front.
    EXPECT_THAT(listing, HasSubstr(std::string(archive) == "STORED.ZIP" ? "   -----" : " Deflate"));
    EXPECT_THAT(listing, HasSubstr("*Total"));
  }
}

TEST_F(ArchiveListerPeers, ArcAndNomarch) {
  if (!Have("arc") || !Have("nomarch")) GTEST_SKIP() << "arc and nomarch are not installed";
  Shell("arc a MADE.ARC a.txt nums.txt >/dev/null");
  const std::string listing = Listing("C:\\MADE.ARC");
  // nomarch -lv: name, method, size now, length, date, time, CRC.
  std::istringstream lines(Shell("nomarch -lv MADE.ARC"));
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string name, method, stowage, now, length, date, time, crc;
    if (!(f >> name >> method >> stowage >> now >> length >> date >> time >> crc)) continue;
    // nomarch gives the packed size before the length, so the two change places here.
    ExpectMember(listing, name, length, now, ListedDate(date), time, crc);
    ++compared;
  }
  EXPECT_EQ(compared, 2) << listing;
}

TEST_F(ArchiveListerPeers, JlhaAndLhasa) {
  if (!Have("jlha") || !Have("lhasa")) GTEST_SKIP() << "jlha-utils and lhasa are not installed";
  Shell("jlha a MADE.LZH a.txt nums.txt >/dev/null");
  const std::string listing = Listing("C:\\MADE.LZH");
  // lhasa v: [generic] packed size ratio method crc month day time name
  std::istringstream lines(Shell("lhasa v MADE.LZH"));
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string kind, packed, size, ratio, method, crc, month, day, time, name;
    if (!(f >> kind >> packed >> size >> ratio >> method >> crc >> month >> day >> time >> name))
      continue;
    // Keeps lines whose method looks like "-lh5-", which drops the headings and the totals.
    if (method.size() != 5 || method[0] != '-') continue;
    ExpectMember(listing, name, size, packed,
                 (day.size() == 1 ? "0" + day : day) + " " + month + " 26", time, Upper(crc));
    EXPECT_THAT(listing, HasSubstr(method + "   "));
    ++compared;
  }
  EXPECT_EQ(compared, 2) << listing;
}

}  // namespace
}  // namespace morv
