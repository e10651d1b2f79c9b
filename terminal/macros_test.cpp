#include "terminal/macros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "platform/dos_files.h"
#include "terminal/input.h"
#include "tests/support/macro_files.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

struct MacroTest : ::testing::Test {
  MacroTest() {
    UseMacros(f.node);
    f.node.cycle.caller.CallerSecurity = 50;
    f.node.config.KeyboardTimeout = 60;
  }
  // One question as the node asks it; what the caller saw since the last question.
  std::string Ask(const std::string& prompt = "Command") {
    f.node.cycle.OutputLine = prompt;
    f.node.cycle.ModeWord = 1;
    ReadCallerLine(f.node);
    return f.port->TakeOutput();
  }
  void Start(const std::vector<std::string>& lines) {
    WriteMacro(f.dir, "TEST", lines);
    ASSERT_TRUE(StartMacro(f.node, "TEST"));
  }
  // Lines the caller types, each a while after the one before (as a caller answers prompts).
  void Type(const std::string& lines) {
    std::size_t start = 0;
    for (std::size_t cr; (cr = lines.find('\r', start)) != std::string::npos; start = cr + 1) {
      typed += 100;
      f.port->QueueInputAt(f.At(typed), lines.substr(start, cr + 1 - start));
    }
  }
  TerminalState& t() { return f.t(); }
  TerminalFixture f;
  int64_t typed = 0;
};

TEST_F(MacroTest, FirstLineLevelAndContext) {
  struct Row {
    const char* first;
    const char* context;
    bool starts;
  } rows[] = {{"50/M", "MR", true},     {"50/M", "FD", false},   {"51/M", "MR", false},
              {"50/MJ/", "MJ", true},   {"50/MJ/", "MJX", false}, {"50/MJ/", "MR", false},
              {"HELLO", "FD", true},    {"99999", "MR", false},  {"", "MR", true}};
  for (const Row& row : rows) {
    WriteMacro(f.dir, "FIRST", {row.first, "ANSWER"});
    f.node.cycle.core.CommandContext = row.context;
    t().MacroRunning = false;
    EXPECT_EQ(StartMacro(f.node, "FIRST"), row.starts) << row.first << " in " << row.context;
    EXPECT_EQ(t().MacroRunning, row.starts);
    EXPECT_EQ(f.node.files->IsOpen(6), row.starts) << "a refused macro's file is closed";
  }
}

TEST_F(MacroTest, NamesThatStartNothing) {
  WriteMacro(f.dir, "GOOD", {"0", "X"});
  for (const char* name : {"CON", "COM1", "NUL.MCR", "MISSING", "TOOLONGNAME", "A*", "GOOD.TOOLONG"}) {
    EXPECT_FALSE(StartMacro(f.node, name)) << name;
  }
  EXPECT_TRUE(StartMacro(f.node, "good"));
  EXPECT_TRUE(StartMacro(f.node, "C:\\GOOD.MCR"));
}

TEST_F(MacroTest, NumberedPromptAsksTheCallerIntoAVariable) {
  Start({"0", "{3 Your city", "{*0You said [3]", "DONE"});
  Type("New York\r");
  std::string out = Ask();
  EXPECT_EQ(t().MacroVariables[3], "New York");
  EXPECT_NE(out.find("Your city? New York"), std::string::npos);
  EXPECT_NE(out.find("You said New York"), std::string::npos);
  EXPECT_EQ(t().TypedLine, "DONE");
}

TEST_F(MacroTest, SelectBlockMatchesUpperCaseLabelsOnly) {
  Start({"0", "{:=2 yes", "{ON 2", "{==yes", "LOWER", "{==YES", "UPPER", "{==NO", "NOT", "{END ON",
         "AFTER"});
  Ask();
  EXPECT_EQ(t().TypedLine, "UPPER");
  Ask();
  EXPECT_EQ(t().TypedLine, "AFTER") << "END ON ends the block";
  EXPECT_EQ(t().MacroSelect, 0);
}

TEST_F(MacroTest, CommandPairsByPosition) {
  struct Row {
    const char* line;
    const char* answer;  // what the question gets
    const char* shown;   // text the caller sees
  } rows[] = {{"{*0Hello", "NEXT", "Hello"},
              {"{0*Across", "NEXT", "Across"},  // a pair across two cells: *0's
              {"{XYZ", "{XYZ", ""},             // no such pair: the whole line answers
              {"{/* note", "NEXT", ""},
              {"{STY|N", "NEXT", ""}};
  for (const Row& row : rows) {
    Start({"0", row.line, "NEXT"});
    std::string out = Ask();
    EXPECT_EQ(t().TypedLine, row.answer) << row.line;
    if (*row.shown) {
      EXPECT_NE(out.find(row.shown), std::string::npos) << row.line;
    }
    t().MacroRunning = false;
    t().TypeAhead.clear();
  }
  Start({"0", "{STY|N", "NEXT"});
  Ask();
  EXPECT_EQ(t().TypeAhead, "Y\rN\r") << "for the questions after this one";
}

TEST_F(MacroTest, TypedFilePausesEachPageAndStopsAtAPrompt) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "Line " + std::to_string(i) + "\r\n";
  f.dir.Write("LONG.TXT", text);
  t().PageLength = 23;
  Start({"0", "{*F LONG.TXT", "AFTER"});
  Type("\r");   // the first page's prompt: go on
  Type("N\r");  // the second's: stop
  std::string out = Ask();
  EXPECT_NE(out.find("Line 22\r\n"), std::string::npos);
  EXPECT_NE(out.find("Line 45\r\n"), std::string::npos);
  EXPECT_EQ(out.find("Line 80\r\n"), std::string::npos) << "stopped at the second prompt";
  EXPECT_NE(out.find("More"), std::string::npos);
  EXPECT_EQ(t().TypedLine, "AFTER") << "the macro goes on after the stop";
  EXPECT_FALSE(t().MacroTypingPaused);
}

TEST_F(MacroTest, TemplateListingOfFields) {
  f.dir.Write("PEOPLE.CSV", "Ann,Oslo,30\r\nBob,Rome,41\r\n");
  Start({"0", "{<< PEOPLE.CSV /F 3", "Name: [1] City: [2] Age: [3]", "{END", "AFTER"});
  std::string out = Ask();
  EXPECT_NE(out.find("Name: Ann City: Oslo Age: 30\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Name: Bob City: Rome Age: 41\r\n"), std::string::npos);
  EXPECT_EQ(t().TypedLine, "AFTER");
  EXPECT_TRUE(t().MacroTemplate.empty());
}

TEST_F(MacroTest, AnswerChecks) {
  struct Row {
    const char* check;
    const char* typed;    // a refused answer, then an accepted one
    const char* accepted;
  } rows[] = {{"{LV,Y,N", "YES\ry\r", "y"},
              {"{NV 1 10", "11\rabc\r10\r", "10"},
              {"{CV B D", "E\rc\r", "c"}};
  for (const Row& row : rows) {
    Start({"0", row.check, "{5 Answer", "{M@"});
    Type(row.typed);
    std::string out = Ask();
    EXPECT_EQ(t().MacroVariables[5], row.accepted) << row.check;
    EXPECT_NE(out.find("Invalid answer <"), std::string::npos) << row.check;
    EXPECT_FALSE(t().AnswerCheckPending);
  }
}

TEST_F(MacroTest, ChainsThatFailOrLoopEnd) {
  // A device or a missing macro: the running one goes on.
  Start({"0", "{M!COM1", "{M!NOWHERE", "STILL HERE"});
  Ask();
  EXPECT_EQ(t().TypedLine, "STILL HERE");
  // A macro that names itself gives the node back after 64 chains.
  WriteMacro(f.dir, "LOOP", {"0", "{M!LOOP"});
  ASSERT_TRUE(StartMacro(f.node, "LOOP"));
  Ask();
  EXPECT_FALSE(t().MacroRunning);
  EXPECT_EQ(t().InputWordCount, 0);
  // Found but refused by its level: the chain ends the macro.
  WriteMacro(f.dir, "HIGH", {"90", "NEVER"});
  Start({"0", "{M!HIGH", "NOT REACHED"});
  Ask();
  EXPECT_FALSE(t().MacroRunning);
  EXPECT_EQ(t().InputWordCount, 0);
}

TEST_F(MacroTest, AMacroNamedAsAnAnswerAnswersInItsPlaceAndCannotLoop) {
  // Named by a stacked answer: its line is that answer (it once stayed behind the name, which
  // started the macro again and again).
  WriteMacro(f.dir, "ONE", {"0", "FIRST"});
  Type("X;ONE\r");
  f.node.cycle.OutputLine = "Command";
  GetNextAnswer(f.node);
  EXPECT_EQ(t().InputWords[t().WordIndex], "X");
  f.node.cycle.OutputLine = "Next";
  GetNextAnswer(f.node);
  EXPECT_EQ(t().InputWords[t().WordIndex], "FIRST");
  EXPECT_FALSE(t().MacroRunning);
  // A macro whose answer names itself: the read ends with the name as the answer.
  WriteMacro(f.dir, "SELF", {"0", "SELF"});
  Type("SELF\r");
  f.node.cycle.OutputLine = "Command";
  GetNextAnswer(f.node);
  EXPECT_EQ(t().InputWords[t().WordIndex], "SELF");
  EXPECT_FALSE(f.node.gone());
}

TEST_F(MacroTest, ACallersAnswerInAFileNameMustBeABareName) {
  f.dir.Write("SECRET.TXT", "TOP SECRET\r\n");
  f.dir.MakeDir("GUEST");
  Start({"0", "{1 Name", "{*F [1]", "{>> C:\\GUEST\\[1]", "[1] was here", "{END", "AFTER"});
  Type("..\\SECRET.TXT\r");
  std::string out = Ask();
  EXPECT_EQ(out.find("TOP SECRET"), std::string::npos);
  EXPECT_EQ(f.dir.Read("SECRET.TXT"), "TOP SECRET\r\n");
  EXPECT_EQ(t().TypedLine, "AFTER");
  // A bare answer is used.
  Start({"0", "{1 Name", "{>> C:\\GUEST\\[1].TXT", "[1] was here", "{END", "AFTER"});
  Type("BOB\r");
  Ask();
  EXPECT_EQ(f.dir.Read("GUEST/BOB.TXT"), "BOB was here\r\n");
}

}  // namespace
}  // namespace morv
