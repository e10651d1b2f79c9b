/*
 * Runs ViewFile over sample archives in a scratch bench and checks the text the caller received;
 * the plain tests at the end call the helper functions directly. In the Browsing tests, View feeds
 * a list of prompt answers and leaves the output in seen, which Shows searches. WorkLeft then
 * tells whether extracted members were cleaned up. The list and unpack commands come from a
 * configuration, either the sample one or one the test writes, and run real archivers.
 */
#include "viewer/archive_browser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_fixture.h"

namespace morv {
namespace {

// Views one of the sample's archives (copied into the bench) from a work directory, with
// the caller's answers at the prompts.
class Browsing : public ::testing::Test {
 protected:
  // The work directory lies below the bench root that holds the archives, so a member left behind
  // can be told from the bench's own files.
  void SetUp() override {
    bench.UseLine();
    bench.UseSampleConfig();
    bench.dir.MakeDir("WORK");
    ASSERT_EQ(bench.names->ChangeDirectory("WORK"), ErrNone);
  }

  // An archive already in the bench is not copied again, so a test can build its own first, as the
  // one with L.ZIP does. Each call replaces seen: check one run's output before starting the next.
  int View(const std::string& archive, const std::vector<std::string>& answers) {
    if (!bench.dir.Exists(archive)) bench.CopySample("GLIMP/" + archive, archive);
    bench.viewer.settings.filePath = bench.dir / archive;
    bench.viewer.settings.fileArgument = archive;
    bench.Answers(answers);
    ArchiveContext top = NewArchiveContext(bench.viewer);
    int result = ViewFile(bench.viewer, top, archive, 1);
    seen = bench.Received();
    return result;
  }

  // What the work directory holds at the end (it should be nothing).
  std::string WorkLeft() {
    std::string left;
    // Only these names are looked for, so a test that extracts another one has to add it here or
    // check it separately, as is done for BIG.TXT. The name y is what the touch command in a typed
    // name would create.
    for (const char* name : {"README.TXT", "ORDER.DOC", "LOGO.BIN", "ARCHIVE.TXT", "lzhnote.txt",
                             "INNER.ARC", "DEEP.LZH", "g$p_view.vue", "y", "LINK.TXT"}) {
      if (bench.dir.Exists(std::string("WORK/") + name)) left += std::string(name) + " ";
    }
    return left;
  }

  bool Shows(const std::string& text) const { return seen.find(text) != std::string::npos; }

  ViewerBench bench;
  std::string seen;
};

TEST_F(Browsing, ZipMembersByNumberAndByName) {
  // A member can be chosen by its line number or by name. Typed in lower case, order.doc still
  // reaches ORDER.DOC, and the closing line repeats the name as typed. The empty answer leaves the
  // Main prompt.
  EXPECT_EQ(View("SAMPLE.ZIP", {"1", "N", "order.doc", ""}), ViewerRunning);
  EXPECT_TRUE(Shows("\n\rViewing SAMPLE.ZIP...\n\r\n\r       Length      Date    Time    Name\n\r"
                    "     ---------  ---------- -----   ----\n\r"
                    "  1)      2410  2026-01-15 12:00   README.TXT\n\r"
                    "  2)        57  2026-01-15 12:00   ORDER.DOC\n\r"
                    "  3)       308  2026-01-15 12:00   LOGO.BIN\n\r"
                    " " + std::string(77, '-') + "\n\r\n\r[Main] <L,#,?=Help,[Enter]=Exit>: "))
      << seen;
  EXPECT_TRUE(Shows("Line  1 of the sample archive's read-me file."));
  EXPECT_TRUE(Shows("\n\rDone viewing README.TXT.\n\r"));
  EXPECT_TRUE(Shows("Order form: fill in your name"));
  EXPECT_TRUE(Shows("\n\rDone viewing order.doc.\n\r"));
  EXPECT_EQ(WorkLeft(), "");
}

TEST_F(Browsing, ArcAndLzhThroughTheirArchivers) {
  EXPECT_EQ(View("SAMPLE.ARC", {"1", "HISTORY.DOC", ""}), ViewerRunning);
  EXPECT_TRUE(Shows("  1) ARCHIVE.TXT")) << seen;
  EXPECT_TRUE(Shows("This text came out of an ARC archive."));
  EXPECT_TRUE(Shows("History: ARC was the first archiver"));
  EXPECT_EQ(View("SAMPLE.LZH", {"1", "LZHNOTE.TXT", ""}), ViewerRunning);
  EXPECT_TRUE(Shows("lzhnote.txt")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("Could not extract"));
  EXPECT_EQ(WorkLeft(), "");
}

TEST_F(Browsing, ArcThroughNomarch) {
  // The braces send all three outputs to one list file, so nomarch's listing stands between START
  // and END lines that CutListing can search for.
  bench.WriteConfig(
      "format_arc\n"
      "list={ echo START; nomarch -lU %file% %filespec%; echo END; } > %listfile%\n"
      "unpack=nomarch -U %file% %filespec%\n"
      "waitfor1=START\nwaitfor2=END\noffset2=1\n"
      "end\n");
  EXPECT_EQ(View("SAMPLE.ARC", {"2", "archive.txt", ""}), ViewerRunning);
  EXPECT_TRUE(Shows("  2) HISTORY.DOC")) << seen;
  EXPECT_TRUE(Shows("History: ARC was the first archiver"));
  EXPECT_TRUE(Shows("Could not extract archive.txt."));  // nomarch matches names as written
  EXPECT_EQ(WorkLeft(), "");
}

TEST_F(Browsing, WildcardRunsTheListAgainAndRelistDoesNot) {
  // The list command also appends a line to RUNS, which makes its runs countable: one for the
  // opening listing, one for the wildcard, none for L.
  bench.WriteConfig(
      "format_zip\n"
      "list=echo run >> " + ShellQuote(bench.dir / "RUNS") + "; unzip -lC %file% %filespec% > %listfile%\n"
      "waitfor1=---------  ----------\nwaitfor2=---------\noffset2=1\n"
      "end\n");
  EXPECT_EQ(View("SAMPLE.ZIP", {"*.TXT", "L", ""}), ViewerRunning);
  EXPECT_EQ(bench.dir.Read("RUNS"), "run\nrun\n");
  // The text behind the second prompt is what L printed, so it must show the listing already
  // narrowed to *.TXT.
  const std::size_t second = seen.find("[Main]", seen.find("[Main]") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(seen.find("1)      2410", second), std::string::npos);
  EXPECT_EQ(seen.find("ORDER.DOC", second), std::string::npos);
}

TEST_F(Browsing, ListingWithoutItsMarkersHasNoFiles) {
  // Markers that never occur are not a failed listing: no lines are kept, and the prompt still
  // appears.
  bench.WriteConfig("format_zip\nlist=unzip -l %file% > %listfile%\nwaitfor1=NEVER\nwaitfor2=NEITHER\nend\n");
  EXPECT_EQ(View("SAMPLE.ZIP", {"L", "1", ""}), ViewerRunning);
  const std::string empty = "\n\r   NO FILES\n\r " + std::string(77, '-') + "\n\r\n\r[Main]";
  const std::size_t first = seen.find(empty);
  ASSERT_NE(first, std::string::npos) << seen;
  EXPECT_NE(seen.find(empty, first + 1), std::string::npos);  // L lists it again
  EXPECT_EQ(seen.find("Could not extract"), std::string::npos);  // no members: nothing to view
}

TEST_F(Browsing, NestingLimits) {
  struct Case {
    int16_t nested;
    std::vector<std::string> answers;
    std::vector<std::string> shown;
  };
  // The nested setting is the number of levels below the first archive that are opened as
  // archives; one lying deeper is paged like a plain file. With 1, INNER.ARC opens but DEEP.LZH is
  // paged; with 2, DEEP.LZH opens too. Every opened level needs an empty answer of its own to
  // leave it, hence one, two and three at the ends. ARC files begin with byte 0x1A, which the hex
  // page shows as 1a.
  const Case cases[] = {
      {0, {"2", ""}, {"Done viewing INNER.ARC.", "1a"}},  // INNER.ARC is paged, in hex
      {1, {"2", "1", "", ""},
       {"\n\rViewing nested archive INNER.ARC...\n\r", "[Nested Main]", "Done viewing DEEP.LZH.",
        "\n\rDenesting to level 1...\n\r\n\r"}},
      {2, {"2", "1", "1", "", "", ""},
       {"Viewing nested archive DEEP.LZH...", "DEEP.TXT: the third level", "Denesting to level 2...",
        "Denesting to level 1..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nested);
    bench.viewer.settings.nested = c.nested;
    EXPECT_EQ(View("NESTED.ZIP", c.answers), ViewerRunning);
    for (const std::string& text : c.shown) EXPECT_TRUE(Shows(text)) << text << "\n" << seen;
    EXPECT_EQ(WorkLeft(), "");
    EXPECT_EQ(bench.names->CurrentDirectory(), "\\WORK");
  }
  // The cases above only look for text that must appear; this run checks that with 0 no nested
  // browsing is announced.
  bench.viewer.settings.nested = 0;
  View("NESTED.ZIP", {"2", ""});
  EXPECT_FALSE(Shows("Viewing nested"));
}

TEST_F(Browsing, QuitInsideANestEndsEverything) {
  // Q at the nested prompt ends the outer level as well, without another prompt. The denesting
  // line must therefore be the very last output, and the nest directory must be gone by then.
  EXPECT_EQ(View("NESTED.ZIP", {"2", "Q"}), ViewerQuit);
  const std::string end = "\n\rDenesting to level 1...\n\r";
  ASSERT_GE(seen.size(), end.size());
  EXPECT_EQ(seen.substr(seen.size() - end.size()), end);
  EXPECT_EQ(WorkLeft(), "");
}

TEST_F(Browsing, NamesThatAreRefusedOrInert) {
  EXPECT_EQ(View("SAMPLE.ZIP", {"CON", "  con", "A\\B", "-d..", "x$(touch${IFS}y)", "0", "4", ""}),
            ViewerRunning);
  // Each refused answer brings the prompt back after a line end.
  int prompts = 0;
  for (std::size_t at = seen.find("[Main]"); at != std::string::npos; at = seen.find("[Main]", at + 1)) ++prompts;
  // One prompt for each of the eight answers, the last being the empty one that exits.
  EXPECT_EQ(prompts, 8);
  EXPECT_TRUE(Shows("Could not extract x$(touch${IFS}y).")) << seen;
  EXPECT_TRUE(Shows("Could not extract 0."));  // out of range: taken as names
  EXPECT_TRUE(Shows("Could not extract 4."));
  EXPECT_EQ(WorkLeft(), "");
  // WorkLeft covers y in the work directory; this covers the bench root.
  EXPECT_FALSE(bench.dir.Exists("y"));
  EXPECT_EQ(access((bench.dir / "..").c_str(), F_OK), 0);
}

TEST_F(Browsing, LinkedAndOversizedMembersAreNotExtracted) {
  bench.dir.MakeDir("make");
  ASSERT_EQ(symlink("/etc/hostname", (bench.dir / "make/LINK.TXT").c_str()), 0);
  bench.dir.Write("make/BIG.TXT", std::string(5000, 'b'));
  ChildOptions zip;
  // With -y, zip stores the link itself instead of the file it points to. Running inside make
  // keeps directory names out of the archive.
  zip.argv = {"zip", "-qy", "../L.ZIP", "LINK.TXT", "BIG.TXT"};
  zip.workingDirectory = bench.dir / "make";
  ASSERT_EQ(RunChild(zip, bench.clock, 0), ChildEnd::Exited);
  // The 5000 bytes of BIG.TXT exceed this limit, and no partial file may remain.
  bench.viewer.archiverFileLimit = 4096;
  EXPECT_EQ(View("L.ZIP", {"LINK.TXT", "BIG.TXT", ""}), ViewerRunning);
  EXPECT_TRUE(Shows("\n\rCould not extract LINK.TXT.\n\r\n\r")) << seen;
  EXPECT_TRUE(Shows("\n\rCould not extract BIG.TXT.\n\r\n\r"));
  EXPECT_EQ(WorkLeft(), "");
  EXPECT_FALSE(bench.dir.Exists("WORK/BIG.TXT"));
}

TEST(GetEntryName, NameColumnToAName) {
  struct Case {
    const char* line;
    int16_t offset3;
    const char* name;
  };
  // offset3 is the zero-based column where the name starts: 30 characters precede A.TXT. A
  // separate extension column is joined with a dot, and a line ending before the column gives an
  // empty name. Length is bounded by offset3 + 14, so 14 letters survive at 0 and 16 at 2.
  const Case cases[] = {
      {"       14  2026-01-15 12:00   A.TXT\n", 30, "A.TXT"},
      {"README   TXT    1234\n", 0, "README.TXT"},
      {"  NAME  EXT\n", 0, "NAME.EXT"},
      {"LONGNAME\n", 0, "LONGNAME"},
      {"B.DOC                5  17 Dec 26\n", 0, "B.DOC"},
      {"short\n", 30, ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 0, "ABCDEFGHIJKLMN"},
      {"x  ABCDEFGHIJKLMNOPQRST\n", 2, "ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    ArchiveContext context;
    context.offset3 = c.offset3;
    context.listing = {"first\n", c.line};
    EXPECT_EQ(GetEntryName(context, 2), c.name) << c.line;
  }
}

TEST(ReplacePlaceholder, EveryPlaceAndEachValueOnce) {
  EXPECT_EQ(ReplacePlaceholder("x %filespec% y %filespec%", "%filespec%", "A.TXT"), "x A.TXT y A.TXT");
  // A value containing the placeholder must not be searched again, or the replacing would never
  // end.
  EXPECT_EQ(ReplacePlaceholder("%filespec%-%filespec%", "%filespec%", "%filespec%"), "%filespec%-%filespec%");
  EXPECT_EQ(ReplacePlaceholder("%FILESPEC%", "%filespec%", "A"), "%FILESPEC%");
  // Empty text counts as digits, so callers must handle an empty answer before treating it as a
  // number.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12a"));
}

TEST(RunArchiver, ValuesAreQuotedAndTheListFileIsCut) {
  ViewerBench bench;
  Viewer& v = bench.viewer;
  ArchiveContext c = NewArchiveContext(v);
  EXPECT_EQ(c.listFile.substr(0, 5), "GLIMP");
  EXPECT_EQ(c.listFile.size(), 11u);
  EXPECT_EQ(c.fileSpec, "*.*");
  c.archivePath = bench.dir / "it's here.zip";
  c.fileSpec = "%listfile%;touch y";
  // printf repeats its format for each argument, so every value must come out as exactly one line
  // despite the quote, blank, semicolon and placeholder text inside.
  EXPECT_EQ(RunArchiver(v, c, "   printf '%s\\n' head %file% %filespec% %filespec% tail > %listfile%"),
            ChildEnd::Exited);
  EXPECT_EQ(bench.dir.Read(c.listFile),
            "head\n" + (bench.dir / "it's here.zip") + "\n%listfile%;touch y\n%listfile%;touch y\ntail\n");
  EXPECT_FALSE(bench.dir.Exists("y"));
  c.waitfor1 = "head";
  c.waitfor2 = "tail";
  // Three lines lie between head and tail, and the result is the member count plus one.
  EXPECT_EQ(CutListing(v, c, c.listFile), 4);
  EXPECT_EQ(c.listing.size(), 3u);
  EXPECT_EQ(bench.dir.Read(c.listFile).substr(0, 1), "/");
  EXPECT_EQ(CutListing(v, c, "MISSING"), -1);
}

}  // namespace
}  // namespace morv
