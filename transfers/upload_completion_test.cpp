/*
 * Pins down the pure text builders and the caller dialogue of upload completion. The directory
 * entry and archive tests pass literal text in and compare whole lines, so column positions and
 * padding are part of what they check. The dialogue tests queue everything the caller will type
 * before the call, because the function under test reads it to its end, then inspect the terminal
 * output and the transfer state left on the node. DialogueFixture sets the node up so that only
 * the description is asked for, and each test switches on what it needs.
 */
#include "transfers/upload_completion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// W = 20 keeps the fixtures short: an FMS record is W + 36 = 56 characters.
TEST(DirectoryEntry, PlainAndFmsLinesInTheirOrder) {
  // The blanks around "second line" and the empty third element test the cleaning: the entry trims
  // each extended line, indents it by two and drops the empty one, so four inputs give three
  // lines.
  const std::vector<std::string> ext = {"first line", "  second line  ", "", "third line"};
  const std::string by = "  Uploaded by:  JANE ROE";
  const std::vector<std::string> plain =
      BuildDirectoryEntry("NEW.ZIP", 1234, "12-17-26", "A short desc", "GEN", ext, by, false, 20, 56, false);
  auto blanks = [](std::size_t n) { return std::string(n, ' '); };
  // Even in a plain directory the uploader line is filled to the record length: 24 characters of
  // text, 29 blanks and the closing three make 56.
  const std::string byLine = "  Uploaded by:  JANE ROE" + blanks(29) + "  .";
  const std::vector<std::string> plainWant = {
      "NEW.ZIP" + blanks(10) + "1234  12-17-26  A short desc",
      "  first line",
      "  second line",
      "  third line",
      byLine,
  };
  EXPECT_EQ(plain, plainWant);

  const std::vector<std::string> fms =
      BuildDirectoryEntry("NEW.ZIP", 1234, "12-17-26", "A short desc", "GEN", ext, by, true, 20, 56, false);
  // With top false the FMS lines come in reverse, uploader first and the name line last. The name
  // line is 33 characters up to the description, 20 for the description and 3 for the category,
  // which makes 56.
  const std::vector<std::string> fmsWant = {
      byLine,
      "  third line" + blanks(41) + "  .",
      "  second line" + blanks(40) + "  .",
      "  first line" + blanks(41) + "  .",
      "NEW.ZIP" + blanks(10) + "1234  12-17-26  A short desc" + blanks(8) + "GEN",
  };
  EXPECT_EQ(fms, fmsWant);
  for (const std::string& l : fms) EXPECT_EQ(l.size(), 56u) << l;

  const std::vector<std::string> top =
      BuildDirectoryEntry("NEW.ZIP", 1234, "12-17-26", "A short desc", "GEN", ext, by, true, 20, 56, true);
  // With top true the order turns round, so the name line leads and the uploader line closes the
  // entry.
  EXPECT_EQ(top.front(), fmsWant.back());
  EXPECT_EQ(top.back(), fmsWant.front());
}

TEST(DirectoryEntry, PersonalRecordsAndHugeSizes) {
  // The personal directory's records: W + PersonalNameWidth + 34 (here 20 + 10 + 34).
  const std::vector<std::string> lines = BuildDirectoryEntry(
      "NEW.ZIP", 123456789, "12-17-26", "For you only!", "TOM SAWYER*", {"more"}, "  Uploaded by:  JANE ROE",
      true, 20, 64, false);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_EQ(l.size(), 64u) << l;
  // An FMS size field holds eight digits, so 123456789 is capped at 99999999 to keep the later
  // columns in place. The record is 33 + 20 + 11 = 64, the last 11 being the padded addressee with
  // its asterisk.
  EXPECT_EQ(lines[2], "NEW.ZIP      99999999  12-17-26  For you only!" + std::string(7, ' ') + "TOM SAWYER*");
  // A plain directory writes the size in full.
  EXPECT_EQ(BuildDirectoryEntry("NEW.ZIP", 123456789, "12-17-26", "x", "", {}, "", false, 20, 56, false)[0],
            "NEW.ZIP      123456789  12-17-26  x");
}

TEST(ArchiveDescription, CutAndRewrapped) {
  std::string description;
  std::vector<std::string> extended;
  SplitArchiveDescription({"\x01Great\x7f  tool\t for", "  everyday   use with many extras ", "",
                           "Line three is rather long and goes on and on past the margin of the wrapping",
                           "x"},
                          20, 40, 5, description, extended);
  EXPECT_EQ(description, "Great tool for");
  // The first line reaches the margin of 40 exactly, and "the" would take the second from 38 to
  // 42. The final "x" is expected on its own line although it would fit after "wrapping".
  const std::vector<std::string> want = {"everyday use with many extras Line three", "is rather long and goes on and on past",
                                         "the margin of the wrapping", "x"};
  EXPECT_EQ(extended, want);
}

struct DialogueFixture : TerminalFixture {
  DialogueFixture() {
    node.config.DescriptionWidth = 30;
    // CategoryAnswers lowers this level to 0 to have the category asked; the other tests queue no
    // answer for that question.
    node.config.CategoryQuestionSecurity = 100;
    node.config.ExtendedDescriptionSecurity = 100;
    node.config.PersonalUploadSecurity = 100;
    node.cycle.core.FileSectionCode = FileResultDone;
    node.cycle.core.NodeWorkPath = "C:\\";
    node.cycle.library.transfer.DescribeAfterUpload = true;
  }
  TransferState& x() { return node.cycle.library.transfer; }
};

TEST(DescribeUpload, TheDescriptionRules) {
  DialogueFixture f;
  // The first answer has 9 characters and ABORT has 5, both under the minimum of 10, since ABORT
  // is no command after the transfer. The third has 42, over the limit of 30, so only the fourth
  // is accepted, slash included.
  f.port->QueueInput("too short\rABORT\r"
                     "this one is far too long for a width of 30\r/For the sysop only\r");
  EXPECT_TRUE(DescribeUpload(f.node, "C:\\UPLOAD\\NEW.ZIP", false));
  const std::string out = f.port->output();
  EXPECT_NE(out.find("10 chars min, 30 max"), std::string::npos) << out;
  EXPECT_NE(out.find("          Min                 Max"), std::string::npos) << out;
  EXPECT_NE(out.find(" |----+---1+0---+---2+0---+----|"), std::string::npos) << out;
  EXPECT_EQ(f.x().UploadDescription, "/For the sysop only");
  EXPECT_EQ(f.x().UploadAddressee, "ALL");
  EXPECT_EQ(out.find("Enter ABORT"), std::string::npos) << "described after the transfer";

  // Before the transfer ABORT drops the file; a caller who drops keeps it for the sysop.
  DialogueFixture before;
  before.x().DescribeAfterUpload = false;
  before.port->QueueInput("abort\r");
  EXPECT_FALSE(DescribeUpload(before.node, "C:\\UPLOAD\\NEW.ZIP", false));
  EXPECT_TRUE(before.node.cycle.library.UploadAbandoned);

  DialogueFixture lost;
  lost.port->DropCarrier();
  EXPECT_TRUE(DescribeUpload(lost.node, "C:\\UPLOAD\\NEW.ZIP", false));
  EXPECT_EQ(lost.x().UploadDescription, " >>> Description Unavailable <<< ");
  EXPECT_EQ(lost.x().UploadCategory, "***");
  EXPECT_EQ(lost.x().UploadAddressee, "SYSOP");
}

// The extended description is typed in message entry's line editor, under the description's
// limits, which are given back afterwards; an abort keeps no line.
TEST(DescribeUpload, TheExtendedDescriptionInTheLineEditor) {
  for (const bool abort : {false, true}) {
    DialogueFixture f;
    f.node.config.ExtendedDescriptionLines = 3;
    // This limit and the margin below differ from those of the description, so the checks at the
    // end can tell whether both were put back.
    f.node.cycle.messages.MaxMessageLines = 50;
    f.node.cycle.caller.RightMargin = 72;
    f.x().CurrentUploadName = "C:\\UPLOAD\\NEW.ZIP";
    f.x().UploadDescription = "A new tool";
    // The empty line ends the text and brings up the editor's command prompt, where "s" saves and
    // "a" needs the "y" to confirm.
    f.port->QueueInput(abort ? "More about it\r\ra\ry\r" : "More about it\r\rs\r");
    TakeExtendedDescription(f.node);
    const std::string out = f.port->output();
    EXPECT_NE(out.find("Continue Description for: NEW.ZIP"), std::string::npos) << out;
    EXPECT_NE(out.find("Line #1: [A new tool]"), std::string::npos) << out;
    EXPECT_EQ(f.x().ExtendedLines, abort ? std::vector<std::string>() : std::vector<std::string>{"More about it"})
        << out;
    EXPECT_EQ(f.node.cycle.messages.MaxMessageLines, 50);
    EXPECT_EQ(f.node.cycle.caller.RightMargin, 72);
  }
}

TEST(DescribeUpload, CategoryAnswers) {
  // The cases cover the default, help followed by the default, a listed code translated to its
  // category, a name matched by a directory file, and three refused names that each lead to
  // another question.
  struct Case {
    std::string answers;
    std::string category;
    std::string directory;
  } cases[] = {
      {"D\r", "GEN", ""},
      {"H\rD\r", "GEN", ""},
      {"GAMES\r", "GMS", ""},
      {"UTILS\r", "UTILS", "C:\\UTILS.DIR"},
      {"..\\X\rNUL\rNOSUCH\rD\r", "GEN", ""},
  };
  for (const Case& c : cases) {
    DialogueFixture f;
    ScratchCallersLog log(f.node);
    log.dir().Write("UTILS.DIR", "");
    // X.DIR exists so that the answer ..\X has a file it could reach; the name must be refused all
    // the same.
    log.dir().Write("X.DIR", "");
    f.node.config.CategoryQuestionSecurity = 0;
    f.node.config.DefaultUploadCategory = "GEN";
    f.node.config.FmsDirectoryName = "C:\\";
    f.node.config.DirExtension = "DIR";
    // Codes and categories are parallel lists, so GAMES at index 1 yields GMS at index 1.
    f.node.cycle.library.ChoiceCodes = {"", "GAMES"};
    f.node.cycle.library.ChoiceCategories = {"", "GMS"};
    f.port->QueueInput("A fine description\r" + c.answers);
    EXPECT_TRUE(DescribeUpload(f.node, "C:\\UPLOAD\\NEW.ZIP", false)) << c.answers;
    EXPECT_EQ(f.x().UploadCategory, c.category) << c.answers;
    EXPECT_EQ(f.x().CategoryDirectory, c.directory) << c.answers;
    if (c.answers.find("NOSUCH") != std::string::npos) {
      EXPECT_NE(f.port->output().find("No such category NOSUCH"), std::string::npos);
      EXPECT_NE(f.port->output().find("No such category ..\\X"), std::string::npos);
      EXPECT_NE(f.port->output().find("No such category NUL"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace morv
