/*
 * Checks the helpers as plain values and then whole runs of the converter. The DefshiftFlow cases
 * queue keys on a GridConsole, call ConvertNodeConfig with a command tail and compare what is left
 * behind: the exit status, the rows of the grid and the files in a scratch directory. A run that
 * needs a key when the queue is empty ends with 1, and several cases use this to stop the program
 * at a chosen prompt and read the screen there.
 */
#include "companions/defshift.h"

#include <gtest/gtest.h>

#include "companions/companion_screen.h"
#include "companions/grid_console_for_tests.h"
#include "platform/dos_names.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The order of the calls matters, as each empty text goes on from where the previous call stopped.
// The fifth call has nothing left, and the text after it still starts at its own beginning, so a
// finished scan leaves nothing behind.
TEST(NextToken, TakesWordsAcrossCallsAndRestartsOnANewText) {
  TokenSubject subject;
  EXPECT_EQ(NextToken(subject, "  IN   17.3 OUT EXTRA", " "), "IN");
  EXPECT_EQ(NextToken(subject, "", " "), "17.3");
  EXPECT_EQ(NextToken(subject, "", " "), "OUT");
  EXPECT_EQ(NextToken(subject, "", " "), "EXTRA");
  EXPECT_EQ(NextToken(subject, "", " "), "");
  EXPECT_EQ(NextToken(subject, "A,B", ","), "A");
  EXPECT_EQ(NextToken(subject, "", ","), "B");
}

TEST(VersionIndex, CommandLineWordsAndTypedAnswers) {
  struct Case {
    const char* text;
    int word;    // as the version word of the command line (already upper-cased)
    int answer;  // as a typed answer
  };
  // The two columns differ because a word needs a blank on both sides while an answer is only
  // padded to five. "4.1D " matches the end of the first entry and gives 1, but " 4.1D " fails on
  // the 1 before the 4. "17.3" works both ways because its entry has no letter.
  const Case cases[] = {
      {"14.1D", 1, 1},  {"15.1B", 3, 3},  {"16.1A", 5, 5},   {"17.1D", 9, 9},
      {"17.3", 12, 12}, {"17.3A", 13, 13}, {"17.3C", 15, 15}, {"17.3c", 0, 15},
      // A match inside an entry counts for the entry it begins in.
      {"4.1D", 0, 1},   {"3  17", 0, 12},
      {"17.1", 0, 0},   {"12345", 0, 0},  {"17.3CX", 0, 0},  {"", 0, 0},
      {"4.1", 0, 0},    {"17.4", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionIndexOfWord(c.text), c.word) << c.text;
    EXPECT_EQ(VersionIndexOfAnswer(c.text), c.answer) << c.text;
  }
}

TEST(ShowMessageLine, CentresOnColumnFortyOverABlankedRow) {
  GridConsole console;
  CompanionScreen screen(console, [] { return false; });
  // The x's show what the blanking leaves alone. FOUR takes columns 38 to 41, so 32 blanks stand
  // before it from column 6 and 31 behind it up to column 72. The x's from column 73 on also keep
  // Row from trimming those blanks.
  screen.WriteAt(17, 1, std::string(80, 'x'));
  ShowMessageLine(screen, "FOUR");  // 40 - 2 = column 38
  EXPECT_EQ(console.grid.Row(17), "xxxxx" + std::string(32, ' ') + "FOUR" + std::string(31, ' ') +
                                      "xxxxxxxx");
  ShowMessageLine(screen, "ODD");  // 40 - 2 = column 38
  EXPECT_EQ(console.grid.At(17, 38, 3), "ODD");
  // Half of 67 rounds up to 34, so the text starts at 40 - 34 = 6, ends at 72 and leaves the
  // cursor at 73.
  ShowMessageLine(screen, std::string(70, 'M'));  // cut to 67, from column 6
  EXPECT_EQ(console.grid.Row(17), "xxxxx" + std::string(67, 'M') + "xxxxxxxx");
  EXPECT_EQ(console.CursorColumn(), 73);
}

TEST(ConversionErrorText, ChosenByTheStepMarker) {
  EXPECT_EQ(ConversionErrorText(1000, 53, 5),
            "ERROR: COULD NOT OPEN INPUT FILE - EXECUTION CANCELLED");
  EXPECT_EQ(ConversionErrorText(1010, 62, 5), "ERROR READING FILE (Probably not version 16.1A)");
  // Index 12 names a version of four characters padded to five, hence the blank before the
  // bracket.
  EXPECT_EQ(ConversionErrorText(1010, 62, 12), "ERROR READING FILE (Probably not version 17.3 )");
  EXPECT_EQ(ConversionErrorText(3000, 76, 5),
            "ERROR: COULD NOT OPEN OUTPUT FILE - EXECUTION CANCELLED");
  for (int marker : {4000, 4650, 4900, 5000}) {
    EXPECT_EQ(ConversionErrorText(marker, 61, 5),
              "ERROR: COULD NOT WRITE OUTPUT FILE - EXECUTION CANCELLED");
  }
  // These markers have no wording of their own, so the text carries the error and the marker as
  // numbers, and no version.
  EXPECT_EQ(ConversionErrorText(2300, 6, 4), "ERROR 6 OCCURRED IN LINE 2300 - EXECUTION CANCELLED");
  EXPECT_EQ(ConversionErrorText(1020, 5, 4), "ERROR 5 OCCURRED IN LINE 1020 - EXECUTION CANCELLED");
}

// A row inside the frame (columns 5 and 73) with the text from `column` on.
std::string FramedRow(int column, const std::string& text) {
  // Columns count from 1 and the string from 0, so the frame stands at 4 and 72. The trailing
  // blanks are cut at the end because Row cuts them too; an untrimmed row of 80 would not compare
  // equal.
  std::string row(80, ' ');
  row[4] = '\xBA';
  row[72] = '\xBA';
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The message row holding a message centred on column 40.
std::string MessageRow(const std::string& text) {
  // An odd length rounds up: the 25 characters of "Press any key to continue" start at 40 - 13 =
  // 27.
  return FramedRow(40 - static_cast<int>((text.size() + 1) / 2), text);
}

// The converter on a screen with typed keys, in a scratch board directory.
class DefshiftFlow : public ::testing::Test {
 protected:
  DefshiftFlow() : names(dir.path()), screen(console, [] { return false; }) {
    // Counting instead of sleeping keeps the tests quick and shows whether a run went the
    // command-line way.
    context.pause = [this] { ++pauses; };
    // A 17.3C file of 315 values that reads whatever the values (the types fit).
    std::string old = "\"17.3C\"";
    for (int i = 2; i <= 315; ++i) old += ",0";
    dir.Write("OLD.DEF", old + "\r\n");
  }

  int Run(std::string_view tail) { return ConvertNodeConfig(context, tail); }
  std::string Message() const { return console.grid.Row(17); }

  // Members are built in the order declared here: names needs the path of dir, screen needs
  // console, and context refers to screen and names.
  ScratchDir dir;
  DosNames names;
  GridConsole console;
  CompanionScreen screen;
  int pauses = 0;
  DefshiftContext context{screen, names, {}};
};

TEST_F(DefshiftFlow, NoTailAsksAfterAKey) {
  EXPECT_EQ(Run(""), 1);  // no key comes: the program ends at the wait
  EXPECT_EQ(Message(), MessageRow("Press any key to continue"));
  EXPECT_EQ(console.grid.Row(1), "    \xC9" + std::string(67, '\xCD') + "\xBB");
  EXPECT_EQ(console.grid.Row(2),
            FramedRow(7, "           MORV-PC VERSION 17.4  CONFIGURATION CONVERSION"));
  EXPECT_EQ(console.grid.Row(18), "    \xC8" + std::string(67, '\xCD') + "\xBC");

  // The x is used up by the wait, so the run stops at the first prompt with all three labels
  // already drawn.
  console.Type("x");
  EXPECT_EQ(Run(""), 1);  // the keys end at the first prompt
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(console.grid.Row(2),
            FramedRow(7, "           MORV-PC VERSION 17.4  CONFIGURATION CONVERSION"));
  EXPECT_EQ(console.grid.Row(3), FramedRow(6, ""));
  EXPECT_EQ(console.grid.Row(4), FramedRow(12, "Name of INPUT FILE:"));
  EXPECT_EQ(console.grid.Row(5), FramedRow(9, "Version of INPUT FILE:"));
  EXPECT_EQ(console.grid.Row(6), FramedRow(11, "Name of OUTPUT file:"));
  EXPECT_EQ(Message(), MessageRow("Enter the name of your existing MORV-PC CONFIGURATION FILE"));
}

TEST_F(DefshiftFlow, ATailInErrorFallsBackToThePromptsAfterAKey) {
  // Two words, a version word matched only inside an entry, one of three characters.
  for (const char* tail : {"OLD.DEF 17.3C", "OLD.DEF 4.1D NEW.DEF", "OLD.DEF 173 NEW.DEF"}) {
    // A new console for each tail keeps an earlier error message from satisfying the check. The
    // pauses are still counted in the fixture, so the zero expected at the end covers these runs
    // too.
    GridConsole fresh;
    CompanionScreen freshScreen(fresh, [] { return false; });
    DefshiftContext freshContext{freshScreen, names, [this] { ++pauses; }};
    EXPECT_EQ(ConvertNodeConfig(freshContext, tail), 1) << tail;
    EXPECT_EQ(fresh.grid.Row(17),
              MessageRow("ERROR IN INPUT PARAMETERS -  Press any key to continue"))
        << tail;
  }
  console.Type("x");
  EXPECT_EQ(Run("OLD.DEF 17.3C"), 1);
  EXPECT_EQ(Message(), MessageRow("Enter the name of your existing MORV-PC CONFIGURATION FILE"));
  EXPECT_EQ(pauses, 0);
}

TEST_F(DefshiftFlow, ACommandLineConvertsAfterThePauseAndTheConfirmation) {
  console.Type("y\r");
  // The lower-case words must appear in upper case on the screen, and the fourth word is ignored.
  EXPECT_EQ(Run("old.def 17.3c new.def extra"), 0);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(console.grid.At(4, 32, 7), "OLD.DEF");
  EXPECT_EQ(console.grid.At(5, 32, 5), "17.3C");
  EXPECT_EQ(console.grid.At(6, 32, 7), "NEW.DEF");
  // The question fills 32 columns from column 9, which puts the typed y in column 41.
  EXPECT_EQ(console.grid.At(8, 9, 33), "Is everything correct (Y or N)? y");
  EXPECT_EQ(console.grid.At(10, 9, 16), "READING DATA....");
  EXPECT_EQ(console.grid.At(11, 9, 18), "CONVERTING DATA...");
  EXPECT_EQ(console.grid.At(12, 9, 15), "WRITING DATA...");
  EXPECT_EQ(console.grid.At(13, 9, 9), "FINISHED.");
  EXPECT_EQ(console.CursorRow(), 22);
  EXPECT_EQ(console.CursorColumn(), 1);
  // Ten characters cover the new version and the next value, 6 + 1 + 3. The 0 had no quotes in the
  // old file and has them here.
  EXPECT_EQ(dir.Read("NEW.DEF").substr(0, 10), "\"17.4\",\"0\"");
  EXPECT_FALSE(dir.Exists("OUT.DEF"));
}

TEST_F(DefshiftFlow, NoAtTheConfirmationAsksAgainInBothModes) {
  // Command line: "N" replaces the words by typed ones.
  console.Type("N\rold.def\r17.3C\rtyped.def\rY\r");
  EXPECT_EQ(Run("OLD.DEF 17.3C NEW.DEF"), 0);
  EXPECT_TRUE(dir.Exists("TYPED.DEF"));
  EXPECT_FALSE(dir.Exists("NEW.DEF"));

  // Interactive: refused answers ring the bell and are asked again.
  GridConsole asked;
  CompanionScreen askedScreen(asked, [] { return false; });
  DefshiftContext askedContext{askedScreen, names, {}};
  // The blank answers the wait and the two returns are empty names. "3C" is refused although an
  // entry ends in it, because padding makes it "3C" with three blanks. "no" starts a second round
  // without a bell, and that round begins at the input name with no further wait.
  asked.Type(" \r\rOLD.DEF\r12345\r17.1\r17.3CX\r3C\r17.3C\r\rSECOND.DEF\rno\r");
  asked.Type("OLD.DEF\r17.3C\rTHIRD.DEF\ry\r");
  EXPECT_EQ(ConvertNodeConfig(askedContext, ""), 0);
  EXPECT_EQ(asked.grid.bells, 7);  // two empty names, four versions, one empty output name
  EXPECT_FALSE(dir.Exists("SECOND.DEF"));
  EXPECT_TRUE(dir.Exists("THIRD.DEF"));
}

TEST_F(DefshiftFlow, AFailureShowsItsMessageAndEnds) {
  console.Type("Y\r");
  EXPECT_EQ(Run("MISSING.DEF 17.3C NEW.DEF"), 1);
  EXPECT_EQ(console.grid.Row(17),
            MessageRow("ERROR: COULD NOT OPEN INPUT FILE - EXECUTION CANCELLED"));
  // The file is opened before the reading line is written, so row 10 must still be blank. At does
  // not trim, so sixteen blanks are expected.
  EXPECT_EQ(console.grid.At(10, 9, 16), std::string(16, ' '));
  EXPECT_FALSE(dir.Exists("NEW.DEF"));
}

}  // namespace
}  // namespace morv
