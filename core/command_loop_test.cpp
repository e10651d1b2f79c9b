#include "core/command_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/command_translators.h"
#include "callers/logon_checks.h"
#include "core/node.h"
#include "core/seams.h"
#include "core/time_accounting.h"
#include "core/section_prompts.h"
#include "tests/support/command_tables.h"
#include "tests/support/scratch_dir.h"
#include "terminal/input.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A node at the command prompt: default tables, the caller at level 10, every other unit
// replaced by a recorder.
class CommandLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& n = node();
    n.config.CallersLogName = "C:\\CALLERS.LOG";
    OpenCallersLog(n);
    n.config.KeyboardTimeout = 30;
    SetUpDefaultCommandTables(n, 10);
    n.config.HelpFilePrefix = "C:\\HELP\\";
    n.config.HelpFileExtension = ".HLP";
    n.config.MenuFiles[2] = "MAIN.MNU";
    n.config.MenuFiles[3] = "FILE.MNU";
    // The caller has an hour.
    n.config.SessionMinutes = 60;
    SaveConfiguredTimeLimits(n);
    StartSessionClock(n);
    RecomputeSessionMinutes(n);
    Seams& h = *n.seams;
    // The main board's bodies that call out of the node name themselves here.
    auto recordMain = [this](Node& nd, auto&&...) {
      bodies.push_back("main " + std::to_string(nd.cycle.core.CommandNumber));
    };
    h.libraryDisks.RunLibraryDiskCommand = recordMain;
    dir.MakeDir("HELP");
    for (const char* name : {"MAIN.MNU", "FILE.MNU", "AUTO.MNU", "HELP\\HELP.HLP"}) Present(name);
    h.libraryDisks.ListCdRomDisks = [this](Node&, int mode) { cdModes.push_back(mode); };
  }
  Node& node() { return f.node; }
  CoreState& s() { return node().cycle.core; }
  TerminalState& t() { return node().cycle.terminal; }
  // Each line arrives a little after the one before, so that input dropped after an unknown
  // word is only what had arrived.
  void Type(const std::string& line) {
    typed += 50;
    f.port->QueueInputAt(f.At(typed), line + "\r");
  }
  std::string Output() {
    std::string out = f.port->TakeOutput();
    seen += out;
    return out;
  }
  // A display file that names itself when it is shown.
  void Present(const std::string& name) {
    std::string host = name;
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    if (host.rfind("C:/", 0) == 0) host.erase(0, 3);
    dir.Write(host, "@@" + name + "@@\r\n");
  }
  // The display files shown since the last ClearShown, in order.
  std::vector<std::string> Shown() {
    const std::string all = seen + f.port->output();
    std::vector<std::string> names;
    for (std::size_t at = all.find("@@"); at != std::string::npos; at = all.find("@@", at)) {
      const std::size_t end = all.find("@@", at + 2);
      if (end == std::string::npos) break;
      std::string name = all.substr(at + 2, end - at - 2);
      if (name.rfind("HELP\\", 0) == 0) name = "C:\\" + name;
      names.push_back(name);
      at = end + 2;
    }
    return names;
  }
  void ClearShown() {
    Output();
    seen.clear();
  }

  // How often `text` stands in `out` from `from` on. The main board's bodies run in the
  // node, so their first words show that (and how often) they ran.
  static int Occurrences(const std::string& out, std::string_view text, std::size_t from = 0) {
    int count = 0;
    for (std::size_t at = out.find(text, from); at != std::string::npos; at = out.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // The bulletins (B) ran: their question.
  static int BulletinQuestionsAfter(const std::string& out, std::size_t from) {
    return Occurrences(out, "Read what bulletin(s)", from);
  }

  std::string Log() { return dir.Exists("CALLERS.LOG") ? dir.Read("CALLERS.LOG") : ""; }
  // The security violations the callers log holds, in order.
  std::vector<std::string> Violations() {
    std::vector<std::string> found;
    const std::string log = Log();
    for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
      std::string record = log.substr(at, 62);
      std::size_t mark = record.find("SV!-");
      if (mark == std::string::npos) continue;
      record = record.substr(mark + 4);
      found.push_back(record.substr(0, record.find_last_not_of(' ') + 1));
    }
    return found;
  }

  ScratchDir dir;
  TerminalFixture f{dir.path()};
  std::vector<std::string> bodies;
  std::string seen;  // the caller's output since the last ClearShown
  std::vector<int> cdModes;
  int64_t typed = 0;
};

TEST_F(CommandLoopTest, ATypedCommandRunsItsBodyAfterMenuAndPrompt) {
  Type("b");  // the bulletins: their question, answered by Enter
  Type("");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_EQ(Shown(), std::vector<std::string>{"MAIN.MNU"});
  const std::string out = Output();
  EXPECT_NE(out.find("MAIN:"), std::string::npos);
  const std::size_t prompt = out.find("MAIN command <?,@,A,");
  EXPECT_NE(prompt, std::string::npos);
  EXPECT_EQ(BulletinQuestionsAfter(out, prompt), 1) << out;
  EXPECT_EQ(s().CommandContext, "MB");

  // An expert sees no menu.
  node().cycle.caller.ExpertMode = -1;
  ClearShown();
  Type("B");
  Type("");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(BulletinQuestionsAfter(Output(), 0), 1);
}

TEST_F(CommandLoopTest, TheTimeCheckRunsOnEveryPassOfThePrompt) {
  // An empty line, a blank word and an unknown word each go back to the prompt; each pass
  // checks the time again.
  Type("");
  Type("  ");
  Type("ZZ");
  Type("Z");
  Type("B");
  Type("");  // the bulletin question
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  std::string out = Output();
  EXPECT_NE(out.find("Sorry, Unknown command <ZZ>"), std::string::npos);
  const std::size_t lastUnknown = out.find("Sorry, Unknown command <Z>");
  EXPECT_NE(lastUnknown, std::string::npos);
  EXPECT_EQ(BulletinQuestionsAfter(out, lastUnknown), 1) << "B ran once, after the unknown words";
  EXPECT_EQ(Shown().size(), 1u) << "the menu only before the first prompt";

  // Three and a half minutes left, a line a minute: each pass counts the minutes down, and
  // pressing Enter at the prompt cannot keep the caller on past the limit.
  node().config.KeyboardTimeout = 300;
  s().SessionAllowedSeconds = s().SessionElapsedSeconds + 210;
  typed = f.Elapsed();
  for (int line = 0; line < 4; ++line) {
    typed += 60'000;
    f.port->QueueInputAt(f.At(typed), "\r");
  }
  Type("B");
  EXPECT_EQ(CommandLoopTop(node()), Entry::TimeLimitExceeded);
  out = Output();
  EXPECT_EQ(BulletinQuestionsAfter(out, 0), 0) << "the time ran out before B";
  const std::size_t three = out.find("Auto-Disconnect in ( 3) min.");
  const std::size_t two = out.find("Auto-Disconnect in ( 2) min.");
  const std::size_t one = out.find("Auto-Disconnect in ( 1) min.");
  EXPECT_NE(three, std::string::npos) << out;
  EXPECT_LT(three, two);
  EXPECT_LT(two, one);
  EXPECT_NE(one, std::string::npos);
}

TEST_F(CommandLoopTest, AnUnknownWordDropsTheRestOfTheStackedLine) {
  Type("Z;B");
  Type("U");
  CommandLoopTop(node());
  EXPECT_EQ(BulletinQuestionsAfter(Output(), 0), 0) << "the stacked B was dropped";
  EXPECT_EQ(s().SectionNumber, UtilitySection) << "U, not the stacked B, ran";
}

TEST_F(CommandLoopTest, StackedAnswersSkipTheMenuAndFeedTheNextPrompts) {
  Type("F;U");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_EQ(s().SectionNumber, FileSection);
  ClearShown();
  Output();
  Type("");  // no file named at the upload's question
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_TRUE(Shown().empty()) << "no menu while stacked answers remain";
  EXPECT_EQ(Output().find("FILE command"), std::string::npos) << "no prompt either";
  EXPECT_EQ(node().cycle.library.FileSubCommand, 5) << "U in FILE is the upload";
  EXPECT_TRUE(bodies.empty());
}

TEST_F(CommandLoopTest, ACommandAboveTheCallerIsAViolation) {
  node().config.CommandSecurity[command::PageOperator] = 50;
  Type("o");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  const std::string out = Output();
  EXPECT_EQ(Occurrences(out, "Chat with SysOp") + Occurrences(out, " is not available now"), 0)
      << "the page did not run";
  EXPECT_EQ(Violations(), std::vector<std::string>{"MAIN O"});
  EXPECT_EQ(node().cycle.caller.DenyReason, 0);

  // Past the board's limit the caller is locked out.
  node().config.MaxViolations = 1;
  node().cycle.caller.CallerRecordNumber = 1;
  Type("O");
  EXPECT_EQ(CommandLoopTop(node()), Entry::LogonDenied);
  EXPECT_EQ(node().cycle.caller.DenyReason, deny::AutoLockout);
  EXPECT_EQ(node().cycle.caller.CallerSecurity, LockedOutLevel);
}

TEST_F(CommandLoopTest, ASysopLetterAboveTheCaller) {
  node().config.CommandSecurity[command::UserMaintenance] = 50;
  node().config.RestrictCommandSearch = -1;
  Type("5");
  Type("V");
  CommandLoopTop(node());
  EXPECT_NE(Output().find("Sorry, Unknown command <5>"), std::string::npos);
  EXPECT_TRUE(Violations().empty()) << "restricted: unknown, no violation";

  node().config.RestrictCommandSearch = 0;
  Type("5");
  CommandLoopTop(node());
  EXPECT_EQ(Violations(), std::vector<std::string>{"MAIN 5"});
}

TEST_F(CommandLoopTest, ADeviceWordNeverArmsALockOut) {
  node().config.CommandSecurity[command::Comment] = 50;
  Type("CON");
  Type("V");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_TRUE(Violations().empty());
  EXPECT_NE(Output().find("Sorry, Unknown command <CON>"), std::string::npos);
}

TEST_F(CommandLoopTest, APendingJoinRunsCommandEightWithTheNameStacked) {
  node().cycle.conference.NextLinkedConference = "SALES";
  node().cycle.conference.ResumeReadAfterJoin = true;
  Type("Q");  // the board has no SALES: the join question comes again
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  std::string out = Output();
  EXPECT_NE(out.find("Join what, L)ist M)ain N)ext"), std::string::npos);
  EXPECT_NE(out.find("No such option "), std::string::npos);
  EXPECT_NE(out.find("SALES"), std::string::npos) << "the name was the stacked answer";
  EXPECT_EQ(s().CommandContext, "MJ");
  EXPECT_TRUE(node().cycle.conference.QuietJoin);
  EXPECT_EQ(node().cycle.conference.NextLinkedConference, "");
  EXPECT_EQ(out.find("command <"), std::string::npos) << "the join runs before the prompt";

  // A join asked for by the reader, back to the main board, shows the conference screens.
  node().cycle.conference.ResumeReadAfterJoin = false;
  node().cycle.conference.JoinLinkedPending = true;
  node().cycle.conference.NextLinkedConference = "MAIN";
  CommandLoopTop(node());
  out = Output();
  EXPECT_NE(out.find("You are already in MAIN"), std::string::npos);
  EXPECT_FALSE(node().cycle.conference.QuietJoin);
  EXPECT_FALSE(node().cycle.conference.JoinLinkedPending);
}

// The main board's bodies that answer from the node itself, known by what they say first.
bool MainBodyShown(int16_t n, const std::string& out) {
  static const std::map<int16_t, std::string> marks = {
      {command::Bulletins, "Read what bulletin(s)"},
      {command::Doors, "No doors available"},
      {command::PageOperator, " is not available now"},
      {command::Protocol, "Current Protocol: "},
      {command::PageLength, "Change Page Length from"},
      {command::LibraryDownload, "You must select a Library disk first!"},
      {command::RecoverMessages, "Recover Msg #"},
      {command::DeleteComments, "Delete comments (Y,[N])"},
      {command::RemoteDos, "Remote DOS unavailable"},
  };
  const auto mark = marks.find(n);
  return mark != marks.end() && out.find(mark->second) != std::string::npos;
}

TEST_F(CommandLoopTest, DispatchTable) {
  // Every command number to the unit that runs it, or to the entry it jumps to (the comments
  // file, 50, is shown by the file section's display code). The message
  // commands run the message part itself ("section 2": no body of a stand-in); their
  // entries are shown by MessageCommandsReachTheirEntries.
  const char* expected[command::Count + 1] = {
      "",                    // 0
      "questionnaire 1",     "main 2",       "section 2",    "main 4",
      "section 2",           "section 3",    "display 7",    "conferencepart 1",
      "section 2",           "main 10",      "section 2",    "section 2",
      "section 2",           "section 2",    "section 4",    "conference 16",
      "nodes 17",       "section 6",    "file 3",       "goodbye",
      "file 2",              "file 8",       "file 7",       "file 6",
      "file 5",              "view 26",      "time 27",      "time 28",
      "echo 29",       "main 30",      "graphics 31", "main 32",
      "section 2",          "personal 34",  "profile 35", "statistics 36",
      "toggles 37",       "list 38", "main 39",     "main 40",
      "main 41",             "goodbye",      "file 2",       "file 6",
      "view 45",             "help",         "help",         "quit",
      "expert 49",           "file 1",       "list 51",      "main 52",
      "main 53",             "maintenance 54", "sysopkeys 55", "main 56",
  };
  dir.Write("CONFMAIL.DEF", "");
  for (int16_t n = 1; n <= command::Count; ++n) {
    node().cycle.caller.ExpertMode = 0;
    // A mail list the scan can read, and a caller it may scan for.
    node().config.HashFieldStart = 1;
    node().config.ConfMailList = "C:\\CONFMAIL.DEF";
    node().cycle.caller.CallerRecordNumber = 1;
    bodies.clear();
    ClearShown();
    s().SectionNumber = MainSection;
    SetSectionPrompts(node());
    s().CommandNumber = n;
    t().InputWordCount = 1;
    Type("");  // each question of a body gets an empty answer
    Output();
    node().cycle.library.FileSubCommand = 0;
    const Entry next = DispatchCommand(node());
    const std::string out = Output();
    std::string got;
    if (node().cycle.library.FileSubCommand != 0) {
      got = "file " + std::to_string(node().cycle.library.FileSubCommand);
    } else if (n == command::NodeStatus && s().SysopAvailable) {
      got = "sysopkeys 55";  // the sysop-available flag flipped
    } else if (out.find("Time Bank Statistics") != std::string::npos) {
      got = "time 27";
    } else if (out.find("It's Now: ") != std::string::npos) {
      got = "time 28";
    } else if (out.find("Join what, L)ist") != std::string::npos) {
      got = "conferencepart 1";
    } else if (out.find("Checking Message Bases") != std::string::npos) {
      got = "conference 16";
    } else if (out.find("Press any key to continue") != std::string::npos) {
      got = "display 7";  // the pre-logon screens, with their pauses
    } else if (out.find("View what file(s)") != std::string::npos) {
      got = "view " + std::to_string(n);
    } else if (out.find("Which questionnaire(s)") != std::string::npos) {
      got = "questionnaire 1";
    } else if (next == Entry::GoodbyeCommand) {
      got = "goodbye";
    } else if (out.find("Enter new password") != std::string::npos) {
      got = "personal 34";
    } else if (out.find("Change to M)ORV") != std::string::npos) {
      got = "echo 29";
    } else if (out.find("GRAPHICS for text files") != std::string::npos) {
      got = "graphics 31";
    } else if (out.find(" User Profile as of ") != std::string::npos) {
      got = "profile 35";
    } else if (out.find("Next Msg Number") != std::string::npos) {
      got = "statistics 36";
    } else if (out.find("A)utodwnld") != std::string::npos) {
      got = "toggles 37";
    } else if (out.find("List - U)sers") != std::string::npos) {
      got = "list " + std::to_string(n);
    } else if (out.find("Expert\r\n") != std::string::npos) {
      got = "expert 49";
    } else if (out.find("A)dd, L)st") != std::string::npos) {
      got = "maintenance 54";
    } else if (n == command::NodeList && out.rfind("\r\n", 0) == 0) {
      got = "nodes 17";  // the list's blank line; the board has no node records
    } else if (MainBodyShown(n, out)) {
      got = "main " + std::to_string(n);
    } else if (!bodies.empty()) {
      got = bodies.front();
    } else if (const std::vector<std::string> files = Shown();
               !files.empty() && files.front() == "C:\\HELP\\HELP.HLP") {
      got = "help";
    } else if (n == command::Quit) {
      got = s().SectionNumber == MainSection ? "quit" : "?";
    } else {
      got = "section " + std::to_string(s().SectionNumber);
    }
    EXPECT_EQ(got, expected[n]) << "command " << n << out;
  }
}

TEST_F(CommandLoopTest, HelpByLetterTopicAndQuestion) {
  for (const char* name : {"C:\\HELP\\MR.HLP", "C:\\HELP\\H.HLP", "C:\\HELP\\FD.HLP", "C:\\HELP\\5.HLP",
                           "C:\\HELP\\MF.HLP"}) {
    Present(name);
  }
  // "H R" in MAIN: the file MR, no general help.
  Type("H R");
  CommandLoopTop(node());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"MAIN.MNU", "C:\\HELP\\MR.HLP"}));
  EXPECT_EQ(t().WordIndex, t().WordLimit) << "the topics are used up";

  // "?" counts as "H"; a sysop letter needs the sysop flag; unknown letters give nothing.
  node().cycle.caller.ExpertMode = -1;
  ClearShown();
  Type("H ? 5 Z");
  CommandLoopTop(node());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C:\\HELP\\H.HLP"}));
  node().cycle.caller.SysopFlag = true;
  ClearShown();
  Type("H 5");
  CommandLoopTop(node());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C:\\HELP\\5.HLP"}));

  // A file-section letter from FILE; a topic with no file.
  s().SectionNumber = FileSection;
  SetSectionPrompts(node());
  ClearShown();
  Output();
  Type("H D NEWBIE");
  CommandLoopTop(node());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C:\\HELP\\FD.HLP"}));
  EXPECT_NE(Output().find("No help for NEWBIE"), std::string::npos);
  EXPECT_NE(Log().find("No help for NEWBIE"), std::string::npos);

  // Alone: the general help once, then the question until an empty answer.
  s().SectionNumber = MainSection;
  SetSectionPrompts(node());
  ClearShown();
  Type("H");
  Type("F");
  Type("");
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C:\\HELP\\HELP.HLP", "C:\\HELP\\MF.HLP"}));
  EXPECT_NE(Output().find("Help with what Command (or Topic name) ([ENTER] quits)"),
            std::string::npos);
}

TEST_F(CommandLoopTest, OnlyABareHelpTopicReachesAFile) {
  node().cycle.caller.ExpertMode = -1;
  Type("H \\BOARD\\PWRD C:PWRD ..\\X PWRD.LST CON COM1.HLP NUL TOOLONGNAME");
  CommandLoopTop(node());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Log().find("No help"), std::string::npos);
  EXPECT_TRUE(Violations().empty());
}

TEST_F(CommandLoopTest, MenuCommand) {
  node().cycle.caller.ExpertMode = -1;
  t().LinesOnPage = 12;
  s().CommandNumber = command::Menu;
  DispatchCommand(node());
  EXPECT_EQ(Shown(), std::vector<std::string>{"MAIN.MNU"});
  EXPECT_EQ(t().LinesOnPage, 1) << "the page count starts again: the menu file's one line";

  node().config.AutoMenuSecurity = 10;
  node().config.MenuFiles[1] = "AUTO.MNU";
  ClearShown();
  DispatchCommand(node());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"AUTO.MNU", "MAIN.MNU"}));

  t().MenuMode = true;
  ClearShown();
  DispatchCommand(node());
  EXPECT_TRUE(Shown().empty()) << "a menu interface shows its own menu";
}

TEST_F(CommandLoopTest, SectionChange) {
  struct Case {
    const char* answers;
    int16_t refused;  // a section command above the caller, or 0
    Entry next;
    int16_t section;
  } cases[] = {
      {"F", 0, Entry::CommandLoopTop, FileSection},
      {"u", 0, Entry::CommandLoopTop, UtilitySection},
      {"", 0, Entry::CommandLoopTop, MainSection},
      {"S", 0, Entry::GoodbyeCommand, UtilitySection},
      {"@", 0, Entry::CommandLoopTop, LibrarySection},
      // Refused: asked again (the wrong word too), until an allowed answer.
      {"@\rX\rF", command::GoToLibrary, Entry::CommandLoopTop, FileSection},
      // A leading blank once matched the blank that marks the refused FILE.
      {" M;X", command::GoToFile, Entry::CommandLoopTop, MainSection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    auto& levels = node().config.CommandSecurity;
    levels[command::GoToFile] = levels[command::GoToLibrary] = 0;
    if (c.refused != 0) levels[c.refused] = 50;
    s().SectionNumber = UtilitySection;
    ShowSectionPrompts(node());
    t().WordLimit = 0;
    t().WordIndex = 0;
    Type(c.answers);
    EXPECT_EQ(QuitCommand(node()), c.next);
    EXPECT_EQ(s().SectionNumber, c.section);
    DiscardPendingInput(node());
  }
  EXPECT_NE(Output().find("QUIT C)onference, S)ession or to section [M]ain, U)til or @)Library"),
            std::string::npos);

  // An expert is asked the short form.
  node().cycle.caller.ExpertMode = -1;
  Type("M");
  QuitCommand(node());
  EXPECT_NE(Output().find("QUIT C,S, or to [M],U,@"), std::string::npos);
}

TEST_F(CommandLoopTest, SectionChangeLeavesTheConference) {
  node().cycle.messages.SubboardFlag = true;
  node().cycle.conference.ConferenceName = "SALES Subboard";
  node().cycle.conference.JoinedConference = "SALES";
  node().cycle.library.MarkedFiles = "A.ZIP\r";
  Type("c");
  Type("N");  // no download before leaving
  EXPECT_EQ(QuitCommand(node()), Entry::ReenterNodeSetup);
  const std::string out = Output();
  EXPECT_NE(out.find("You have Files MARKED for Download."), std::string::npos);
  EXPECT_NE(out.find("Rejoining"), std::string::npos);
  EXPECT_EQ(node().cycle.conference.ConferenceName, "MAIN");
  EXPECT_EQ(node().cycle.library.MarkedFiles, "");
}

TEST_F(CommandLoopTest, LibraryWithAndWithoutTheNodesCdRomList) {
  node().config.FmsDirectoryName = "C:\\DIRS\\";
  node().config.LibraryDirectoryPrefix = "C:\\LIB\\";
  s().NodeWorkPath = "C:\\WORK\\";
  s().commandLine.NodeId = "3";
  const std::size_t unsized = node().cycle.library.ChoiceCodes.size();

  node().cycle.library.DirectoryFileName = "C:\\DIRS\\DIR.DIR";
  EXPECT_EQ(EnterSection(node(), LibrarySection), Entry::CommandLoopTop);
  EXPECT_FALSE(node().cycle.library.CdRomActive);
  EXPECT_EQ(node().cycle.library.DirectoryFileName, "");
  EXPECT_EQ(s().DirectoryPath, "C:\\LIB\\");
  EXPECT_TRUE(cdModes.empty());

  dir.Write("WORK/CDR3.CFG", "x");
  EnterSection(node(), LibrarySection);
  EXPECT_TRUE(node().cycle.library.CdRomActive);
  EXPECT_EQ(cdModes, std::vector<int>{1});
  EXPECT_NE(node().cycle.library.ChoiceCodes.size(), unsized) << "the directory lists sized";

  // Back to MAIN through the loop entry: the message file is closed, the CD-ROM left.
  EXPECT_EQ(CommandLoopEntry(node()), Entry::CommandLoopTop);
  EXPECT_FALSE(node().cycle.library.CdRomActive);
  EXPECT_EQ(cdModes, (std::vector<int>{1, 3}));
  EXPECT_EQ(s().SectionTag, "MAIN");
  EXPECT_EQ(s().DirectoryPath, "C:\\DIRS\\");
}

TEST_F(CommandLoopTest, DirectoryExtensionAndRipReset) {
  node().config.DirExtension = "DIR";
  node().config.LibraryDirExtension = "CDR";
  node().cycle.terminal.RipEnabled = true;
  s().CommandNumber = command::LibraryChangeDisk;
  RunFoundCommand(node());
  EXPECT_EQ(s().DirectoryExtension, "CDR");
  EXPECT_NE(Output().find(RipResetText), std::string::npos);
  s().CommandNumber = command::LibraryArchive;
  RunFoundCommand(node());
  EXPECT_EQ(s().DirectoryExtension, "DIR");
}

TEST_F(CommandLoopTest, MessagePartExitCodes) {
  struct Case {
    int16_t exitCode;
    int16_t conferenceCode;
    std::optional<Entry> next;
  } cases[] = {
      {10, 0, Entry::EndSession},        {9, 0, Entry::SleepDisconnect},
      {2, 3, Entry::EndSession},         {0, 3, Entry::ReenterNodeSetup},
      {1, 3, Entry::ReenterNodeSetup},   {1, 0, Entry::GoodbyeCommand},
      {3, 0, std::nullopt},              {4, 0, Entry::ConfigMissingExit},
      {6, 0, Entry::CommandLoopTop},     {7, 0, Entry::NegativeModeDispatch},
      {8, 0, std::nullopt},              {11, 0, Entry::LogonDenied},
      {12, 0, Entry::TimeLimitExceeded}, {0, 0, std::nullopt},
      {13, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    s().ConferenceCommandCode = c.conferenceCode;
    node().cycle.ErrorCode = 5;
    EXPECT_EQ(ActOnMessageExit(node(), c.exitCode), c.next) << c.exitCode << "/" << c.conferenceCode;
    EXPECT_EQ(s().MessageSubResult, c.exitCode);
    EXPECT_EQ(s().MessageCommandCode, 0);
    if (c.conferenceCode == 3 && c.exitCode != 2) {
      EXPECT_EQ(s().ConferenceCommandCode, 0);
    }
    if (c.exitCode == 3) {
      EXPECT_EQ(node().cycle.ErrorCode, 0);
    }
  }

  // 8: the board's name and " Message base", back to the prompt.
  t().HighlightColor[6] = "<h6>";
  t().TextColor[4] = "<t4>";
  t().NormalColor = "<n>";
  Output();
  EXPECT_EQ(ActOnMessageExit(node(), 8), std::nullopt);
  EXPECT_NE(Output().find("<h6>MAIN<t4> Message base<n>"), std::string::npos);
}

TEST_F(CommandLoopTest, MessagePartAsksForTheStackedLineToBeLookedUpAgain) {
  // The reader left a command line in the answer words: its first word is looked up.
  t().InputWords[1] = "B";
  t().WordIndex = 1;
  t().WordLimit = 1;
  t().InputWordCount = 1;
  EXPECT_EQ(ActOnMessageExit(node(), 5), Entry::CommandLoopTop);
  Output();
  Type("");  // the bulletin question
  EXPECT_EQ(CommandLoopTop(node()), Entry::CommandLoopTop);
  const std::string out = Output();
  EXPECT_EQ(out.find("command <"), std::string::npos) << "straight to the look-up";
  EXPECT_EQ(BulletinQuestionsAfter(out, 0), 1) << "the stacked B ran the bulletins";
}

TEST_F(CommandLoopTest, ConferenceOutcomes) {
  struct Case {
    int16_t outcome;
    std::optional<Entry> next;
  } cases[] = {{6, Entry::EndSession},     {1, Entry::NegativeModeDispatch},
               {2, Entry::EndSession},        {3, Entry::ReenterNodeSetup},
               {4, Entry::LogonBulletinStep}, {5, Entry::CommandLoopTop},
               {0, std::nullopt},             {7, std::nullopt}};
  for (const Case& c : cases) {
    s().ConferenceCommandCode = c.outcome;
    EXPECT_EQ(ActOnConferenceOutcome(node(), c.outcome), c.next) << c.outcome;
    EXPECT_EQ(s().ConferenceCommandCode, 0);
  }
  // An empty file of the board with a caller on line: the call ends, then the program.
  EXPECT_TRUE(s().ConfigMissingAfterCall);
  EXPECT_TRUE(node().gone());
  node().cycle.ModeWord = 0;
  // Marked files are dropped inside a subboard only.
  node().cycle.library.MarkedFiles = "A.ZIP\r";
  ActOnConferenceOutcome(node(), 0);
  EXPECT_EQ(node().cycle.library.MarkedFiles, "A.ZIP\r");
  node().cycle.messages.SubboardFlag = true;
  ActOnConferenceOutcome(node(), 0);
  EXPECT_EQ(node().cycle.library.MarkedFiles, "");
}

TEST_F(CommandLoopTest, FileSectionCodes) {
  struct Case {
    int16_t code;
    std::optional<Entry> next;
    int16_t left;
  } cases[] = {{1, std::nullopt, 0},
               {2, Entry::NegativeModeDispatch, 2},
               {3, Entry::CommandLoopEntry, 3},
               {4, Entry::CommandLoopTop, 4},
               {6, Entry::TimeLimitExceeded, 6},
               {7, Entry::EndSession, 7},
               {0, std::nullopt, 0},
               {8, std::nullopt, 8}};
  for (const Case& c : cases) {
    s().FileSectionCode = c.code;
    EXPECT_EQ(FileSectionOutcome(node()), c.next) << c.code;
    EXPECT_EQ(s().FileSectionCode, c.left);
  }
  EXPECT_EQ(Violations().size(), 1u) << "code 4 is a violation";
  node().config.MaxViolations = 1;
  node().cycle.caller.CallerRecordNumber = 1;
  s().FileSectionCode = 4;
  EXPECT_EQ(FileSectionOutcome(node()), Entry::LogonDenied);
}

TEST_F(CommandLoopTest, TryAnswerAsMacro) {
  // Every name below would start a macro, if it were tried.
  for (const char* name : {"Y.MCR", "B.MCR", "LOGON.MCR", "LOGON.TXT", "NUL.MCR"}) {
    dir.Write(name, "0\r\n");
  }
  node().config.MacroDirectory = "C:\\";
  node().config.MacroExtension = ".MCR";
  s().MacroAnswerMinLength = 2;
  EXPECT_FALSE(TryAnswerAsMacro(node(), "Y"));
  EXPECT_EQ(s().MacroAnswerMinLength, 1) << "a short answer lowers the minimum";
  EXPECT_FALSE(TryAnswerAsMacro(node(), "B")) << "a command letter";
  EXPECT_FALSE(TryAnswerAsMacro(node(), "Z")) << "no such macro";
  EXPECT_TRUE(TryAnswerAsMacro(node(), "LOGON"));
  t().MacroRunning = false;
  EXPECT_FALSE(TryAnswerAsMacro(node(), "LOGON.TXT"));
  EXPECT_FALSE(TryAnswerAsMacro(node(), "C:LOGON"));
  EXPECT_FALSE(TryAnswerAsMacro(node(), "NUL"));
  node().config.MacroExtension.clear();
  EXPECT_FALSE(TryAnswerAsMacro(node(), "LOGON"));
  EXPECT_FALSE(t().MacroRunning);
}

TEST_F(CommandLoopTest, TheCallerGoneEndsTheLoop) {
  f.port->DropCarrier();
  EXPECT_EQ(CommandLoopTop(node()), Entry::NegativeModeDispatch);
  EXPECT_TRUE(bodies.empty());
}

}  // namespace
}  // namespace morv
