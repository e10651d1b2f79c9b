/*
 * Drives the line-input routine through a fake port, console and clock, and checks both the
 * answers it leaves in the terminal state and the exact bytes the caller sees. Most tests queue
 * keys first, then ask a question, since the read returns only when a line ends, the caller is
 * gone or a macro ends it. Splitting is tested directly on a prepared line, and the other tests go
 * through the full read, either by one prompt or by the call that hands out stacked answers in
 * turn. Time-outs are measured on the fixture's clock, from the moment the prompt is asked.
 */
#include "terminal/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "terminal/macros.h"
#include "terminal/output.h"
#include "tests/support/macro_files.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Answers are counted from 1, so slot 0 is left out. MaxWords is the last slot filled; the slots
// after it may hold leftovers, such as the emptied place of an "NS".
std::vector<std::string> Words(TerminalState& t) {
  std::vector<std::string> words;
  for (int i = 1; i <= t.MaxWords && i < static_cast<int>(t.InputWords.size()); ++i) {
    words.push_back(t.InputWords[i]);
  }
  return words;
}

// The search goes on one character after each hit, so overlapping matches would count separately.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Asks a question the way the command code does and returns what the caller saw after the
// prompt.
std::string Ask(TerminalFixture& f, const std::string& prompt) {
  // The mode must be set before each question: 3 would check the line already in TypedLine and 2
  // would resume with a pressed key, both without showing the prompt.
  f.node.cycle.OutputLine = prompt;
  f.node.cycle.ModeWord = 1;
  ReadCallerLine(f.node);
  // The port's output is not taken here, so a second question on the same fixture returns the text
  // of the first as well, and counts made on it are running totals.
  return f.port->output();
}

struct SplitCase {
  const char* name;
  std::string line;
  bool noContinuousWord;
  bool semicolonOnly;
  std::vector<std::string> words;
  bool nonStop;
  bool autoLogoff;
  // A split at blanks or commas leaves the trimmed line in TypedLine, with its inner blanks as
  // typed: "  A   B  " becomes "A   B". A split at ";" leaves the line untouched.
  std::string typedLineAfter;
};
// The case shows by its name in test output.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Ten words more than MaxStackedAnswers, to show that the split stops at the fiftieth and drops
// the rest.
std::string SixtyWords() {
  std::string line;
  for (int i = 1; i <= 60; ++i) line += (i > 1 ? " W" : "W") + std::to_string(i);
  return line;
}

std::vector<std::string> FiftyWords() {
  std::vector<std::string> words;
  for (int i = 1; i <= 50; ++i) words.push_back("W" + std::to_string(i));
  return words;
}

TEST_P(SplitTest, Splits) {
  const SplitCase& c = GetParam();
  TerminalFixture f;
  TerminalState& t = f.t();
  t.TypedLine = c.line;
  // ReadCallerLine sets both to 1 before it splits. The first answer is already counted by that 1,
  // and the split only adds the later pieces, so a direct call needs the same start.
  t.InputWordCount = 1;
  t.MaxWords = 1;
  t.NoContinuousWord = c.noContinuousWord;
  t.SplitAtSemicolonOnly = c.semicolonOnly;
  SplitStackedAnswers(f.node);
  EXPECT_EQ(Words(t), c.words);
  EXPECT_EQ(t.InputWordCount, static_cast<int>(c.words.size()));
  EXPECT_EQ(t.NonStopOutput, c.nonStop);
  EXPECT_EQ(t.AutoLogoffRequested, c.autoLogoff);
  EXPECT_EQ(f.port->output().find("Auto-logoff requested") != std::string::npos, c.autoLogoff);
  EXPECT_EQ(t.TypedLine, c.typedLineAfter);
  EXPECT_FALSE(t.NoContinuousWord);
}

// In "D;X;NS" the third piece switches non-stop on, then its slot is emptied and both counts step
// back, leaving D and X. A stacked "C" stays as a word, and after "J" it gives non-stop only when
// PageLength is below 1. A lone "ns" is stored as "C" while TypedLine keeps "ns". An empty piece
// counts when a separator follows it, as in "D;;X", but not at the end, as in "A;". Only the last
// piece is cut to 128 characters.
INSTANTIATE_TEST_SUITE_P(
    Input, SplitTest,
    ::testing::Values(
        SplitCase{"CommandAnswerAndNonStop", "D;X;NS", false, false, {"D", "X"}, true, false, "D;X;NS"},
        SplitCase{"BlanksAndAutoLogoff", "D FILE /G", false, false, {"D", "FILE"}, false, true, "D FILE /G"},
        SplitCase{"AllBlanksIsOneAnswer", "   ", false, false, {"   "}, false, false, "   "},
        SplitCase{"CommaSplits", "A,B", false, false, {"A", "B"}, false, false, "A,B"},
        SplitCase{"BlankBeforeComma", "A B,C", false, false, {"A", "B,C"}, false, false, "A B,C"},
        SplitCase{"EmptyPieceIsAnEmptyAnswer", "D;;X", false, false, {"D", "", "X"}, false, false, "D;;X"},
        SplitCase{"FiftyAnswersAtMost", SixtyWords(), false, false, FiftyWords(), false, false, SixtyWords()},
        SplitCase{"JumpTextCIsNoNonStop", "J C", false, false, {"J", "C"}, false, false, "J C"},
        SplitCase{"TrimmedAndCollapsed", "  A   B  ", false, false, {"A", "B"}, false, false, "A   B"},
        SplitCase{"LoneNsBecomesC", "ns", false, false, {"C"}, true, false, "ns"},
        SplitCase{"LoneC", "c", false, false, {"c"}, true, false, "c"},
        SplitCase{"CNotContinuousWhenAsked", "X;C", true, false, {"X", "C"}, false, false, "X;C"},
        SplitCase{"SemicolonOnly", "A B", false, true, {"A B"}, false, false, "A B"},
        SplitCase{"TrailingSeparator", "A;", false, false, {"A"}, false, false, "A;"},
        SplitCase{"LastPieceCutAt128", "A;" + std::string(200, 'x'), false, false,
                  {"A", std::string(128, 'x')}, false, false, "A;" + std::string(200, 'x')}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Input, ReadsEchoesAndSplitsALine) {
  TerminalFixture f;
  f.port->QueueInput("L;2;ns\r");
  std::string out = Ask(f, "Command");
  EXPECT_EQ(out, "Command? L;2;ns\r\n");
  EXPECT_EQ(f.t().TypedLine, "L;2;ns");
  // The "ns" is used up as an option, so it is missing from the words although TypedLine still
  // holds the whole line.
  EXPECT_EQ(Words(f.t()), (std::vector<std::string>{"L", "2"}));
  EXPECT_TRUE(f.t().NonStopOutput);
  EXPECT_FALSE(f.node.gone());
  EXPECT_EQ(f.console->text(), "Command? L;2;ns\r\n");
}

TEST(Input, EraseAndIgnoredKeys) {
  TerminalFixture f;
  // The backspace erases "b", the control character and "^" are dropped without echo, and DEL
  // erases "c", which leaves "ad". The literal is broken before "d" because a hex escape would
  // take that letter in as another digit.
  f.port->QueueInput("ab\bc\x01^\x7f" "d\r");
  std::string out = Ask(f, "Q");
  EXPECT_EQ(f.t().TypedLine, "ad");
  EXPECT_EQ(out, "Q? ab\b \bc\b \bd\r\n");
}

struct TurboCase {
  const char* name;
  std::string typed;
  std::string line;
  int words;
  std::string echo;
};
// The case shows by its name in test output.
void PrintTo(const TurboCase& c, std::ostream* os) { *os << c.name; }

// Covers the three ways a first key acts while PromptTurboKey is set. An ordinary key is the whole
// answer and the rest stays in the port; a blank is echoed but clears the line, so the word count
// is 0; a "/" is echoed, not stored, and turns the single-key mode off so that a full line can
// follow.
class TurboKeyTest : public ::testing::TestWithParam<TurboCase> {};

TEST_P(TurboKeyTest, FirstKeyAnswers) {
  const TurboCase& c = GetParam();
  TerminalFixture f;
  f.t().PromptTurboKey = 1;
  f.port->QueueInput(c.typed);
  std::string out = Ask(f, "Continue");
  EXPECT_EQ(f.t().TypedLine, c.line);
  EXPECT_EQ(f.t().InputWordCount, c.words);
  EXPECT_EQ(out, "Continue! " + c.echo + "\r\n");
  EXPECT_EQ(f.t().PromptTurboKey, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Input, TurboKeyTest,
    ::testing::Values(TurboCase{"OneKey", "Yrest", "Y", 1, "Y"},
                      TurboCase{"BlankIsEmpty", " ", "", 0, " "},
                      TurboCase{"SlashGivesFullLine", "/WORD\r", "WORD", 1, "/WORD"}),
    [](const auto& param) { return std::string(param.param.name); });

// The 513th key finds the line full: it is neither stored nor echoed, the notice goes out and the
// line ends there. The last 7 keys and the Enter stay unread in the port.
TEST(Input, FiveHundredTwelveCharactersEndTheLine) {
  TerminalFixture f;
  f.port->QueueInput(std::string(520, 'k') + "\r");
  std::string out = Ask(f, "Text");
  EXPECT_EQ(f.t().TypedLine, std::string(512, 'k'));
  EXPECT_NE(out.find("Input too long!\r\n"), std::string::npos);
  EXPECT_EQ(Count(out, "k"), 512);
}

TEST(Input, LinesOverFourThousandFromTypeAheadAreAskedAgain) {
  TerminalFixture f;
  f.node.cycle.caller.CallerFirstName = "Ann";
  // Type-ahead that holds a whole line skips the 512 limit for typed keys, so only the check for
  // more than 4000 can refuse it. That line is gone from the type-ahead by the second prompt,
  // which then reads "ok" from the port.
  f.t().TypeAhead = std::string(4001, 'z') + "\r";
  f.port->QueueInput("ok\r");
  std::string out = Ask(f, "Text");
  EXPECT_NE(out.find("Try again, Ann\r\n"), std::string::npos);
  EXPECT_EQ(Count(out, "Text? "), 2);
  EXPECT_EQ(f.t().TypedLine, "ok");
}

TEST(Input, CountDownWarnsThenTimesOut) {
  TerminalFixture f;
  f.node.config.KeyboardTimeout = 60;
  ScratchCallersLog log(f.node);
  std::string out = Ask(f, "Command");
  EXPECT_TRUE(f.node.gone());
  EXPECT_TRUE(f.t().TimedOut);
  EXPECT_EQ(f.t().AutoLogoffDone, "ALO");
  EXPECT_GE(f.Elapsed(), 60000);
  EXPECT_LE(f.Elapsed(), 60100);
  // The warning comes once less than 20 of the 60 seconds are left. The numbers carry a leading
  // blank, hence the double and triple blanks in this text.
  const std::string warning = "\a\r\nAuto-Logoff in  20 seconds...\r\n\aPress Enter to cancel   20";
  EXPECT_NE(out.find(warning), std::string::npos) << out;
  // Each later step erases two characters and writes two, so the number is cut to its last two: 19
  // loses its leading blank and 1 keeps it.
  EXPECT_NE(out.find("\b \b\b \b19"), std::string::npos);
  EXPECT_NE(out.find("\b \b\b \b 1"), std::string::npos);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Sleep disconnect"});
}

TEST(Input, EnterCancelsTheCountDownAndTheNextPromptHasAFullDeadline) {
  TerminalFixture f;
  f.node.config.KeyboardTimeout = 60;
  f.port->QueueInputAt(f.At(45000), "\r");
  std::string out = Ask(f, "Command");
  EXPECT_FALSE(f.node.gone());
  EXPECT_EQ(Count(out, "Auto-Logoff in"), 1);
  const int64_t second = f.Elapsed();
  // 39 seconds into the second prompt is just short of the 40 at which a warning would start. Had
  // the first deadline been kept, the caller would be gone by then.
  f.port->QueueInputAt(f.At(second + 39000), "x\r");
  out = Ask(f, "Command");
  EXPECT_FALSE(f.node.gone());
  EXPECT_EQ(Count(out, "Auto-Logoff in"), 1);  // none at the second prompt
  EXPECT_EQ(f.t().TypedLine, "x");
}

// AutoLogoffDone stays "ALO" after the first time-out as no key clears it, so the second prompt
// ends as soon as less than 20 seconds are left, without a count-down. Without a requested logoff
// the deadline is 60 seconds again, so that takes 40. With one, the request still stands and the
// deadline is only 20 seconds away, so the prompt ends almost at once.
TEST(Input, AfterATimeOutTheNextPromptTimesOutWithoutWarning) {
  struct Row {
    bool autoLogoff;
    int64_t minElapsed;
    int64_t maxElapsed;
    const char* log;
  } rows[] = {{false, 40000, 40100, "Sleep disconnect"}, {true, 0, 100, "Auto-logoff"}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.node.config.KeyboardTimeout = 60;
    f.t().AutoLogoffRequested = row.autoLogoff;
    ScratchCallersLog callers(f.node);
    Ask(f, "Command");
    const std::vector<std::string> lines = callers.Lines();
    const int logLines = static_cast<int>(lines.size());
    const std::string log = lines.empty() ? std::string() : lines.back();
    ASSERT_TRUE(f.node.gone());
    EXPECT_EQ(f.t().TimedOut, !row.autoLogoff);
    EXPECT_EQ(log, row.log);
    // The cycle takes the caller to the logoff path, which asks one more question.
    f.node.cycle.ModeWord = 1;
    // Drops the first prompt's output, count-down included, so that the search below sees only the
    // second question.
    f.port->TakeOutput();
    const int64_t before = f.Elapsed();
    std::string out = Ask(f, "Leave a comment");
    EXPECT_TRUE(f.node.gone());
    EXPECT_GE(f.Elapsed() - before, row.minElapsed);
    EXPECT_LE(f.Elapsed() - before, row.maxElapsed);
    EXPECT_EQ(out.find("Auto-Logoff in"), std::string::npos);
    EXPECT_EQ(logLines, 1);
  }
}

// The dots start once enough separators stand before the key: 2 as a rule, 3 when the individual
// field has both a start and a length, and one fewer when the line starts at word 2. In "John
// Smith secret" the "s" of the last word is the first key with two blanks before it. A ";" in the
// line makes it the separator instead, and blanks and ";" are shown as typed even among the dots.
TEST(Input, DotEchoOnTheThirdWordOfTheNameLine) {
  struct Row {
    const char* typed;
    int16_t fieldLength;
    const char* echo;
    int startWord;
  } rows[] = {{"John Smith secret", 0, "John Smith ......", 1},
              {"John;Smith;pw;x", 0, "John;Smith;..;.", 1},
              {"Ann Lee", 0, "Ann Lee", 1},
              {"A B C dd", 5, "A B C ..", 1},
              // Typed at the last-name question: the password is the second word.
              {"Smith secret", 0, "Smith ......", 2},
              {"Lee", 0, "Lee", 2}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.node.config.IndividualFieldStart = row.fieldLength > 0 ? 10 : 0;
    f.node.config.IndividualFieldLength = row.fieldLength;
    f.t().NameLineInput = true;
    f.t().NameLineStartWord = static_cast<int16_t>(row.startWord);
    f.port->QueueInput(std::string(row.typed) + "\r");
    std::string out = Ask(f, "What is your first name");
    EXPECT_EQ(out, std::string("What is your first name? ") + row.echo + "\r\n");
    EXPECT_EQ(f.console->text(), out);
    EXPECT_EQ(f.t().TypedLine, row.typed);
    EXPECT_FALSE(f.t().DotEcho);
  }
}

TEST(Input, ParityCheckEndsWithTheFirstLine) {
  TerminalFixture f;
  f.t().ParityCheckPending = true;
  f.t().GraphicsMode = 2;
  // 0x8d is 141, an Enter whose three set bits bring the parity bit on under even parity. It
  // switches the line to 7 data bits, and masked to 13 it then ends the line like any Enter.
  f.port->QueueInput("Bo\x7f" "b\x8d");  // DEL ignored while the check runs; CR with bit 7
  Ask(f, "Name");
  EXPECT_EQ(f.t().TypedLine, "Bob");
  EXPECT_EQ(f.port->line, LineSettings::SevenEvenOne);
  EXPECT_FALSE(f.t().EightBitLine);
  EXPECT_EQ(f.t().GraphicsMode, 0);
  EXPECT_FALSE(f.t().ParityCheckPending);

  // An 8-bit caller: the first line ends the check, so DEL erases and a later 141 is a
  // character like any other.
  TerminalFixture eight;
  eight.t().ParityCheckPending = true;
  eight.port->QueueInput("Ann\r");
  Ask(eight, "Name");
  eight.port->QueueInput("xy\x7f\x8d\r");
  Ask(eight, "City");
  EXPECT_EQ(eight.t().TypedLine, "x\x8d");
  EXPECT_EQ(eight.port->line, LineSettings::EightNoneOne);
  EXPECT_TRUE(eight.t().EightBitLine);
}

// In the third row the escape is dropped, while the bell, code 7, is an erase key and takes the
// "e" of "title" before "y" is added. In the last row the leading "/" is removed because
// CallerTurboKey is off. With DotEcho set beforehand the prompt carries the notice about dots.
TEST(Input, TypeAheadLinesEchoByTheTypedKeyRules) {
  struct Row {
    const char* typeAhead;
    bool dotEcho;
    const char* line;
    const char* echo;
  } rows[] = {{"ab\bc\r", false, "ac", "ab\b \bc"},
              {"sec ret\r", true, "sec ret", "... ..."},
              {"x\x1b]0;title\x07y\r", false, "x]0;titly", "x]0;title\b \by"},
              {"/cmd\r", false, "cmd", "cmd"}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.t().TypeAhead = row.typeAhead;
    f.t().DotEcho = row.dotEcho;
    std::string out = Ask(f, "Password");
    EXPECT_EQ(f.t().TypedLine, row.line);
    const std::string prompt = row.dotEcho ? "Password (dots will echo)? " : "Password? ";
    EXPECT_EQ(out, prompt + row.echo + "\r\n");
  }
}

// The first question is answered in two rounds. The macro first asks its own prompt, and "Bob"
// goes into variable 3 instead of ending the read; then its next line becomes the answer to
// "Command".
TEST(Input, MacroAnswersAsksIntoVariablesAndEnds) {
  TerminalFixture f;
  UseMacros(f.node);
  WriteMacro(f.dir, "ASK", {"0", "{3 Your name", "HELLO\x1b[2J", "{M@"});
  ASSERT_TRUE(StartMacro(f.node, "ASK"));
  f.port->QueueInputAt(f.At(1000), "Bob\r");
  std::string out = Ask(f, "Command");
  EXPECT_EQ(f.t().MacroVariables[3], "Bob");
  EXPECT_EQ(f.t().TypedLine, "HELLO\x1b[2J");  // the macro's line as written
  EXPECT_NE(out.find("Your name? Bob\r\n"), std::string::npos);
  EXPECT_NE(out.find("HELLO[2J\r\n"), std::string::npos);  // echoed, never raw
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // The macro has run out: the next question gets no answer.
  Ask(f, "Command");
  EXPECT_EQ(f.t().InputWordCount, 0);
  EXPECT_EQ(f.t().WordLimit, 0);
  EXPECT_FALSE(f.t().MacroRunning);
}

// Names are turned down in two places. ReadCallerLine never offers a line that was echoed in dots,
// nor a typed one with a point, such as "HELLO.X" or "NUL.TXT". Device names, drives, directories
// and wildcards do reach the macro unit, which must refuse them itself.
TEST(Input, AnswersOfferedAsMacroNames) {
  struct Row {
    const char* typed;
    bool dotEcho;
    bool nameLine;
    bool offered;
  } rows[] = {{"HELLO", false, false, true},
              {"HELLO.X", false, false, false},
              {"secret", true, false, false},
              {"John Smith secret", false, true, false},
              {"CON", false, false, false},
              {"com1", false, false, false},
              {"lpt3", false, false, false},
              {"NUL.TXT", false, false, false},
              {"C:FOO", false, false, false},
              {"\\DIR\\FOO", false, false, false},
              {"dir/foo", false, false, false},
              {"FO*", false, false, false},
              // Another system's device names are plain words here.
              {"CONS", false, false, true},
              {"SCRN", false, false, true},
              {"kybd", false, false, true}};
  for (const Row& row : rows) {
    TerminalFixture f;
    UseMacros(f.node);
    // Each name below would start a macro (that sets variable 1), if it were offered.
    for (const char* name : {"HELLO", "HELLO.X", "SECRET", "JOHN", "FOO", "DIR/FOO.MCR", "FO",
                             "CONS", "SCRN", "KYBD"}) {
      WriteMacro(f.dir, name, {"0", "{:=1 STARTED"});
    }
    f.t().DotEcho = row.dotEcho;
    f.t().NameLineInput = row.nameLine;
    // The word offered is the one WordIndex points to, and index 0 is never offered. GetNextAnswer
    // would set this to 1, but Ask calls the read directly.
    f.t().WordIndex = 1;
    f.t().WholeLineAnswer = row.nameLine;
    f.port->QueueInput(std::string(row.typed) + "\r");
    Ask(f, "Answer");
    EXPECT_EQ(f.t().MacroVariables[1] == "STARTED", row.offered) << row.typed;
    EXPECT_EQ(f.node.cycle.caller.SecurityViolationCount, 0) << row.typed << ": no violation";
  }
}

TEST(Input, StackedAnswersAreTakenInOrder) {
  TerminalFixture f;
  f.port->QueueInput("D;X;Y\r");
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    f.node.cycle.OutputLine = "Question";
    GetNextAnswer(f.node);
    answers.push_back(f.t().TypedLine);
  }
  // The first call asks and leaves the whole line in TypedLine, not just "D". It sets WordLimit to
  // 3 and WordIndex to 1, so the next two calls step through slots 2 and 3 without a prompt, and
  // the fourth asks again.
  EXPECT_EQ(answers, (std::vector<std::string>{"D;X;Y", "X", "Y"}));
  EXPECT_EQ(f.t().InputWords[f.t().WordIndex], "Y");
  EXPECT_EQ(Count(f.port->output(), "Question? "), 1);
  f.port->QueueInput("Z\r");
  f.node.cycle.OutputLine = "Question";
  GetNextAnswer(f.node);
  EXPECT_EQ(f.t().TypedLine, "Z");
  EXPECT_EQ(Count(f.port->output(), "Question? "), 2);
}

// The "C" keeps its slot when the line is split, so it has to be passed over when the answers are
// handed out. That happens from the second answer on, and only if the second character of
// CommandContext is there and not blank, as in "MR".
TEST(Input, StackedCIsTheNonStopWordInACommand) {
  struct Row {
    bool noContinuousWord;
    const char* second;
  } rows[] = {{false, "5"}, {true, "C"}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.node.cycle.core.CommandContext = "MR";
    f.port->QueueInput("R;C;5\r");
    f.node.cycle.OutputLine = "Command";
    GetNextAnswer(f.node);
    // Set between the two calls because GetNextAnswer clears the flag before it returns.
    f.t().NoContinuousWord = row.noContinuousWord;
    GetNextAnswer(f.node);
    EXPECT_EQ(f.t().TypedLine, row.second);
  }
}

TEST(Input, RefusedAnswerIsAskedAgain) {
  TerminalFixture f;
  f.t().AnswerCheckPending = true;
  f.t().NumericAnswerRange = true;
  f.t().AnswerLow = "5";
  f.t().AnswerHigh = "5";
  f.port->QueueInput("9\r5\r");
  std::string out = Ask(f, "Pick 1-5");
  EXPECT_EQ(f.t().TypedLine, "5");
  EXPECT_NE(out.find("Invalid answer <9>\r\n"), std::string::npos);
  // The repeated question reuses the saved text, which already ends in "? ", so the ending is not
  // added twice. Accepting the 5 then clears SavedPrompt.
  EXPECT_EQ(Count(out, "Pick 1-5? "), 2);
  EXPECT_EQ(f.t().SavedPrompt, "");
}

// Answers of four characters or more set no flag: "yess" is refused by its length before the
// comparison, which would otherwise see only "YES". The read-again and kill flags are set but not
// cleared by the read, so each row needs its own fixture.
TEST(Input, ShortAnswerFlags) {
  struct Row {
    const char* typed;
    bool yes;
    bool stopped;
    bool readAgain;
    bool kill;
  } rows[] = {{"y", true, false, false, false},   {"YES", true, false, false, false},
              {"yess", false, false, false, false}, {"no", false, true, false, false},
              {"q", false, true, false, false},   {"re", false, false, true, false},
              {"k", false, false, false, true}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.port->QueueInput(std::string(row.typed) + "\r");
    Ask(f, "Sure");
    EXPECT_EQ(f.t().YesAnswer, row.yes) << row.typed;
    EXPECT_EQ(f.t().OutputStopped, row.stopped) << row.typed;
    EXPECT_EQ(f.t().ReadAgainAnswer, row.readAgain) << row.typed;
    EXPECT_EQ(f.t().KillAnswer, row.kill) << row.typed;
  }
}

TEST(Input, LocalLogonReadsTheKeyboard) {
  TerminalFixture f;
  f.node.cycle.core.LocalSession = true;
  BuildLineEnd(f.node);
  // Waits in the port for the whole test: a local logon never reads the port, nor is anything
  // echoed to it.
  f.port->QueueInput("ignored\r");
  f.console->QueueKey("h");
  f.console->QueueKey(FakeConsole::Extended(59));  // F1: no sysop handler, dropped
  f.console->QueueKey("i");
  f.console->QueueKey("\r");
  Ask(f, "Name");
  EXPECT_EQ(f.t().TypedLine, "hi");
  EXPECT_EQ(f.port->output(), "");
  EXPECT_EQ(f.console->text(), "Name? hi\r\n");
}

TEST(Input, CarrierLossLeavesNoAnswer) {
  TerminalFixture f;
  // No Enter follows, so the read is still waiting when the carrier drops and the two letters
  // never become an answer.
  f.port->QueueInput("ab");
  f.port->DropCarrierAt(f.At(1000));
  Ask(f, "Name");
  EXPECT_TRUE(f.node.gone());
  EXPECT_EQ(f.t().InputWordCount, 0);
  GetNextAnswer(f.node);
  EXPECT_EQ(f.t().WordLimit, 0);
}

// Setting the answers aside copies the slots with WordLimit and WordIndex, so they outlive the
// discard, which empties every slot. Once restored, the limit is 3 and the index 1 again, and the
// next call hands out "B" from slot 2 without asking.
TEST(Input, DiscardAndSaveRestore) {
  TerminalFixture f;
  f.port->QueueInput("A;B;C\r");
  f.node.cycle.OutputLine = "Q";
  GetNextAnswer(f.node);
  SaveRestoreAnswers(f.node, 1);
  f.port->QueueInput("noise");
  DiscardPendingInput(f.node);
  EXPECT_EQ(f.port->Pending(), 0u);
  EXPECT_EQ(f.t().WordLimit, 0);
  EXPECT_EQ(f.t().InputWords[2], "");
  SaveRestoreAnswers(f.node, 2);
  f.node.cycle.OutputLine = "Q";
  GetNextAnswer(f.node);
  EXPECT_EQ(f.t().TypedLine, "B");
}

}  // namespace
}  // namespace morv
