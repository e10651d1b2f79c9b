/*
 * Drives the toggle menu and the text colour, graphics and echo questions against a simulated
 * terminal, then checks both the text sent and the state left behind. A test builds a Prefs,
 * queues the caller's answers with a carriage return after each, calls the function and takes the
 * output. The queue has to hold enough empty answers to end the questions that the call brings up.
 * State stays in the node, so a second call in the same test starts from what the first one left.
 */
#include "callers/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/user_file.h"
#include "core/seams.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

constexpr char Emphasis[] = "\x1b[1;33m";

// The tests make this as a local variable, not as a gtest fixture, so one test can start over with
// fresh state. The emphasis colour is set because highlighting is refused without one.
struct Prefs : TerminalFixture {
  Prefs() {
    node.config.ConfiguredEmphasis = Emphasis;
    t().LineFeedsOn = true;
  }
  // Taking the output also empties it: later checks in a test rely on seeing just what was sent
  // since the last call.
  std::string Out() { return port->TakeOutput(); }
  static bool Holds(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
  }
};

struct ToggleCase {
  const char* typed;
  const char* shown;
};
// gtest finds this by argument lookup and names a failing row by its letter instead of dumping the
// struct's bytes.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.typed; }

// Inside the unnamed namespace this class hides the header's constant of the same name.
class ToggleLetters : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleLetters, EachLetterFlipsItsOptionAndSaysSo) {
  Prefs f;
  // The letter takes the first carriage return. The spare empty answers end the menu, and for H
  // also the colour question that follows switching highlighting on.
  f.port->QueueInput(std::string(GetParam().typed) + "\r\r\r");
  ShowToggleMenu(f.node);
  const std::string out = f.Out();
  EXPECT_TRUE(Prefs::Holds(out, GetParam().shown)) << out;
  EXPECT_TRUE(Prefs::Holds(out, "A)utodwnld   B)ullet  C)ase     F)ile   H)ilite"));
  EXPECT_FALSE(f.node.gone());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToggleLetters,
    ::testing::Values(ToggleCase{"a", "Autodownload On\r\n"},
                      ToggleCase{"B", "Check old Bulletins in logon"},
                      ToggleCase{"C", "UPPER CASE ONLY"},
                      ToggleCase{"F", "Skip new files in logon"},
                      ToggleCase{"H", "Highlighting\x1b[0;40;37m On"},
                      ToggleCase{"L", "Line Feeds Off"},
                      ToggleCase{"N", "Nulls On"},
                      ToggleCase{"T", "TurboKey On"},
                      ToggleCase{"X", "Expert"},
                      ToggleCase{"!", "Prompt Bell On"}));

TEST(Toggles, ShowOnlyAndOtherNumbersChangeNothing) {
  Prefs f;
  // Only -1 and -7 name an option to show; 0, 11 and -11 must print nothing, so the exact output
  // below is two lines.
  for (int option : {-1, -7, 0, 11, -11}) ToggleCallerOption(f.node, option);
  EXPECT_EQ(f.Out(), "Autodownload Off\r\nNulls Off\r\n");
  EXPECT_FALSE(f.node.cycle.caller.AutoDownloadOn);
  // I is taken and does nothing; a letter not on the menu shows the menu again.
  f.port->QueueInput("I\rZ\r\r");
  ShowToggleMenu(f.node);
  const std::string out = f.Out();
  std::size_t menus = 0;
  for (std::size_t at = out.find("A)utodwnld"); at != std::string::npos; at = out.find("A)utodwnld", at + 1)) ++menus;
  // Three answers mean three menus: one before I, one before Z and one before the empty answer
  // that ends the loop.
  EXPECT_EQ(menus, 3u);
}

TEST(Toggles, UpperCaseRefusedWithColourGraphicsOrHighlighting) {
  // A fresh Prefs for each pass leaves one obstacle at a time, so either condition alone must
  // refuse upper case. The defaults after the loop have neither and let it through.
  for (bool colourGraphics : {true, false}) {
    Prefs f;
    if (colourGraphics) {
      f.t().GraphicsMode = 2;
    } else {
      f.t().ColorsOff = false;
    }
    ToggleCallerOption(f.node, 3);
    EXPECT_EQ(f.Out(), "Graphics & Hilite must be OFF to use UpperCase\r\n");
    EXPECT_FALSE(f.t().UpperCaseOnly);
  }
  Prefs f;
  ToggleCallerOption(f.node, 3);
  EXPECT_TRUE(f.t().UpperCaseOnly);
  EXPECT_TRUE(f.t().KeyCheckedOutput);
}

TEST(Toggles, HighlightingNeedsAnEmphasisColour) {
  Prefs f;
  f.node.config.ConfiguredEmphasis.clear();
  ToggleCallerOption(f.node, 5);
  EXPECT_EQ(f.Out(), "Highlighting unavailable\r\n");
}

TEST(Toggles, NullsGoIntoTheLineEndAndLineFeedsStayOnLocally) {
  Prefs f;
  ToggleCallerOption(f.node, 7);
  // The five NULs are built by count because a literal holding them would end at the first one
  // when turned into a string. The line end is then seven bytes: CR, five NULs, LF.
  EXPECT_EQ(f.t().LineEndText, std::string("\r") + std::string(5, '\0') + "\n");
  ToggleCallerOption(f.node, 7);
  EXPECT_EQ(f.t().LineEndText, "\r\n");

  f.node.cycle.core.LocalSession = true;
  ToggleCallerOption(f.node, 6);
  EXPECT_TRUE(f.t().LineFeedsOn);
}

TEST(TextColour, ChoiceSetsTheNormalColourAndIsWhatTheSaveStores) {
  Prefs f;
  // Highlighting on, blue, bright; then nothing typed.
  f.port->QueueInput("B\rY\r\r");
  ToggleCallerOption(f.node, 5);
  EXPECT_FALSE(f.t().ColorsOff);
  EXPECT_EQ(f.t().NormalColor, "\x1b[1;40;34m");
  EXPECT_TRUE(Prefs::Holds(f.Out(), "Make text R")) << "asked";

  // Starting from a blank record, the colour and the flag checked below can come only from the
  // store.
  f.node.cycle.caller.UserRecordBuffer = UserRecord();
  StoreCallerPreferences(f.node);
  const UserOptions stored = f.node.cycle.caller.UserRecordBuffer.Options();
  EXPECT_EQ(stored.ColorByte, EncodeColorByte({34, true, 0}));
  EXPECT_NE(stored.UserFlagsWord & user_flags::HighlightingOn, 0);

  // Off again: the colour reset goes first, and the colour texts are emptied.
  ToggleCallerOption(f.node, 5);
  // The reset sequence is 11 characters long, counting the escape, so this checks that nothing was
  // sent ahead of it.
  EXPECT_EQ(f.Out().substr(0, 11), "\x1b[00;37;40m");
  EXPECT_TRUE(f.t().ColorsOff);
  EXPECT_EQ(f.t().NormalColor, "");
}

TEST(Graphics, AsciiNeedsAnEightBitLineAndHelpAsksAgain) {
  Prefs f;
  f.dir.Write("GRAPHIC.HLP", "Graphics help text\r\n");
  f.node.config.GraphicsHelpFile = "GRAPHIC.HLP";
  f.node.cycle.caller.ExpertMode = true;
  f.t().EightBitLine = false;
  // A is refused on this seven-bit line, H shows the help file, and C is taken, all within one
  // call.
  f.port->QueueInput("A\rH\rC\r");
  EXPECT_TRUE(AskGraphicsMode(f.node));
  const std::string out = f.Out();
  EXPECT_TRUE(Prefs::Holds(out, "Ascii unavailable.  Requires 8 bit")) << out;
  EXPECT_TRUE(Prefs::Holds(out, "Graphics help text")) << out;
  EXPECT_TRUE(Prefs::Holds(out, "Change from N to N)one, A)scii-IBM, C)olor-IBM, H)elp ([ENTER] quits)"));
  EXPECT_EQ(f.t().GraphicsMode, 2);
  EXPECT_EQ(f.t().GraphicsLetter, "C");

  f.port->QueueInput("\r");
  EXPECT_FALSE(AskGraphicsMode(f.node));
  EXPECT_TRUE(Prefs::Holds(f.Out(), "Unchanged"));
  EXPECT_EQ(f.t().GraphicsMode, 2);
}

TEST(Graphics, RipSwitchedOffAndOnAgainInOneCall) {
  Prefs f;
  f.t().RipEnabled = true;
  f.t().GraphicsMode = 2;
  f.t().GraphicsLetter = "R";
  // Y switches RIP off and N declines to change the rest.
  f.port->QueueInput("Y\rN\r");
  ChangeGraphicsPreferences(f.node);
  EXPECT_FALSE(f.t().RipEnabled);
  EXPECT_EQ(f.t().GraphicsLetter, "C");
  EXPECT_TRUE(f.node.cycle.caller.RipSwitchedOff);
  EXPECT_TRUE(Prefs::Holds(f.Out(), "\x0c!|*!|0000270P01"));

  f.port->QueueInput("Y\rY\r\r");  // on again, change the defaults, then nothing
  ChangeGraphicsPreferences(f.node);
  const std::string out = f.Out();
  EXPECT_TRUE(Prefs::Holds(out, "Re-enable RIP Support (Y, [N])")) << out;
  EXPECT_TRUE(Prefs::Holds(out, "GRAPHICS for text files and menus")) << out;
  EXPECT_TRUE(f.t().RipEnabled);
  EXPECT_EQ(f.t().GraphicsLetter, "R");
}

TEST(Graphics, ColorizedPromptsAnswerSetsHighlighting) {
  Prefs f;
  f.node.cycle.caller.ExpertMode = true;
  f.port->QueueInput("N\r\r\r");  // no graphics, yes to colorized prompts, no colour chosen
  ChangeGraphicsPreferences(f.node);
  EXPECT_EQ(f.t().GraphicsMode, 0);
  EXPECT_FALSE(f.t().ColorsOff);
  const std::string out = f.Out();
  EXPECT_TRUE(Prefs::Holds(out, "Text Graphics: None ")) << out;
  EXPECT_TRUE(Prefs::Holds(out, "Do you want colorized prompts ([Y],N)")) << out;
}

TEST(Echo, IntermediateHostTakenWhenNotOffered) {
  Prefs f;
  std::vector<std::string> switched;
  // Records the mode at the moment of each switch instead of touching a port. The list is captured
  // by reference, so it must outlive both calls.
  f.node.seams->transfers.SwitchPortMode = [&](Node& n) { switched.push_back(n.cycle.caller.IdlePortMode); };
  f.port->QueueInput("x\ri\r");
  ChangeEchoSetting(f.node);
  const std::string out = f.Out();
  EXPECT_TRUE(Prefs::Holds(out, "MORV now set to echo what you type"));
  EXPECT_TRUE(Prefs::Holds(out, "Change to M)ORV, C)aller's software ([ENTER] quits)"));
  EXPECT_TRUE(Prefs::Holds(out, "Intermediate host now set to echo what you type"));
  // One entry shows that the refused x switched nothing.
  EXPECT_EQ(switched, std::vector<std::string>{"I"});

  // With this text configured, the prompt does offer the intermediate host.
  f.node.config.InterimModeOnText = "ATE1";
  f.port->QueueInput("C\r");
  ChangeEchoSetting(f.node);
  const std::string again = f.Out();
  EXPECT_TRUE(Prefs::Holds(again, "C)aller's software, I)ntermediate host ([ENTER] quits)"));
  EXPECT_TRUE(Prefs::Holds(again, "Please set your communications package to echo what you type"));
}

}  // namespace
}  // namespace morv
