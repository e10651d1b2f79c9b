/*
 * Runs the view command against a scratch board and checks both what the caller sees and what is
 * left in the node and on disk. Each test builds a ViewFixture, adjusts security, batch files or
 * the protected list, then calls View with stacked words and the keystrokes that answer later
 * prompts. The number of returns queued matters: one drops a name that was not found, and another
 * is needed where the command then asks for a further name.
 */
#include "files/archive_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "platform/dos_names.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/pty_process.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

namespace ab = archive_bytes;
using ::testing::HasSubstr;
using ::testing::Not;

ab::Member M(std::string name, std::string data) {
  ab::Member m;
  m.name = std::move(name);
  m.data = std::move(data);
  return m;
}

// A board on drive C: with two download paths (the second the upload area, which other
// callers do not search), archives of each kind, the list file C:\AWRK1.DEF and the batch
// path C:\.
struct ViewFixture : TerminalFixture {
  ViewFixture() {
    Node& n = node;
    n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UPLOAD\\"};
    n.config.DefaultArchiveExtension = "ZIP";
    n.config.BatchPrefix = "C:\\";
    n.config.PortName = "COM2";
    n.config.MacroVariableCount = 13;  // the least a started node has
    n.cycle.core.ArchiveListFile = "C:\\AWRK1.DEF";
    n.cycle.caller.CallerFirstName = "JANE";
    n.cycle.caller.CallerSecurity = 10;
    dir.Write("FILES/SAMPLE.ZIP", ab::Zip({M("INSIDE.TXT", "zip text")}));
    dir.Write("FILES/OTHER.ARC", ab::Arc({M("ARCED.TXT", "arc text")}));
    dir.Write("FILES/SAMPLE.ARJ", ab::Arj("SAMPLE.ARJ", {M("ARJED.TXT", "arj text")}));
    dir.Write("FILES/SUB/DEEP.ZIP", ab::Zip({M("DEEP.TXT", "deep")}));
    dir.Write("UPLOAD/NEW.ZIP", ab::Zip({M("NEW.TXT", "new")}));
  }
  // The command line as typed: "V" and the words after it.
  std::string View(const std::vector<std::string>& words, const std::string& typed = "") {
    TerminalState& term = t();
    term.WordIndex = 1;
    term.WordLimit = 0;
    // The index is raised before the store, so the words start at 1: {"V", "sample"} fills 1 and 2
    // and leaves WordLimit at 2.
    for (const std::string& w : words) term.InputWords[static_cast<std::size_t>(++term.WordLimit)] = w;
    // Queued before the command starts, because ViewArchive runs to its end within the next call
    // and nothing can be typed meanwhile.
    port->QueueInput(typed);
    ViewArchive(node);
    return port->TakeOutput();
  }
};

TEST(ViewArchive, SeveralNamesAreEachListedAndTheCommandEnds) {
  ViewFixture f;
  const std::string out = f.View({"V", "sample", "OTHER.ARC", "UPLOAD\\X"}, "\r");
  EXPECT_THAT(out, Not(HasSubstr("Default extension is")));
  EXPECT_THAT(out, HasSubstr("Searching for SAMPLE.ZIP"));
  EXPECT_THAT(out, HasSubstr("SAMPLE.ZIP has these files"));
  EXPECT_THAT(out, HasSubstr("INSIDE.TXT"));
  EXPECT_THAT(out, HasSubstr("OTHER.ARC has these files"));
  EXPECT_THAT(out, HasSubstr("ARCED.TXT"));
  // Both views write the same list file, so it holds the listing of the later archive.
  EXPECT_THAT(f.dir.Read("AWRK1.DEF"), HasSubstr("ARCED.TXT"));
  // The third, with a path, is not the caller's to name: asked for again, dropped empty.
  EXPECT_THAT(out, HasSubstr("UPLOAD\\X not found! Type correct filename JANE ([ENTER] quits)"));
  // Three words were handled, and only a count of one leads to another question.
  EXPECT_THAT(out, Not(HasSubstr("View what file(s)")));
}

TEST(ViewArchive, OneNameAtATimeUntilAnEmptyAnswer) {
  ViewFixture f;
  // The three returns end "sample", "other.arc" and an empty answer, hence the three questions
  // counted below.
  const std::string out = f.View({"V"}, "sample\rother.arc\r\r");
  const std::size_t first = out.find("Default extension is ZIP");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_THAT(out, HasSubstr("View what file(s)"));
  EXPECT_THAT(out, HasSubstr("INSIDE.TXT"));
  EXPECT_THAT(out, HasSubstr("ARCED.TXT"));
  int asked = 0;
  // Stepping one past each match keeps find from returning the same place for ever.
  for (std::size_t at = 0; (at = out.find("View what file(s)", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 3) << out;
  EXPECT_EQ(f.node.cycle.ModeWord >= 0, true);
}

TEST(ViewArchive, NotFoundAsksAgainAndLogs) {
  ViewFixture f;
  // "sample" answers the not-found question and is viewed; the last return ends the question that
  // follows a single name. The message says MISSING without .ZIP because it quotes the typed word.
  const std::string out = f.View({"V", "missing"}, "sample\r\r");
  EXPECT_THAT(out, HasSubstr("MISSING not found! Type correct filename JANE ([ENTER] quits)"));
  EXPECT_THAT(out, HasSubstr("INSIDE.TXT"));
  // The upload area (the last download path) is the sysop's.
  const std::string upload = f.View({"V", "NEW.ZIP"}, "\r\r");
  EXPECT_THAT(upload, HasSubstr("NEW.ZIP not found!"));
  // As sysop the same name is looked for in both download paths, so the copy in UPLOAD turns up.
  f.node.cycle.caller.SysopFlag = true;
  EXPECT_THAT(f.View({"V", "NEW.ZIP"}, "\r"), HasSubstr("NEW.TXT"));
}

TEST(ViewArchive, APathIsTheSysopsAlone) {
  ViewFixture f;
  EXPECT_THAT(f.View({"V", "C:\\FILES\\SUB\\DEEP.ZIP"}, "\r"),
              HasSubstr("C:\\FILES\\SUB\\DEEP.ZIP not found!"));
  f.node.cycle.caller.SysopFlag = true;
  // No keystrokes are queued: the path ends the command after the view. The missing extension is
  // filled in as ZIP, and the heading shows the name part alone.
  const std::string out = f.View({"V", "C:\\FILES\\SUB\\DEEP"});
  EXPECT_THAT(out, HasSubstr("DEEP.ZIP has these files"));
  EXPECT_THAT(out, HasSubstr("DEEP.TXT"));
  EXPECT_THAT(out, Not(HasSubstr("View what file(s)"))) << "a word with a path ends the command";
}

TEST(ViewArchive, ADeviceNameIsAViolation) {
  ViewFixture f;
  // A device name is recorded as a violation but still gets the not-found question, so one return
  // drops the word and the second ends the command.
  const std::string out = f.View({"V", "CON"}, "\r\r");
  EXPECT_EQ(f.node.cycle.caller.SecurityViolationCount, 1);
  EXPECT_EQ(f.node.cycle.caller.ViolationText, "View ARC");
  EXPECT_THAT(out, HasSubstr("CON not found!"));
}

TEST(ViewArchive, AProtectedFileIsRefusedAndEndsTheCommand) {
  ViewFixture f;
  f.node.config.ProtectedFilesListName = "C:\\FILESEC";
  // The list asks for 100 while the fixture's caller has 10, so the check refuses the file.
  f.dir.Write("FILESEC", "\"SAMPLE.ZIP\",100,\"\"\r\n");
  const std::string out = f.View({"V", "SAMPLE", "OTHER.ARC"});
  EXPECT_THAT(out, HasSubstr("Protected File!"));
  EXPECT_THAT(out, Not(HasSubstr("INSIDE.TXT")));
  EXPECT_THAT(out, Not(HasSubstr("ARCED.TXT"))) << "the command ended";
  EXPECT_EQ(f.node.cycle.caller.SecurityViolationCount, 1);
  // The recorded name carries the default extension, although only SAMPLE was typed.
  EXPECT_EQ(f.node.cycle.caller.ViolationText, "View ARC SAMPLE.ZIP");
}

TEST(ViewArchive, AnExtensionWithoutAViewer) {
  ViewFixture f;
  // The archive exists and is found; it is the viewer that is lacking, as ARJ has no batch here
  // and is not among the built-in kinds.
  EXPECT_THAT(f.View({"V", "SAMPLE.ARJ"}, "\r"), HasSubstr("View not implemented"));
}

TEST(ViewArchive, TheOneLineBatchGetsTheArchiveAndListFileAsOneWordEach) {
  ViewFixture f;
  f.dir.Write("VARJ.BAT", "printf '%s|' [1] [2] [3] > ARGS.TXT; echo listed > [2]\r\n");
  // Left unquoted, the $( ), & and brackets of this name would be acted on by the shell instead of
  // reaching the program as part of one word.
  f.dir.Write("FILES/A$(B)&C.ARJ", "arj");
  // An old listing is planted to show that it is deleted before the viewer runs.
  f.dir.Write("AWRK1.DEF", "the listing of the view before");
  const std::string out = f.View({"V", "A$(B)&C.ARJ"}, "\r");
  EXPECT_EQ(f.dir.Read("ARGS.TXT"),
            f.dir.path() + "/FILES/A$(B)&C.ARJ|" + f.dir.path() + "/AWRK1.DEF|2|");
  EXPECT_THAT(out, HasSubstr("listed"));
  EXPECT_THAT(out, Not(HasSubstr("the view before")));
  EXPECT_FALSE(f.dir.Exists("B"));
}

TEST(ViewArchive, ABatchOfMoreLinesGetsItsArguments) {
  ViewFixture f;
  f.node.cycle.core.commandLine.NodeId = "4";
  // Two lines, the first a mere comment, are enough to send the batch to the shell with five
  // arguments instead of the template branch.
  f.dir.Write("VIEW.BAT", "# every archive\nprintf '%s|' \"$@\" > ARGS.TXT\n");
  f.dir.Write("AWRK1.DEF", "the listing of the view before");
  const std::string out = f.View({"V", "OTHER.ARC"}, "\r");
  EXPECT_EQ(f.dir.Read("ARGS.TXT"),
            f.dir.path() + "/FILES/OTHER.ARC|" + f.dir.path() + "/AWRK1.DEF|ARC|4|2|");
  EXPECT_THAT(out, Not(HasSubstr("the view before")));
  EXPECT_THAT(out, Not(HasSubstr("ARCED.TXT"))) << "VIEW.BAT serves every archive";
}

TEST(ViewArchive, DebiansArjThroughVarjBat) {
  int status = 0;
  CommandOutput("command -v arj >/dev/null", &status);
  // A machine without the arj program skips the test rather than failing it.
  if (status != 0) GTEST_SKIP() << "arj is not installed";
  ViewFixture f;
  f.dir.Write("VARJ.BAT", "arj l [1] > [2]\r\n");
  const std::string out = f.View({"V", "SAMPLE.ARJ"}, "\r");
  EXPECT_THAT(out, HasSubstr("ARJED.TXT"));
}

}  // namespace
}  // namespace morv
