/*
 * Checks the date helpers alone, and the directory listings, searches, counts and downloads by
 * running them against files in a scratch directory. FmsTest points the node's DOS names at that
 * directory and sets levels and widths; FmsChoiceTest adds what a view or a download needs. A test
 * writes its directory files, stacks the request words or queues the caller's keys, runs one entry
 * point and looks for texts in the captured output. Because the keys are queued ahead, their
 * number and order have to match the prompts the run will reach.
 */
#include "files/directory_files.h"

#include <gtest/gtest.h>

#include "core/node.h"
#include "core/time_accounting.h"
#include "files/directory_listing.h"
#include "files/file_section.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Months 7 and 8 lie on either side of the month bit that moves into the high byte. For 31 August
// 2026 the high byte is 46 * 2 + 1 = 93 and the low byte 0 * 32 + 31 = 31; for 31 July they are 92
// and 7 * 32 + 31 = 255. December 2107 gives 127 * 2 + 1 = 255, the last value the high byte can
// hold.
TEST(DosDate, RoutinesOver1980To2107) {
  for (int year : {1980, 1999, 2000, 2026, 2107}) {
    for (int month : {1, 7, 8, 12}) {
      const std::string packed = PackDosDate(year, month, 31);
      int y = 0, m = 0, d = 0;
      DosDateToText(packed, y, m, d);
      EXPECT_EQ(y, year);
      EXPECT_EQ(m, month);
      EXPECT_EQ(d, 31);
    }
  }
  // The text form has two digits for the year, so 2026 goes in and 26 comes out. The second text
  // has only six characters and therefore packs to nothing.
  int y = 0, m = 0, d = 0;
  EXPECT_EQ(DosDateToText(DateTextToDosDate("08-09-2026"), y, m, d), "08-09-26");
  EXPECT_EQ(DateTextToDosDate("8-9-26"), "");
}

// 80 is the lowest two-digit year read as 19yy, and its row also has blanks in the tens. The
// ordering check shows what the century is for: without it 991231 would sort after 000101.
TEST(DateKeyOf, FourDigitYears) {
  EXPECT_EQ(DateKeyOf("12-31-99"), "19991231");
  EXPECT_EQ(DateKeyOf("01-01-00"), "20000101");
  EXPECT_EQ(DateKeyOf("01-01-26"), "20260101");
  EXPECT_EQ(DateKeyOf(" 1- 1-80"), "19800101");
  EXPECT_LT(DateKeyOf("12-31-99"), DateKeyOf("01-01-00")) << "1999 sorts before 2000";
  EXPECT_EQ(DateKeyOf("no date"), "");
}

// A board directory with an FMS directory file of fixed records.
class FmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& n = f.node;
    n.platform.names = std::make_unique<DosNames>(dir.path());
    n.files->SetNames(n.platform.names.get());
    n.config.FmsDirectoryName = "C:\\FILES\\";
    n.config.DefaultDirectoryName = "FMS";
    n.config.DirExtension = "DIR";
    n.config.DescriptionWidth = 10;
    n.config.PersonalNameWidth = 20;
    // MayDownload compares the caller's level with entry 19 outside the library section, so the
    // level of 20 given below may download. The same 20 stays under the 100 and the 50 set next.
    n.config.CommandSecurity[19] = 10;
    n.config.SysopSecurity = 100;
    n.config.LastDownloadPathSecurity = 50;
    n.config.DefaultUploadCategory = "UPL";
    n.cycle.caller.CallerSecurity = 20;
    // The session length has to be in place before the limits are saved and the minutes worked
    // out, because listings check for time up while they run.
    n.config.SessionMinutes = 60;
    SaveConfiguredTimeLimits(n);
    StartSessionClock(n);
    RecomputeSessionMinutes(n);
  }
  // A record: name, size, date, description, category (43 + 3 + CR LF = 48 bytes).
  static std::string Record(const std::string& line, const std::string& category) {
    // resize cuts as well as pads, so a line longer than 43 characters loses its end and the
    // record stays at 48 bytes. One record of another length would shift all the records behind
    // it.
    std::string r = line;
    r.resize(43, ' ');
    std::string cat = category;
    cat.resize(3, ' ');
    return r + cat + "\r\n";
  }
  static std::string Entry(const std::string& name, const std::string& date, const std::string& category,
                           const std::string& description = "A FILE") {
    // A name of 13, the size with its blanks of 10, the date of 8 and two blanks put the
    // description at offset 33. That leaves the 10 characters of DescriptionWidth before the
    // category at offset 43.
    std::string line = name;
    line.resize(13, ' ');
    line += "    1234  " + date + "  " + description;
    return Record(line, category);
  }
  TerminalFixture f;
  ScratchDir dir;
};

// The record length is the first line plus CR LF, as in 37 + 2 = 39. A line of 20 is too short to
// be taken, so the configured width decides: 33 + 10 + 3 + 2 = 48. At 86 bytes the category field
// has the personal name width of 20, while at 85 it is still 3.
TEST_F(FmsTest, RecordLengthFromTheFirstLine) {
  struct Row {
    std::size_t firstLine;
    int recordLength;
    int categoryWidth;
  } rows[] = {{37, 39, 3}, {83, 85, 3}, {84, 86, 20}, {20, 48, 3}};
  for (const Row& r : rows) {
    // Opening a directory leaves its name and a description width behind, so both are put back
    // before each row. Otherwise a row would start from what the row before it had set.
    f.node.cycle.library.OpenDirectoryName.clear();
    f.node.config.DescriptionWidth = 10;
    dir.Write("FILES/FMS.DIR", std::string("\\FMS") + std::string(r.firstLine - 4, ' ') + "\r\n");
    int32_t count = 0;
    int width = 0;
    ASSERT_TRUE(OpenDirectoryFile(f.node, count, width)) << r.firstLine;
    EXPECT_EQ(f.node.cycle.library.FmsRecordLength, r.recordLength) << r.firstLine;
    EXPECT_EQ(width, r.categoryWidth) << r.firstLine;
  }
}

TEST_F(FmsTest, HeaderKeywords) {
  LibraryState& l = f.node.cycle.library;
  // The calls share one state with nothing cleared between them. The last block therefore also
  // holds that a header drops what an earlier one set: the step is back at -1 and sorting is on
  // again after this call had made them 1 and off.
  ApplyFmsHeader(f.node, "\\FMS TOP  NOSORT TIMEEXTRA 15 LISTONLY  FREE", false);
  EXPECT_EQ(l.FmsListStep, 1);
  EXPECT_FALSE(l.FmsSorted);
  EXPECT_EQ(l.DirectoryTimeExtra, 15);
  EXPECT_TRUE(l.ListOnlyDirectory);
  EXPECT_TRUE(l.FreeDownload);
  ApplyFmsHeader(f.node, "\\FMS TIMEEXTRA 9E9999", false);
  EXPECT_EQ(l.DirectoryTimeExtra, 32767) << "beyond any whole number (a fuzzing finding)";
  // NOFREE contains the letters of FREE, so the check for FreeDownload fails if the keyword is
  // looked for without the blanks around it.
  ApplyFmsHeader(f.node, "\\FMS TIMEEXTRA15 PERS NOFREE", false);
  EXPECT_EQ(l.DirectoryTimeExtra, 60) << "TIMEEXTRA needs its blanks; a personal directory has 60";
  EXPECT_TRUE(l.PersonalDirectory);
  EXPECT_FALSE(l.FreeDownload);
  ApplyFmsHeader(f.node, "\\DIR TOP  NOSORT PERS CDROM", false);
  EXPECT_EQ(l.FmsListStep, -1) << "no \\FMS: no keyword but CDROM";
  EXPECT_TRUE(l.FmsSorted);
  EXPECT_FALSE(l.PersonalDirectory);
  EXPECT_TRUE(l.CdRomActive);
}

TEST_F(FmsTest, CountNewFilesByLevelLimitAndChain) {
  // Read from the end for level 20, NEW2 counts, the continuation is no entry, UP, SYS and HIGH
  // are hidden, NEW1 counts and OLD ends the reading. That makes 2, and CHAIN.ZIP is not reached
  // although its date is new enough.
  std::string fms = Record("\\FMS CH(C:\\FILES\\OLD.DIR)", "");
  fms += Entry("OLD.ZIP", "12-31-99", "GEN");
  fms += Entry("NEW1.ZIP", "01-02-26", "GEN");
  fms += Entry("=HIGH.ZIP", "01-03-26", "GEN", "90 HIGH");
  fms += Entry("SYS.ZIP", "01-04-26", "***");
  fms += Entry("UP.ZIP", "01-05-26", "UPL");
  fms += Record(" continuation", "");
  fms += Entry("NEW2.ZIP", "01-06-26", "GEN");
  dir.Write("FILES/FMS.DIR", fms);
  dir.Write("FILES/OLD.DIR", Record("\\FMS", "") + Entry("CHAIN.ZIP", "02-01-26", "GEN"));
  std::string prefix;
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 2)
      << "read from the end: the first older entry ends a sorted directory";
  EXPECT_EQ(prefix, "");
  f.node.config.NewFilesCountLimit = 1;
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 1);
  EXPECT_EQ(prefix, " At least");
  // A limit of 0 means no limit. With level 100 and the SysOp flag the three hidden entries count
  // too: NEW2, UP, SYS, HIGH and NEW1 make 5.
  f.node.config.NewFilesCountLimit = 0;
  f.node.cycle.caller.CallerSecurity = 100;
  f.node.cycle.caller.SysopFlag = -1;
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 5);

  // " TOP ": newest first, read forwards, then the chained directory.
  std::string top = Record("\\FMS TOP  CH(C:\\FILES\\OLD.DIR)", "");
  // No entry here is older than the key, so nothing ends the reading before the chain is followed:
  // two entries here and CHAIN.ZIP make 3.
  top += Entry("NEW2.ZIP", "01-06-26", "GEN") + Entry("NEW1.ZIP", "01-02-26", "GEN");
  dir.Write("FILES/FMS.DIR", top);
  f.node.cycle.library.OpenDirectoryName.clear();
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 3);
}

TEST_F(FmsTest, ListingHidesByLevelCategoryAndUpload) {
  std::string fms = Record("\\FMS TOP ", "");
  fms += Entry("OPEN.ZIP", "01-02-26", "GEN");
  fms += Entry("=HIGH.ZIP", "01-03-26", "GEN", "90 HIGH");
  // The continuation has no level of its own and has to vanish together with the entry above it,
  // which asks for level 90.
  fms += Record(" more of high", "");
  fms += Entry("SYS.ZIP", "01-04-26", "***");
  fms += Entry("UP.ZIP", "01-05-26", "UPL");
  fms += Entry("OTHER.ZIP", "01-05-26", "OTH");
  // This record carries a terminal title sequence instead of an entry. Its text must not reach the
  // caller, which is why TITLE is among the hidden words.
  fms += Record("\x1b]0;TITLE\a", "");
  dir.Write("FILES/FMS.DIR", fms);
  f.t().PageLength = 0;
  f.port->QueueInput("\r");
  RunFileListing(f.node, "GEN,OTH", "", "");
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("OPEN.ZIP"), std::string::npos);
  EXPECT_NE(out.find("FILE"), std::string::npos) << "the wrapped rest is shown";
  EXPECT_NE(out.find("OTHER.ZIP"), std::string::npos) << out;
  for (const char* hidden : {"HIGH", "more of high", "SYS.ZIP", "UP.ZIP", "TITLE"})
    EXPECT_EQ(out.find(hidden), std::string::npos) << hidden;
}

TEST_F(FmsTest, PlainDirectoryScanModes) {
  dir.Write("FILES/GEN.DIR",
            "GAME.ZIP        1234  01-02-26  A GAME\r\n"
            " more about the game\r\n"
            "OLD.ZIP         1234  12-31-99  AN OLD TOOL\r\n"
            "NODATE.ZIP      no date here\r\n"
            "TOOL.ARC        1234  01-05-26  A TOOL\r\n");
  Node& n = f.node;
  n.cycle.caller.ExpertMode = true;
  // "S" takes its date from here as the key 20260101. GAME at 20260102 and TOOL at 20260105 pass,
  // while OLD at 19991231 does not.
  n.cycle.caller.CallerLastOnText = "01-01-26 10:00";
  // Each row gives a section code, the stacked answers and the texts expected or forbidden. The
  // row 123199 shows that the date itself is included, as OLD.ZIP has exactly that date. The plain
  // search finds "tool" in the description of OLD.ZIP, but the wildcard rows compare names only.
  struct Row {
    int16_t code;
    std::vector<std::string> answers;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  } rows[] = {
      {FileCodeList, {"GEN"}, {"GAME.ZIP", "more about", "OLD.ZIP", "NODATE", "TOOL.ARC"}, {}},
      {FileCodeList, {"E-", "GEN"}, {"GAME.ZIP"}, {"more about"}},
      {FileCodeNewFiles, {"S", "GEN"}, {"GAME.ZIP", "TOOL.ARC"}, {"OLD.ZIP", "NODATE"}},
      {FileCodeNewFiles, {"123199", "GEN"}, {"OLD.ZIP", "GAME.ZIP"}, {"NODATE"}},
      {FileCodeSearch, {"tool", "GEN"}, {"OLD.ZIP", "TOOL.ARC"}, {"GAME.ZIP"}},
      {FileCodeSearch, {"*.zip", "GEN"}, {"GAME.ZIP", "OLD.ZIP", "NODATE"}, {"TOOL.ARC"}},
      {FileCodeSearch, {"T*", "GEN"}, {"TOOL.ARC"}, {"GAME.ZIP"}},
  };
  for (const Row& r : rows) {
    TerminalState& t = f.t();
    // Words are stored from index 1, so the limit is raised before each store and the index starts
    // at 0, before the first word. The section then takes the words in order as answers, and the
    // queued Enter is left for the question at the end.
    t.WordIndex = 0;
    t.WordLimit = 0;
    for (const std::string& a : r.answers) t.InputWords[static_cast<std::size_t>(++t.WordLimit)] = a;
    t.MaxWords = t.WordLimit;
    f.port->QueueInput("\r");
    n.cycle.core.FileSectionCode = r.code;
    RunFileSection(n);
    EXPECT_EQ(n.cycle.core.FileSectionCode, FileResultDone);
    const std::string out = f.port->TakeOutput();
    for (const char* s : r.shown) EXPECT_NE(out.find(s), std::string::npos) << r.answers[0] << " " << s;
    for (const char* s : r.hidden) EXPECT_EQ(out.find(s), std::string::npos) << r.answers[0] << " " << s;
  }
  // Too long a search; a missing directory.
  TerminalState& t = f.t();
  // The two lengths stand on either side of the limit: 31 characters are refused at once, while 30
  // are accepted and the request goes on to the directory word, which names nothing.
  for (const auto& [answer, text] : std::vector<std::pair<std::string, std::string>>{
           {std::string(31, 'X'), "Search String Too Long! (Max. 30 chrs)"},
           {std::string(30, 'X'), "Directory NONE not found!"}}) {
    t.WordIndex = 0;
    t.WordLimit = 2;
    t.InputWords[1] = answer;
    t.InputWords[2] = "NONE";
    t.MaxWords = 2;
    f.port->QueueInput("\r");
    n.cycle.core.FileSectionCode = FileCodeSearch;
    RunFileSection(n);
    EXPECT_NE(f.port->TakeOutput().find(text), std::string::npos) << answer.size();
  }
}

// The FMS directory as a choice of the directory request, beside files to view and to
// download (the ASCII protocol: nothing to receive them but the caller's screen).
class FmsChoiceTest : public FmsTest {
 protected:
  void SetUp() override {
    FmsTest::SetUp();
    Node& n = f.node;
    n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UPLOAD\\"};
    n.config.DefaultArchiveExtension = "ZIP";
    n.config.CommandSecurity[26] = 10;
    n.config.BatchPrefix = "C:\\";
    n.config.MacroVariableCount = 13;
    n.cycle.core.ArchiveListFile = "C:\\AWRK1.DEF";
    n.cycle.core.NodeWorkPath = "C:\\";
    n.cycle.caller.ExpertMode = true;
    n.cycle.caller.CallerName = "JANE CALLER";
    n.cycle.caller.DefaultProtocol = "A";
    archive_bytes::Member inside;
    inside.name = "INSIDE.TXT";
    inside.data = "zip text";
    // INSIDE.TXT is named in no directory file, so finding it in the output proves that the
    // archive itself was opened.
    dir.Write("FILES/SAMPLE.ZIP", archive_bytes::Zip({inside}));
    dir.Write("FILES/README.TXT", "Hello there\r\n");
    dir.MakeDir("UPLOAD");
  }
  // L)ist with `words` stacked and the caller's keys `typed`; the output.
  std::string List(const std::vector<std::string>& words, const std::string& typed) {
    // The choices come first, so that a word such as FMS is found among them when the section
    // resolves it.
    BuildDirectoryChoices(f.node);
    TerminalState& t = f.t();
    t.WordIndex = 0;
    t.WordLimit = 0;
    for (const std::string& w : words) t.InputWords[static_cast<std::size_t>(++t.WordLimit)] = w;
    t.MaxWords = t.WordLimit;
    f.port->QueueInput(typed);
    f.node.cycle.core.FileSectionCode = FileCodeList;
    RunFileSection(f.node);
    return f.port->TakeOutput();
  }
  static int Count(const std::string& out, const std::string& text) {
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }
  // Entries named ENTRY1.ZIP ... in a directory read forwards.
  static std::string Numbered(int count) {
    std::string fms = Record("\\FMS TOP ", "");
    for (int i = 1; i <= count; ++i) fms += Entry("ENTRY" + std::to_string(i) + ".ZIP", "01-02-26", "GEN");
    return fms;
  }
};

TEST_F(FmsChoiceTest, ViewAtTheEndOrAtAPageGoesOnWithTheListing) {
  dir.Write("FILES/FMS.DIR", Record("\\FMS TOP ", "") + Entry("SAMPLE.ZIP", "01-02-26", "GEN") +
                                 Entry("README.TXT", "01-02-26", "GEN"));
  // Two entries fit on a page of 50 lines, so the first prompt reached is the one at the end. V
  // takes the first line of keys, one Enter leaves the viewer and one quits at the second end
  // prompt, which makes the count 2.
  f.t().PageLength = 50;
  // V with a name lists the archive; the viewer asks for another; the end prompt again.
  std::string out = List({"FMS"}, "V SAMPLE\r\r\r");
  EXPECT_NE(out.find("INSIDE.TXT"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "End list. L)ist,A)bort,M)ark,D)nld,V)iew ([ENTER] quits)"), 2) << out;
  // The plain prompt differs by a second blank after "End list." and belongs to PromptEndOfList.
  // An FMS listing leaves LastDirectoryWord empty, so that prompt is not asked.
  EXPECT_EQ(out.find("End list.  L)ist"), std::string::npos) << "no plain end prompt after an FMS listing";
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone);

  // At a page stop: the directory is read on after the viewer (which reads through the
  // directory's file number).
  dir.Write("FILES/FMS.DIR", Numbered(12));
  f.node.cycle.library.OpenDirectoryName.clear();
  f.t().PageLength = 6;
  out = List({"FMS"}, "V SAMPLE\r\r" + std::string(10, '\r'));
  // Looking for the last entry only behind the viewer's output proves that the reading went on
  // after the view and did not end there.
  const std::size_t viewed = out.find("INSIDE.TXT");
  ASSERT_NE(viewed, std::string::npos) << out;
  EXPECT_NE(out.find("ENTRY12.ZIP", viewed), std::string::npos) << out;
}

TEST_F(FmsChoiceTest, ChosenFilesAreDownloadedAndTheListingShownAgain) {
  dir.Write("FILES/FMS.DIR", Record("\\FMS TOP ", "") + Entry("SAMPLE.ZIP", "01-02-26", "GEN") +
                                 Entry("README.TXT", "01-02-26", "GEN"));
  f.t().PageLength = 50;
  // "D 2": the second entry, by its number; on at the AutoLogOff menu; the key that starts
  // the ASCII send.
  const std::string out = List({"FMS"}, "D 2\r\r\r\r");
  const std::size_t sent = out.find("Hello there");
  ASSERT_NE(sent, std::string::npos) << out;
  EXPECT_NE(out.find("Download successful!"), std::string::npos);
  // A choice makes ListDirectoryWord run another pass after the download, and the last Enter quits
  // there.
  EXPECT_EQ(Count(out, "End list. L)ist"), 2) << "the listing again after the download";
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone);
}

TEST_F(FmsChoiceTest, AskedBeforeGoingNonStopThroughMuchLeft) {
  dir.Write("FILES/FMS.DIR", Numbered(1010));
  // Pages of six lines cannot reach entry 30 in the two stops used here, so ENTRY30.ZIP would
  // appear only if the output had really gone non-stop.
  f.t().PageLength = 6;
  // C)ontinue non-stop at the first page, then no to the question: paging again, A)bort.
  const std::string out = List({"FMS"}, "C\r\rA\r");
  EXPECT_NE(out.find(" lines left to search.  Really go non-stop? (Y,[N])"), std::string::npos) << out;
  EXPECT_EQ(out.find("ENTRY30.ZIP"), std::string::npos) << "paged again, then aborted";
}

TEST_F(FmsChoiceTest, PersonalNewFilesDownloadAndAreFlagged) {
  Node& n = f.node;
  n.config.PersonalDirectoryName = "PRIV";
  n.config.PersonalFilesEnabled = 1;
  n.config.DescriptionWidth = 30;  // a record of 86 bytes: the personal layout
  // A personal record: the line, the addressee (20), the flag, CR LF.
  auto personal = [](const std::string& name, const std::string& to, char flag) {
    // The description ends at 33 + 30 = 63, the addressee fills 63 to 82, the flag is the byte at
    // offset 83 and CR LF completes the 86 bytes.
    std::string line = name;
    line.resize(13, ' ');
    line += "    1234  01-02-26  FOR YOU";
    line.resize(63, ' ');
    std::string addressee = to;
    addressee.resize(20, ' ');
    return line + addressee + flag + "\r\n";
  };
  std::string head = "\\FMS TOP  PERS";
  head.resize(84, ' ');
  dir.Write("FILES/PRIV.DIR", head + "\r\n" + personal("README.TXT", "JANE CALLER", '*') +
                                  personal("OLD.TXT", "JANE CALLER", '!') +
                                  personal("THEIRS.TXT", "OTHER PERSON", '*'));
  dir.Write("FILES/THEIRS.TXT", "not yours\r\n");
  f.t().PageLength = 50;
  // The star picks the new entries and the Enters take the download through its prompts. The
  // listing is then shown again, and D THEIRS.TXT answers its prompt.
  f.port->QueueInput("*\r\r\rD THEIRS.TXT\r");
  n.cycle.core.FileSectionCode = FileCodePersonal;
  RunFileSection(n);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("README.TXT*"), std::string::npos) << "flagged new" << out;
  EXPECT_EQ(out.find("THEIRS.TXT*"), std::string::npos) << "another caller's entry";
  EXPECT_NE(out.find("Hello there"), std::string::npos) << out;
  EXPECT_NE(out.find("THEIRS.TXT not found in Personal Files - omitted"), std::string::npos) << out;
  EXPECT_EQ(out.find("not yours"), std::string::npos);
  const std::string after = dir.Read("FILES/PRIV.DIR");
  // The header is record 0, so README.TXT starts at 86 and THEIRS.TXT, the third entry, at 3 * 86.
  EXPECT_EQ(after.substr(86 + 83, 1), "!") << "downloaded: flagged";
  EXPECT_EQ(after.substr(3 * 86 + 83, 1), "*") << "another caller's entry stays new";
  EXPECT_FALSE(n.cycle.library.PersonalDownload);
}

TEST_F(FmsChoiceTest, PlainDirectoryDownloadsFromTheEndAndFromAPage) {
  std::string gen;
  for (int i = 1; i <= 8; ++i) gen += "ENTRY" + std::to_string(i) + ".ZIP      1234  01-02-26  AN ENTRY\r\n";
  dir.Write("FILES/GEN.DIR", gen);
  // At the end: a name is a download; on at the AutoLogOff menu; the key that starts the
  // ASCII send.
  f.t().PageLength = 50;
  std::string out = List({"GEN"}, "README.TXT\r\r\r");
  EXPECT_NE(out.find("End list.  L)ist, M)ark, D)nld, [Q]uit"), std::string::npos);
  EXPECT_NE(out.find("Hello there"), std::string::npos) << out;
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
  // Below the download level a name is not sent.
  f.node.cycle.caller.CallerSecurity = 5;
  // Level 5 is below the 10 of entry 19, so PromptEndOfList does not hand the name to
  // DownloadChosenFiles. The total of 2 at the end of the test confirms that this run added no
  // download.
  out = List({"GEN"}, "README.TXT\r");
  EXPECT_EQ(out.find("Hello there"), std::string::npos) << out;
  // At the first page: D with a name and the protocol; the key; the listing goes on.
  f.node.cycle.caller.CallerSecurity = 20;
  // Five lines to a page stop the eight entries midway, so the download runs while the directory
  // is still open.
  f.t().PageLength = 5;
  out = List({"GEN"}, "D README.TXT A\r\r\r" + std::string(8, '\r'));
  const std::size_t sent = out.find("Hello there");
  ASSERT_NE(sent, std::string::npos) << out;
  EXPECT_NE(out.find("ENTRY8.ZIP", sent), std::string::npos) << "the listing goes on" << out;
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 2);
}

}  // namespace
}  // namespace morv
