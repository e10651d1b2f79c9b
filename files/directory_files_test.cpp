#include "files/directory_files.h"

#include <gtest/gtest.h>

#include "core/node.h"
#include "core/time_accounting.h"
#include "files/directory_listing.h"
#include "files/file_section.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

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
  int y = 0, m = 0, d = 0;
  EXPECT_EQ(DosDateToText(DateTextToDosDate("08-09-2026"), y, m, d), "08-09-26");
  EXPECT_EQ(DateTextToDosDate("8-9-26"), "");
}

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
    n.config.CommandSecurity[19] = 10;
    n.config.SysopSecurity = 100;
    n.config.LastDownloadPathSecurity = 50;
    n.config.DefaultUploadCategory = "UPL";
    n.cycle.caller.CallerSecurity = 20;
    n.config.SessionMinutes = 60;
    SaveConfiguredTimeLimits(n);
    StartSessionClock(n);
    RecomputeSessionMinutes(n);
  }
  // A record: name, size, date, description, category (43 + 3 + CR LF = 48 bytes).
  static std::string Record(const std::string& line, const std::string& category) {
    std::string r = line;
    r.resize(43, ' ');
    std::string cat = category;
    cat.resize(3, ' ');
    return r + cat + "\r\n";
  }
  static std::string Entry(const std::string& name, const std::string& date, const std::string& category,
                           const std::string& description = "A FILE") {
    std::string line = name;
    line.resize(13, ' ');
    line += "    1234  " + date + "  " + description;
    return Record(line, category);
  }
  TerminalFixture f;
  ScratchDir dir;
};

TEST_F(FmsTest, RecordLengthFromTheFirstLine) {
  struct Row {
    std::size_t firstLine;
    int recordLength;
    int categoryWidth;
  } rows[] = {{37, 39, 3}, {83, 85, 3}, {84, 86, 20}, {20, 48, 3}};
  for (const Row& r : rows) {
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
  ApplyFmsHeader(f.node, "\\FMS TOP  NOSORT TIMEEXTRA 15 LISTONLY  FREE", false);
  EXPECT_EQ(l.FmsListStep, 1);
  EXPECT_FALSE(l.FmsSorted);
  EXPECT_EQ(l.DirectoryTimeExtra, 15);
  EXPECT_TRUE(l.ListOnlyDirectory);
  EXPECT_TRUE(l.FreeDownload);
  ApplyFmsHeader(f.node, "\\FMS TIMEEXTRA 9E9999", false);
  EXPECT_EQ(l.DirectoryTimeExtra, 32767) << "beyond any whole number (a fuzzing finding)";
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
  f.node.config.NewFilesCountLimit = 0;
  f.node.cycle.caller.CallerSecurity = 100;
  f.node.cycle.caller.SysopFlag = -1;
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 5);

  // " TOP ": newest first, read forwards, then the chained directory.
  std::string top = Record("\\FMS TOP  CH(C:\\FILES\\OLD.DIR)", "");
  top += Entry("NEW2.ZIP", "01-06-26", "GEN") + Entry("NEW1.ZIP", "01-02-26", "GEN");
  dir.Write("FILES/FMS.DIR", top);
  f.node.cycle.library.OpenDirectoryName.clear();
  EXPECT_EQ(CountNewFmsFiles(f.node, "20260101", prefix), 3);
}

TEST_F(FmsTest, ListingHidesByLevelCategoryAndUpload) {
  std::string fms = Record("\\FMS TOP ", "");
  fms += Entry("OPEN.ZIP", "01-02-26", "GEN");
  fms += Entry("=HIGH.ZIP", "01-03-26", "GEN", "90 HIGH");
  fms += Record(" more of high", "");
  fms += Entry("SYS.ZIP", "01-04-26", "***");
  fms += Entry("UP.ZIP", "01-05-26", "UPL");
  fms += Entry("OTHER.ZIP", "01-05-26", "OTH");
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
  n.cycle.caller.CallerLastOnText = "01-01-26 10:00";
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

}  // namespace
}  // namespace morv
