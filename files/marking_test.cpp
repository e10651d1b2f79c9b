/*
 * Runs the marking, limit and protected-list functions against a terminal fixture. The tests put
 * the node into a known state, queue keystrokes where a prompt will ask, make the call, and
 * compare the list strings, node fields and text sent to the screen. The limit tests need node
 * fields alone, while the marking and protected-list tests add a scratch directory reached through
 * DOS paths. Marked lists are compared as whole strings, so the order of names and the CR after a
 * name count too.
 */
#include "files/marking.h"

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/protected_files.h"
#include "platform/dos_names.h"
#include "platform/dos_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Ratio 3 with an upload credit of 10 allows 3 x 10 = 30 files before an upload is needed, the
// number the file-count tests work around.
class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.node.config.RatiosActive = -1;
    caller().Limits.RatioLimit = 3;
    caller().Limits.UploadCredit = 10;
  }
  CallerState& caller() { return f.node.cycle.caller; }
  // Both request fields are set before the call, since a refusal leaves RequestBytes at 0. The
  // verdict is read from CheckResult, where 0 means refused.
  bool Check(int16_t requestFiles, double requestBytes = 0) {
    f.node.cycle.library.RequestFiles = requestFiles;
    f.node.cycle.library.RequestBytes = requestBytes;
    CheckDownloadLimits(f.node, true);
    return f.node.cycle.CheckResult != 0;
  }
  TerminalFixture f;
};

TEST_F(LimitsTest, UploadCreditAllowsThirtyFilesAtRatioThree) {
  // 29 downloads plus 1 requested make 30, exactly the allowance, so the balance is 0 and the
  // request still passes.
  caller().CallerDownloads = 29;
  EXPECT_TRUE(Check(1));
  EXPECT_NE(f.port->TakeOutput().find("Balance remaining before upload required: 0  Files"),
            std::string::npos);
  f.node.cycle.library.MarkedFiles = "A.ZIP\r";
  // 29 + 2 = 31 is one file over. An eleventh upload would raise the allowance to 33, hence the
  // minimum of 1.
  EXPECT_FALSE(Check(2));
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("Sorry, DL/UL ratio of 3:1  Files exceeded"), std::string::npos) << out;
  EXPECT_NE(out.find("Minimum upload of 1  Files required to download"), std::string::npos);
  EXPECT_EQ(f.node.cycle.library.MarkedFiles, "") << "a refusal empties the marked list";
}

TEST_F(LimitsTest, OffSwitches) {
  // With the ratio in force 1000 downloads would be far over the 30 allowed, so a pass shows that
  // the row's single switch (limit 0, RatiosActive 0 or FreeDownload) turned the check off.
  caller().CallerDownloads = 1000;
  struct Row {
    float limit;
    int16_t active;
    bool free;
  } rows[] = {{0, -1, false}, {3, 0, false}, {3, -1, true}};
  for (const Row& r : rows) {
    caller().Limits.RatioLimit = r.limit;
    f.node.config.RatiosActive = r.active;
    f.node.cycle.library.FreeDownload = r.free;
    EXPECT_TRUE(Check(1));
    EXPECT_EQ(f.port->TakeOutput(), "") << "silent";
  }
}

TEST_F(LimitsTest, DailyByteLimitMetExactlyPasses) {
  // In this mode RatioLimit counts bytes in a day: 400 already taken plus 600 requested reach 1000
  // and pass, 601 make 1001 and fail.
  caller().Limits.RatioMode = 3;
  caller().Limits.RatioLimit = 1000;
  caller().TodayDownloadBytes = 400;
  EXPECT_TRUE(Check(1, 600));
  EXPECT_FALSE(Check(1, 601));
  EXPECT_NE(f.port->TakeOutput().find("will be EXCEEDED with your current request"),
            std::string::npos);
  EXPECT_EQ(f.node.cycle.library.RequestBytes, 0);
}

// The number text has no leading zero, so 1/3 gives ".3". 9/3 has no dot and nothing is cut, and
// zero uploads give "0:0" instead of a division.
TEST(RatioText, CutOneCharacterAfterTheDot) {
  EXPECT_EQ(RatioText(1, 3), " .3:1");
  EXPECT_EQ(RatioText(5, 2), " 2.5:1");
  EXPECT_EQ(RatioText(9, 3), " 3:1");
  EXPECT_EQ(RatioText(9, 0), " 0:0");
}

TEST(ExpandNumberRanges, RangesWithinTheWordArray) {
  TerminalFixture f;
  TerminalState& t = f.t();
  // Words sit in slots 1 to WordLimit, slot 0 staying unused. Only that span is read back, so
  // words left in higher slots by an earlier run do not disturb the result.
  auto run = [&](std::vector<std::string> words) {
    t.WordIndex = 1;
    t.WordLimit = 0;
    for (const std::string& w : words) t.InputWords[static_cast<std::size_t>(++t.WordLimit)] = w;
    ExpandNumberRanges(f.node);
    return std::vector<std::string>(t.InputWords.begin() + 1, t.InputWords.begin() + t.WordLimit + 1);
  };
  EXPECT_EQ(run({"5-5"}), std::vector<std::string>{}) << "5-5 marks nothing";
  EXPECT_EQ(run({"5-7", "X.ZIP"}), (std::vector<std::string>{"5", "6", "7", "X.ZIP"}));
  EXPECT_EQ(run({"7-5", "2"}), std::vector<std::string>{"2"});
  const std::vector<std::string> big = run({"1-30000"});
  EXPECT_EQ(big.size(), t.InputWords.size() - 1) << "stops at the end of the word array";
}

TEST(SplitFileNameList, TakesOnlyWhatFits) {
  TerminalFixture f;
  TerminalState& t = f.t();
  std::string list;
  // The test needs more names than the word array has slots, so that the expansion has to stop
  // partway through the list.
  for (int i = 0; i < 150; ++i) list += "F" + std::to_string(i) + ".ZIP\r";
  t.InputWords[1] = "M";
  t.WordIndex = 1;
  t.WordLimit = 1;
  ASSERT_TRUE(SplitFileNameList(f.node, list, 1, true));
  EXPECT_EQ(t.WordLimit, static_cast<int>(t.InputWords.size()) - 1);
  // The first name takes the slot of the "M" itself, so the word count grows by one less than the
  // names taken.
  EXPECT_EQ(t.InputWords[1], "F0.ZIP");
  EXPECT_EQ(MarkedNames(list).size(), 150u - static_cast<std::size_t>(t.WordLimit))
      << "names not taken stay marked";
}

class MarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& n = f.node;
    n.platform.names = std::make_unique<DosNames>(dir.path());
    n.files->SetNames(n.platform.names.get());
    n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UP\\"};
    n.config.DefaultArchiveExtension = "ZIP";
    n.cycle.core.FileSectionCode = 1;
    dir.Write("FILES/GAME.ZIP", "g");
    dir.Write("FILES/README", "r");
    dir.Write("FILES/TOOL.ZIP", "t");
    // Listing numbers count from 1 in this order: 1 is TOOL.ZIP and 2 is GAME.ZIP.
    n.cycle.library.NumberedNames = "TOOL.ZIP\rGAME.ZIP\r";
  }
  void Words(std::vector<std::string> words) {
    TerminalState& t = f.t();
    t.WordIndex = 1;
    t.WordLimit = 0;
    for (const std::string& w : words) t.InputWords[static_cast<std::size_t>(++t.WordLimit)] = w;
  }
  TerminalFixture f;
  ScratchDir dir;
};

TEST_F(MarkTest, ByNumberNameDefaultExtensionAndTwice) {
  std::string list;
  // "1" picks TOOL.ZIP from the listing, "game" finds GAME.ZIP, and "readme" falls back to README
  // because there is no README.ZIP. "game.zip" then names a file already in the list.
  Words({"1", "game", "readme", "game.zip"});
  MarkFiles(f.node, true, list, "#'s or file", false);
  EXPECT_EQ(list, "TOOL.ZIP\rGAME.ZIP\rREADME\r") << "default extension first, then the bare name";
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("GAME.ZIP is already marked for download!"), std::string::npos) << out;
}

// Names are whole: "ME.ZIP" is neither marked by "GAME.ZIP" nor lost in a merge beside it.
TEST_F(MarkTest, ANameInsideAnotherIsItsOwnName) {
  // "GAME.ZIP" + CR ends in "ME.ZIP" + CR, so a plain substring search would take ME.ZIP for
  // already marked, and removing it that way would leave "GA" behind.
  dir.Write("FILES/ME.ZIP", "m");
  std::string list = "GAME.ZIP\r";
  Words({"me"});
  MarkFiles(f.node, true, list, "#'s or file", false);
  EXPECT_EQ(list, "GAME.ZIP\rME.ZIP\r");
  LibraryState& library = f.node.cycle.library;
  library.MarkedFiles = "GAME.ZIP\r";
  library.PendingMarkedFiles = "ME.ZIP\rGAME.ZIP\r";
  MergeIntoMarkedList(f.node);
  EXPECT_EQ(library.MarkedFiles, "GAME.ZIP\rME.ZIP\r");
  EXPECT_EQ(library.PendingMarkedFiles, "");
  library.PendingMarkedFiles = "ME.ZIP\r";
  UnmarkName(f.node, "ME.ZIP");
  EXPECT_EQ(library.MarkedFiles, "GAME.ZIP\r");
  EXPECT_EQ(library.PendingMarkedFiles, "");
}

TEST_F(MarkTest, ADeviceNameIsAViolation) {
  std::string list;
  Words({"COM1"});
  f.node.config.MaxViolations = 0;
  MarkFiles(f.node, true, list, "#'s or file", false);
  EXPECT_EQ(list, "");
  EXPECT_EQ(f.node.cycle.caller.ViolationText.rfind("Marking File COM1", 0), 0u);
}

TEST_F(MarkTest, FileModeShowsSizesAndTimesWithoutMarking) {
  dir.Write("FILES/BIG.ZIP", std::string(10240, 'b'));
  f.node.cycle.terminal.TransferSpeedIndex = -7;  // 960 characters a second
  f.node.cycle.caller.DefaultProtocol = "N";       // 1024-byte blocks at 0.95
  std::string list;
  Words({"BIG", "GAME"});
  MarkFiles(f.node, true, list, "File", false);
  EXPECT_EQ(list, "");
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("FileName       Bytes        DL Time"), std::string::npos) << out;
  // 10 blocks: 11.2 seconds; then 11 blocks for both: 12.3.
  EXPECT_NE(out.find("BIG.ZIP        10240          0:11             0:11"), std::string::npos) << out;
  // A single byte still costs a whole block: 1024 / (960 x 0.95) is about 1.1 seconds. The byte
  // total below adds the real sizes, 10240 + 1.
  EXPECT_NE(out.find("GAME.ZIP       1              0:01             0:12"), std::string::npos) << out;
  EXPECT_EQ(f.node.cycle.library.RequestBytes, 10241);
}

TEST_F(MarkTest, WildcardMatchesMarkedByNumberThenTheCommandMenu) {
  Node& n = f.node;
  n.cycle.core.NodeWorkPath = "C:\\";
  n.cycle.core.commandLine.NodeId = "1";
  n.cycle.caller.ExpertMode = true;
  n.cycle.caller.RightMargin = 79;
  // The match file's name is built from NodeWorkPath, "WILD", the NodeId and ".DEF", so it must
  // agree with the two settings above. Names are padded to 12 characters and end in CR.
  dir.Write("WILD1.DEF", "GAME.ZIP    \rTOOL.ZIP    \rREADME      \r");
  std::string picked;
  // 1 and a word; the menu: E)dit keeps nothing, M)ark 2-3, R)elist, Q)uit.
  f.port->QueueInput("1 X\rE\rNM 2-3\rR\rQ\r");  // the keep question takes one key
  EXPECT_TRUE(MarkWildcardMatches(n, picked));
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("1.   GAME.ZIP"), std::string::npos) << out;
  EXPECT_NE(out.find("Ex: 1 2 5-9 14 etc. ([ENTER] Quits)"), std::string::npos) << out;
  EXPECT_NE(out.find("       File: { X } Omitted"), std::string::npos) << out;
  EXPECT_NE(out.find("Keep GAME.ZIP in marked file list? (Y,[N])"), std::string::npos) << out;
  EXPECT_NE(out.find("WildCommand: (?,E,H,M,[Q],R)"), std::string::npos) << out;
  // GAME.ZIP, marked by "1", went with the N answer; "2-3" then added the other two in match
  // order.
  EXPECT_EQ(picked, "TOOL.ZIP\rREADME\r");
  std::size_t lists = 0;
  for (std::size_t at = out.find("Files matching your request"); at != std::string::npos;
       at = out.find("Files matching your request", at + 1))
    ++lists;
  EXPECT_EQ(lists, 2u) << "R)elist" << out;
}

// Reuses the MarkTest directory and path mapping, so C:\FILESEC is the file written into the
// scratch directory.
class ProtectedTest : public MarkTest {};

TEST_F(ProtectedTest, FirstMatchDecides) {
  Node& n = f.node;
  n.config.ProtectedFilesListName = "C:\\FILESEC";
  n.cycle.caller.CallerSecurity = 10;
  n.cycle.caller.UserRecordBuffer.SetUserRecPassword("OPEN SESAME    ");
  // Order matters here: the first *.GIF entry has level 5 and no password, so PIC.GIF passes
  // without reaching the later one that asks for X. OWN.ZIP's password equals the caller's own
  // once blanks and case are dropped, so nothing is asked.
  dir.Write("FILESEC", "SECRET.ZIP,100,\r\n*.GIF,5,\r\nOWN.ZIP,5,open sesame\r\n"
                       "PW.ZIP,5,WORD\r\n*.GIF,0,X\r\nCUT.ZIP,100\r\n");
  // A refusal extends the action text only for "View ARC" and "TYPE file", so this one string can
  // serve all rows unchanged.
  std::string action = "Mark ";
  struct Row {
    const char* file;
    const char* typed;
    bool allowed;
  } rows[] = {{"SECRET.ZIP", "", false},      {"C:\\FILES\\PIC.GIF", "", true},
              {"OWN.ZIP", "", true},          {"PW.ZIP", "word\r", true},
              {"PW.ZIP", "\r", false},        {"PW.ZIP", "bad\r", false},
              {"OTHER.ZIP", "", true},        {"CUT.ZIP", "", false}};
  for (const Row& r : rows) {
    f.port->QueueInput(r.typed);
    EXPECT_EQ(CheckProtectedFile(n, action, r.file), r.allowed) << r.file << " " << r.typed;
  }
  EXPECT_EQ(f.port->TakeOutput().find("bad"), std::string::npos) << "what is typed is never shown";
  n.config.ProtectedFilesListName = "C:\\NOLIST";
  EXPECT_TRUE(CheckProtectedFile(n, action, "SECRET.ZIP"));
}

TEST_F(ProtectedTest, AnEntryCutShortProtectsWithWhatItHolds) {
  Node& n = f.node;
  n.config.ProtectedFilesListName = "C:\\FILESEC";
  n.cycle.caller.CallerSecurity = 10;
  std::string action = "Mark ";
  // The check sets this flag but never clears it, so it has to start out false.
  bool bad = false;
  dir.Write("FILESEC", "SECRET.ZIP,100");
  EXPECT_FALSE(CheckProtectedFile(n, action, "SECRET.ZIP", &bad));
  EXPECT_TRUE(bad);
  dir.Write("FILESEC", "SECRET.ZIP");
  EXPECT_FALSE(CheckProtectedFile(n, action, "SECRET.ZIP")) << "no level: refused";
  dir.Write("FILESEC", "SECRET.ZIP,5");
  EXPECT_TRUE(CheckProtectedFile(n, action, "SECRET.ZIP")) << "no password: none asked";
}

}  // namespace
}  // namespace morv
