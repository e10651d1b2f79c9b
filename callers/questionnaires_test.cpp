/*
 * Runs small scripts written to a scratch directory against a simulated caller and checks the text
 * shown, the variables, the levels and the exact bytes of the answer file. Most tests go through
 * the fixture's Run, which writes the script, registers a reply for each expected prompt and calls
 * RunQuestionnaireScript. Others call the loader, RunQuestionnaire or the menu command directly.
 * The fixture's node lives for the whole test, so levels and answer files carry over between runs
 * unless a test resets them. The last test uses separate processes to check that the append lock
 * keeps saves whole.
 */
#include "callers/questionnaires.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "callers/user_record.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/logon_fixture.h"
#include "tests/support/scripted_caller.h"

namespace morv {
namespace {

struct QuestionnaireTest : ::testing::Test, LogonFixture {
  QuestionnaireTest() {
    // With 30 variables "[12]" names one, and a leading 99 is plain text.
    node.config.MacroVariableCount = 30;
    CallerState& caller = node.cycle.caller;
    caller.CallerName = "ANN LEE";
    caller.CallerFirstName = "ANN";
    // Level 7 lies below the highest level 10 that most of these scripts give, so there is room to
    // raise it by 3 and no more.
    caller.CallerSecurity = caller.CallerLogonLevel = 7;
  }

  // Runs a script (its lines joined with CR LF) with the caller's replies to its prompts;
  // what the line showed.
  std::string Run(const std::string& script, const std::vector<std::pair<std::string, std::string>>& replies,
                  const std::string& name = "Q.DEF") {
    dir.Write(name, script);
    ScriptedCaller caller(*clock, *port);
    for (const auto& [prompt, reply] : replies) caller.Answer(prompt, reply);
    node.cycle.terminal.WorkFileName = name;
    RunQuestionnaireScript(node);
    // Any reply left over means that a prompt never came, so a script that skips a question fails
    // here.
    EXPECT_EQ(caller.Unanswered(), "");
    return caller.Transcript();
  }
  // Usable only after a run, which is what fills the table.
  std::string Variable(int n) { return node.cycle.terminal.MacroVariables[static_cast<std::size_t>(n)]; }
  // A file that was not written reads as empty text.
  std::string Answers() { return dir.Exists("ANS") ? dir.Read("ANS") : ""; }
};

// The search moves on by one character, so overlapping matches would count too.
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST_F(QuestionnaireTest, QuestionsTakeTheirVariableAndAskAgainWhenNothingIsTyped) {
  // The first reply to the name is empty, so that prompt must show twice.
  const std::string seen = Run(
      "ANS,10\r\n"
      "?3Your name?\r\n"
      "?12Your town?\r\n"
      "?99 bottles?\r\n"
      "*[3] of [12]\r\n",
      {{"Your name?", ""}, {"Your name?", "Ann"}, {"Your town?", "Rome"}, {"99 bottles?", "none"}});
  EXPECT_EQ(Count(seen, "Your name?"), 2) << seen;
  EXPECT_EQ(seen.find("3Your name?"), std::string::npos);
  // A leftover "2" here would mean that just one digit of 12 had been taken off.
  EXPECT_EQ(seen.find("2Your town?"), std::string::npos);
  EXPECT_NE(seen.find("Ann of Rome"), std::string::npos);
  EXPECT_EQ(Variable(3), "Ann");
  EXPECT_EQ(Variable(12), "Rome");
  // Variable 9 stays empty because 99 is out of range as a whole and is not read as 9 followed by
  // another 9.
  EXPECT_EQ(Variable(9), "");
  EXPECT_EQ(node.cycle.CheckResult, TrueValue);
  EXPECT_FALSE(node.cycle.caller.QuestionnaireAborted);
}

TEST_F(QuestionnaireTest, ChoicesAndTheNumberTest) {
  const std::string script =
      "ANS,10\r\n"
      "?Like it?\r\n"
      "=YGOOD=NBAD\r\n"
      ":GOOD\r\n"
      "*went good\r\n"
      ">END\r\n"
      ":BAD\r\n"
      "*went bad\r\n"
      ":END\r\n"
      "?Phone?\r\n"
      "=#PHONE=XNOPHONE\r\n"
      ":PHONE\r\n"
      "*a phone\r\n"
      ">DONE\r\n"
      ":NOPHONE\r\n"
      "*no phone\r\n"
      ":DONE\r\n";
  struct Row {
    const char* like;
    const char* phone;
    const char* went;
    const char* number;
  };
  // The last character of the answer decides: "YES" ends in S, matches neither Y nor N, and so
  // takes the last alternative, BAD. The telephone test looks at all characters, so the letters in
  // "555-CALL" fail it.
  for (const Row& row : {Row{"Y", "(555) 123-4567", "went good", "a phone"},
                         Row{"y", "555 1234", "went good", "a phone"},
                         Row{"YES", "call me at 5", "went bad", "no phone"},
                         Row{"n", "555-CALL", "went bad", "no phone"}}) {
    SCOPED_TRACE(row.like);
    const std::string seen = Run(script, {{"Like it?", row.like}, {"Phone?", row.phone}});
    EXPECT_NE(seen.find(row.went), std::string::npos);
    EXPECT_NE(seen.find(row.number), std::string::npos);
    // One match shows that ">END" jumped over the other branch.
    EXPECT_EQ(Count(seen, "went "), 1);
    EXPECT_EQ(Count(seen, " phone"), 1);
  }
  // Before any question, a choice takes its last alternative.
  const std::string seen = Run("ANS,10\r\n=AFIRST=BLAST\r\n:FIRST\r\n*first\r\n:LAST\r\n*last\r\n", {});
  EXPECT_EQ(seen.find("first"), std::string::npos);
  EXPECT_NE(seen.find("last"), std::string::npos);
}

TEST_F(QuestionnaireTest, LevelChangesStayWithinTheScriptsHighest) {
  struct Row {
    const char* lines;
    int16_t level;
  };
  // From 7, "+5" would give 12, above the highest 10, and is dropped. In the third row the same
  // "+5" is dropped and the "+3" after it still counts, which ends at 10.
  for (const Row& row : {Row{"+5", 7}, Row{"+3", 10}, Row{"+5\r\n+3", 10}, Row{"-2", 5},
                         Row{"+x", 7}}) {
    SCOPED_TRACE(row.lines);
    CallerState& caller = node.cycle.caller;
    caller.CallerSecurity = caller.CallerLogonLevel = 7;
    caller.SecurityChanged = false;
    Run(std::string("ANS,10\r\n") + row.lines + "\r\n", {});
    EXPECT_EQ(caller.ScriptMaxLevel, 10);
    EXPECT_EQ(caller.CallerSecurity, row.level);
    EXPECT_EQ(caller.CallerLogonLevel, row.level);
    // A dropped change must not set the mark, since the mark causes a write to the caller's
    // record.
    EXPECT_EQ(caller.SecurityChanged, row.level != 7);
    EXPECT_EQ(caller.MainBoardSecurity, row.level) << "the main board's level follows";
  }
}

TEST_F(QuestionnaireTest, TheTableHoldsAtMost255ScriptLines) {
  // The loader reads from file 2 and expects it open, so the helper opens and closes it around the
  // call.
  auto load = [&](const std::string& lines) {
    dir.Write("BIG.DEF", "ANS,10\r\n" + lines);
    QuestionnaireScript script;
    EXPECT_EQ(NodeFiles(node).Open(2, "BIG.DEF", FileMode::Input), 0);
    EXPECT_TRUE(LoadQuestionnaireScript(node, "HEADER", script));
    NodeFiles(node).Close(2);
    return script;
  };
  std::string shown;
  for (int i = 1; i <= 300; ++i) shown += "*line " + std::to_string(i) + "\r\n";
  QuestionnaireScript script = load(shown);
  ASSERT_EQ(script.entries.size(), 257u);  // 1-based: the header and 255 lines
  EXPECT_EQ(script.entries[1], "HEADER");
  EXPECT_EQ(script.entries[256], "*line 255");

  // Each question takes two entries; one that would take the last entry ends the load.
  std::string asked;
  // Question k lands in entry 2k, so question 127 is in 254 with its slot in 255. Question 128
  // would need 256 and 257, one more than the table has.
  for (int i = 1; i <= 300; ++i) asked += "?question " + std::to_string(i) + "\r\n";
  script = load(asked);
  ASSERT_EQ(script.entries.size(), 256u);
  EXPECT_EQ(script.entries[254], "?question 127");
  EXPECT_EQ(script.entries[255], "!");

  // Labels are upper-cased and trimmed as they load; both values may stand on one line.
  script = load(":  start here  \r\n");
  EXPECT_EQ(script.entries[2], ":START HERE");
  EXPECT_EQ(script.answerFile, "ANS");
  EXPECT_EQ(script.maxLevel, 10);
  EXPECT_FALSE(script.hasLowestLevel);
}

TEST_F(QuestionnaireTest, AnswerFileByteForByte) {
  clock->SetLocalTime(2026, 12, 17, 9, 5, 7);
  const std::string script =
      "ANS\r\n10\r\n"
      "?Before any label?\r\n"
      ":COLOUR\r\n"
      "*[1]\r\n"
      "?Favourite colour?\r\n";
  Run(script, {{"Before any label?", "first answer"}, {"Favourite colour?", "deep blue"}});
  // The empty line after the header is the label of a question that came before any label. The "*"
  // line shows text and leaves nothing in the file.
  EXPECT_EQ(Answers(),
            "ANN LEE 12-17-2026 09:05:07\r\n"
            "\r\n"
            "first answer\r\n"
            "COLOUR\r\n"
            "deep blue\r\n");
  // A second questionnaire appends, with its own header.
  clock->SetLocalTime(2027, 1, 2, 23, 59, 59);
  Run(script, {{"Before any label?", "again"}, {"Favourite colour?", "red"}});
  // The check starts at the second header, so it covers just what the second run appended.
  EXPECT_EQ(Answers().substr(Answers().find("ANN LEE 01-02-2027")),
            "ANN LEE 01-02-2027 23:59:59\r\n\r\nagain\r\nCOLOUR\r\nred\r\n");
}

TEST_F(QuestionnaireTest, AChainKeepsTheVariablesAndWritesOneHeaderPerAnswerFile) {
  dir.Write("B.DEF", "ANS,10\r\n:TWO\r\n*kept [1]\r\n?Two?\r\n&C.DEF\r\n");
  dir.Write("C.DEF", "OTHER,10\r\n:THREE\r\n?Three?\r\n");
  const std::string seen = Run("ANS,10\r\n:ONE\r\n?1One?\r\n&B.DEF\r\n",
                               {{"One?", "1"}, {"Two?", "2"}, {"Three?", "3"}});
  EXPECT_NE(seen.find("kept 1"), std::string::npos);
  // B.DEF writes to the same file as the script before it and adds no header, while C.DEF goes to
  // another file and starts with its own. The "kept 1" above shows that the first script's
  // variable was still set in the second.
  EXPECT_EQ(Answers(), "ANN LEE 01-01-2026 12:00:00\r\nONE\r\n1\r\nTWO\r\n2\r\n");
  EXPECT_EQ(dir.Read("OTHER"), "ANN LEE 01-01-2026 12:00:00\r\nTHREE\r\n3\r\n");
  EXPECT_EQ(node.cycle.CheckResult, TrueValue);
}

TEST_F(QuestionnaireTest, EndingsThatSaveNothing) {
  struct Row {
    const char* script;
    const char* said;
  };
  for (const Row& row : {
           // The caller's level 7 is below the lowest level 8, so the question is not even asked.
           Row{"ANS,10 8\r\n?Asked?\r\n", "Higher security needed for questionnaire"},
           Row{"ANS,10\r\n?Asked?\r\nXbad line\r\n",
               "Invalid line.  Column 1 is <X>.  Must be: * ? = + - > @ & M T <"},
           Row{"ANS,10\r\n?Asked?\r\n\r\n", "Invalid line.  Column 1 is <>."},
           Row{"ANS,10\r\n?Asked?\r\n @\r\n", "Invalid line.  Column 1 is < >."},
           Row{"ANS,10\r\n?Asked?\r\n@\r\n", "Asked?"},
           Row{"ANS,10\r\n>NOWHERE\r\n?Asked?\r\n", "NOWHERE not found!"},
       }) {
    SCOPED_TRACE(row.script);
    // These rows do not use Run, because it insists that each reply is used and some of these
    // scripts end before their question.
    dir.Write("Q.DEF", row.script);
    ScriptedCaller caller(*clock, *port);
    caller.Answer("Asked?", "yes");
    node.cycle.terminal.WorkFileName = "Q.DEF";
    RunQuestionnaireScript(node);
    EXPECT_NE(caller.Transcript().find(row.said), std::string::npos) << caller.Transcript();
    // The answer was given in most rows, yet the file must not even be created, because saving
    // starts only after a complete run.
    EXPECT_FALSE(dir.Exists("ANS"));
    EXPECT_TRUE(node.cycle.caller.QuestionnaireAborted);
    EXPECT_EQ(node.cycle.CheckResult, TrueValue) << "the script was there";
  }
  // A missing script: nothing asked, CheckResult false.
  node.cycle.terminal.WorkFileName = "NONE.DEF";
  // Nothing is found under this name, which is the case that CheckResult tells apart from the
  // aborted runs above.
  RunQuestionnaireScript(node);
  EXPECT_EQ(node.cycle.CheckResult, FalseValue);
}

TEST_F(QuestionnaireTest, AVariableCannotTakeTheChainOutOfItsDirectory) {
  dir.MakeDir("SUB");
  dir.Write("NEXT.DEF", "ANS,10\r\n*in the next one\r\n");
  dir.Write("SUB/NEXT.DEF", "ANS,10\r\n*in the subdirectory\r\n");
  struct Row {
    const char* answer;
    bool chained;
  };
  // Each answer becomes "[1].DEF" with the variable filled in. NUL and COM1 are refused even with
  // the extension, since DOS takes such names as devices.
  for (const Row& row : {Row{"NEXT", true}, Row{"SUB\\NEXT", false}, Row{"SUB/NEXT", false},
                         Row{"C:NEXT", false}, Row{"..\\NEXT", false}, Row{"NUL", false},
                         Row{"COM1", false}}) {
    SCOPED_TRACE(row.answer);
    const std::string seen = Run("ANS,10\r\n?1Which?\r\n&[1].DEF\r\n", {{"Which?", row.answer}});
    EXPECT_EQ(seen.find("in the next one") != std::string::npos, row.chained) << seen;
    // SUB/NEXT.DEF does exist, so its text would show if an answer could lead there.
    EXPECT_EQ(seen.find("in the subdirectory"), std::string::npos);
    // A refused name gives the same result as a missing script.
    EXPECT_EQ(node.cycle.CheckResult, row.chained ? TrueValue : FalseValue);
  }
  // The sysop's own path stays usable.
  const std::string seen = Run("ANS,10\r\n&SUB\\NEXT.DEF\r\n", {});
  EXPECT_NE(seen.find("in the subdirectory"), std::string::npos);
}

TEST_F(QuestionnaireTest, TheRaisedLevelAloneReachesTheRecord) {
  const int number = AddUser("ANN LEE", "SECRET", 7);
  CallerState& caller = node.cycle.caller;
  caller.CallerName = "ANN LEE";
  caller.CallerSecurity = caller.CallerLogonLevel = 7;
  caller.CallerRecordNumber = static_cast<int16_t>(number);
  // The copy in memory is taken before the record on disk changes, so it holds the old city.
  // Writing the whole copy back would undo the other node's change.
  caller.UserRecordBuffer = DiskRecord(number);
  // Another node changes the record meanwhile (the sysop's maintenance, say).
  {
    std::string users = dir.Read("USERS");
    // Records are 128 bytes long, and both the record number and the column count from 1, hence
    // the two subtractions.
    const std::size_t at = static_cast<std::size_t>(number - 1) * 128 + user_columns::City - 1;
    // Eight characters replace eight, so the file keeps its length and the records behind this one
    // do not shift.
    users.replace(at, 8, "NEWTOWN ");
    dir.Write("USERS", users);
  }
  dir.Write("UP.DEF", "ANS,10\r\n+3\r\n");
  EXPECT_TRUE(RunQuestionnaire(node, "UP.DEF"));
  const UserRecord disk = DiskRecord(number);
  // 7 and 3 make 10, which is just within the script's highest level.
  EXPECT_EQ(disk.UserRecSecurity(), 10);
  EXPECT_EQ(disk.UserRecCity().substr(0, 7), "NEWTOWN");
  EXPECT_EQ(caller.UserRecordBuffer.UserRecSecurity(), 10);
  EXPECT_FALSE(RunQuestionnaire(node, "MISSING.DEF"));
}

TEST_F(QuestionnaireTest, TheCommandLogsAnsweredAndAborted) {
  node.config.QuestionnaireMenuFile = "QMENU";
  node.config.QuestionnaireOptionPrefix = "";
  dir.Write("QMENU", "SURVEY   a short survey\r\nBROKEN   a script that gives up\r\n");
  dir.Write("SURVEY.DEF", "ANS,10\r\n?Happy?\r\n");
  dir.Write("BROKEN.DEF", "ANS,10\r\n?Sure?\r\n@\r\n");
  ScriptedCaller caller(*clock, *port);
  caller.Answer("Which questionnaire(s), L)ist ([ENTER] quits)", "survey")
      .Answer("Happy?", "very")
      .Answer("Which questionnaire(s)", "broken")
      .Answer("Sure?", "no")
      .Answer("Which questionnaire(s)", "");
  // A count of 1 means that no questionnaire was named with the command, so the menu question
  // comes back after each one until the empty answer.
  node.cycle.terminal.InputWordCount = 1;
  EXPECT_EQ(RunQuestionnaireCommand(node, 1), Entry::CommandLoopTop);
  EXPECT_EQ(caller.Unanswered(), "");
  EXPECT_TRUE(Logged("SURVEY questionnaire answered")) << LogText();
  EXPECT_TRUE(Logged("BROKEN questionnaire aborted")) << LogText();
  // The reply to "Sure?" is missing here because the "@" line ended that script before anything
  // was saved.
  EXPECT_EQ(Answers(), "ANN LEE 01-01-2026 12:00:00\r\n\r\nvery\r\n");
}

// Saves of one node in a process of its own: `count` questionnaires of three answers.
void SaveFromAnotherProcess(const std::string& directory, const std::string& name, int count) {
  Node node(FakePlatform(directory));
  node.config.NetworkType = 2;
  node.config.MacroVariableCount = 30;
  node.config.KeyboardTimeout = 300;
  node.cycle.caller.CallerName = name;
  std::string typed;
  // All replies are queued in advance, numbered 0 to 2 within each questionnaire, so the reader
  // can tell which question an answer belongs to.
  for (int i = 0; i < count * 3; ++i) typed += name + " answer " + std::to_string(i % 3) + "\r";
  static_cast<FakePort&>(*node.platform.port).QueueInput(typed);
  for (int i = 0; i < count; ++i) {
    node.cycle.terminal.WorkFileName = "SHARED.DEF";
    RunQuestionnaireScript(node);
    // The child leaves by _exit, which runs no destructors or exit handlers; it must not go on
    // with the parent's tests or clean up what the parent still uses.
    if (node.cycle.caller.QuestionnaireAborted) _exit(1);
  }
  _exit(0);
}

TEST_F(QuestionnaireTest, TwoNodesSavingIntoOneAnswerFileLoseNoLine) {
  dir.Write("SHARED.DEF", "ANS,10\r\n:A\r\n?One?\r\n:B\r\n?Two?\r\n:C\r\n?Three?\r\n");
  constexpr int kSaves = 40;
  std::vector<pid_t> children;
  for (const char* name : {"NODE ONE", "NODE TWO"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // This call does not return, so the child never reaches the push or the loop's next fork.
    if (pid == 0) SaveFromAnotherProcess(dir.path(), name, kSaves);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Both children must have ended before the answer file is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Every save is whole: its header, then its three labels and answers, nothing between.
  const std::string answers = Answers();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = answers.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(answers.substr(at, end - at));
  }
  // Two nodes with 40 saves of 7 lines each make 560 lines. A lost or torn line shows up here, and
  // the assertion also keeps the indexes below within the list.
  ASSERT_EQ(lines.size(), 2u * kSaves * 7);
  for (std::size_t i = 0; i < lines.size(); i += 7) {
    // Both names are eight characters long, so the start of the header line tells which node saved
    // this block.
    const std::string name = lines[i].substr(0, 8);
    ASSERT_TRUE(name == "NODE ONE" || name == "NODE TWO") << lines[i];
    for (int q = 0; q < 3; ++q) {
      EXPECT_EQ(lines[i + 1 + 2 * q], std::string(1, static_cast<char>('A' + q)));
      EXPECT_EQ(lines[i + 2 + 2 * q], name + " answer " + std::to_string(q));
    }
  }
}

}  // namespace
}  // namespace morv
