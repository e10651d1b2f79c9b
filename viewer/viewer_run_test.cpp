/*
 * Runs the whole viewer in a temporary directory with a fake console, clock and line, then checks
 * the settings, the screen and the files left behind. RunOnNote supplies the text file, the
 * configuration and the final Enter for runs that get as far as viewing. Runs that stop early call
 * RunViewer directly and are judged by the text on the local screen. The last test calls the
 * configuration search alone.
 */
#include "viewer/viewer_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_config.h"
#include "viewer/viewer_fixture.h"

namespace morv {
namespace {

// Runs the viewer on a short text file with this glimp.cfg and these options; the sysop
// presses Enter at the end. Returns what the local screen showed.
std::string RunOnNote(ViewerBench& bench, const std::string& config, std::vector<std::string> options) {
  bench.dir.Write("NOTE.TXT", "one\r\ntwo\r\nthree\r\n");
  if (!config.empty()) bench.dir.Write("glimp.cfg", config);
  // The key is queued ahead because RunViewer does not return until the closing "Press enter" is
  // answered.
  bench.console.QueueKeyAt(bench.clock.MonotonicMillis() + 1000, "\r");
  options.insert(options.begin(), "NOTE.TXT");
  EXPECT_EQ(RunViewer(bench.viewer, options), 0);
  return bench.console.TakeText();
}

TEST(RunViewer, OptionsOverTheConfigurationFile) {
  struct Case {
    std::string config;
    std::vector<std::string> options;
    int16_t timeLimit, idleLimit, pageLength, maxLine, listingWidth;
  };
  // The limits show that max_time caps "-m", while "-t" replaces max_idle. Lines starting with "*"
  // are skipped, and names match in either case, even with a space before "=". What stands between
  // "format_zip" and "end" leaves the general settings alone, so lines stays 30 and max_line 0. A
  // width of 60 gives a listing width of 59. The first character of an option may be "-", "/" or
  // "x".
  const Case cases[] = {
      {"max_time=30\n", {"-m45"}, 30, 0, 23, 0, 79},
      {"max_time=30\n", {"-m20"}, 20, 0, 23, 0, 79},
      {"max_time=30\n", {}, 30, 0, 23, 0, 79},
      {"max_time=30\n", {"-m0"}, 0, 0, 23, 0, 79},
      {"", {}, 0, 0, 23, 0, 79},
      {"max_idle=100\n", {"-t50"}, 0, 50, 23, 0, 79},
      {"max_idle=100\n", {}, 0, 100, 23, 0, 79},
      {"* max_time=5\n*max_idle=9\nMAX_TIME =7\n", {}, 7, 0, 23, 0, 79},
      {"lines=30\nformat_zip\nlines=5\nmax_line=3\nend\n", {}, 0, 0, 30, 0, 79},
      {"width=60\n", {"/I40", "xL12"}, 0, 0, 40, 12, 59},
      {"lines=19\r\nwidth=80", {}, 0, 0, 19, 0, 79},  // a last line without its line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ViewerBench bench;
    // An empty config would write no file and end the run with "Cannot find config file", so a
    // lone "*" line stands in for a file without settings.
    RunOnNote(bench, c.config.empty() ? "* nothing\n" : c.config, c.options);
    const ViewerSettings& s = bench.viewer.settings;
    EXPECT_EQ(s.timeLimit, c.timeLimit);
    EXPECT_EQ(s.idleLimit, c.idleLimit);
    EXPECT_EQ(s.pageLength, c.pageLength);
    EXPECT_EQ(s.maxLine, c.maxLine);
    EXPECT_EQ(s.listingWidth, c.listingWidth);
  }
}

TEST(RunViewer, PortOptionOpensTheLineOnTheSecondPassOnly) {
  for (const char* option : {"-p1", "xP1", "/p2"}) {
    SCOPED_TRACE(option);
    ViewerBench bench;
    RunOnNote(bench, "fossil=0\n", {option});
    // The options are applied twice, so a second request here would mean that the first pass had
    // opened the line as well.
    ASSERT_EQ(bench.lineRequests.size(), 1u);
    // The digit is the third character of the option: "/p2" gives '2' - '0', which is 2.
    EXPECT_EQ(bench.lineRequests[0].number, option[2] - '0');
    EXPECT_FALSE(bench.lineRequests[0].fossil);
    EXPECT_EQ(bench.viewer.settings.portNumber, option[2] - '0');
    EXPECT_FALSE(bench.viewer.port);  // closed at the end
  }
  ViewerBench bench;
  RunOnNote(bench, "fossil=1\n", {"-p3"});
  ASSERT_EQ(bench.lineRequests.size(), 1u);
  // The fossil setting comes from the configuration file, so it can only be in the request if the
  // line was opened after that file was read. Port 3 needs it too.
  EXPECT_TRUE(bench.lineRequests[0].fossil);
}

TEST(RunViewer, RunShowsTitleFileAndGoodbye) {
  ViewerBench bench;
  std::string screen = RunOnNote(bench, "max_time=30\n", {});
  // Position 0 means that nothing was shown before the title.
  EXPECT_EQ(screen.find(std::string("\n\r") + ViewerTitle + "\n\r"), 0u);
  EXPECT_NE(screen.find("one\n\rtwo\n\rthree\n\r"), std::string::npos);
  EXPECT_NE(screen.find("\n\rDone viewing NOTE.TXT.\n\r\n\rPress enter to continue.\n\r"), std::string::npos);
  EXPECT_NE(screen.find("\n\rThanks for using Glimp!\n\r"), std::string::npos);
  EXPECT_EQ(bench.console.statusLine(), "");
  EXPECT_EQ(bench.console.clears, 1);
  EXPECT_TRUE(bench.dir.Exists("NOTE.TXT"));  // the file of the command line stays
  EXPECT_TRUE(bench.dir.Exists("G$P_VIEW.VUE"));
  EXPECT_EQ(bench.names->CurrentDirectory(), "\\");  // back where it started
}

TEST(RunViewer, MessagesThatEndTheRunBeforeItStarts) {
  struct Case {
    std::vector<std::string> arguments;
    std::string config;  // "" = none
    std::string expected;
  };
  const std::string syntax = "\nSyntax: GLIMP [file] [options]\n\n        - [file] is the file you wish to view\n";
  // The "x" configuration sets nothing these cases look at; it lets the search succeed so that the
  // run reaches the step under test. "\NO\SUCH" fails because "\NO" does not exist and just the
  // last level is created.
  const Case cases[] = {
      {{}, "x\n", syntax},
      {{"/no/such/file"}, "x\n", syntax},
      {{"MISSING.TXT"}, "x\n", std::string(ViewerTitle) + "\nError, cannot find MISSING.TXT.\n"},
      {{"NOTE.TXT"}, "", "\nCannot find config file: glimp.cfg.\n"},
      {{"NOTE.TXT", "-oOTHER.CFG"}, "x\n", "\nCannot find config file: OTHER.CFG.\n"},
      {{"NOTE.TXT", "-p3"}, "fossil=0\n",
       "\nCan only use port 1 or 2 with internal, non-FOSSIL routines.\n\nHint:  Get and use a FOSSIL driver.\n"},
      {{"NOTE.TXT", "-w\\NO\\SUCH"}, "x\n",
       std::string(ViewerTitle) + "\nError changing to directory - \\NO\\SUCH!  Exiting immediately!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ViewerBench bench;
    bench.dir.Write("NOTE.TXT", "text\r\n");
    if (!c.config.empty()) bench.dir.Write("glimp.cfg", c.config);
    EXPECT_EQ(RunViewer(bench.viewer, c.arguments), 0);
    // A search rather than a comparison, since the expected syntax text is only the beginning of
    // what is shown.
    EXPECT_NE(bench.local.str().find(c.expected), std::string::npos) << bench.local.str();
    EXPECT_EQ(bench.console.text(), "");  // nothing reached the caller's screen
  }

  // A line without carrier, or none to be had with "fossil".
  ViewerBench bench;
  bench.dir.Write("NOTE.TXT", "text\r\n");
  bench.dir.Write("glimp.cfg", "fossil=1\n");
  bench.lineAvailable = false;
  RunViewer(bench.viewer, {"NOTE.TXT", "-p1"});
  // Compared in full: the failed option must end the run without a second message or the title.
  EXPECT_EQ(bench.local.str(), "\nNo FOSSIL driver loaded!\n\n");
}

TEST(RunViewer, WorkDirectoryOnAnotherDrive) {
  ViewerBench bench;
  // The map is written before the new DosNames is built on this directory, so that drive D is
  // known to it.
  bench.dir.Write("DRIVES.MAP", "C: .\nD: ddrive\n");
  bench.dir.MakeDir("ddrive");
  bench.names = std::make_unique<DosNames>(bench.dir.path());
  // Replacing bench.names destroyed the object the viewer pointed to, so the pointer must be set
  // again before the run.
  bench.viewer.names = bench.names.get();
  RunOnNote(bench, "work_dir=D:NODE1\n", {});
  // The test made "ddrive" but not NODE1, so RunViewer must have created it on drive D.
  EXPECT_TRUE(bench.dir.Exists("ddrive/NODE1"));
  EXPECT_EQ(bench.names->CurrentDrive(), 'C');
  EXPECT_EQ(bench.local.str(), "");
}

TEST(FindViewerConfig, CurrentDirectoryThenPath) {
  ViewerBench bench;
  bench.dir.Write("bin/glimp.cfg", "x\n");
  // The current directory holds no configuration yet, "relative" is skipped for lacking a "/", and
  // the bench directory itself has none, so the search gets as far as "bin".
  EXPECT_EQ(FindViewerConfig(bench.viewer, "relative:" + bench.dir.path() + ":" + (bench.dir / "bin")),
            bench.dir / "bin/glimp.cfg");
  EXPECT_EQ(FindViewerConfig(bench.viewer, "/nowhere"), "glimp.cfg");
  // From here both places hold a file, and the one in the current directory must win over "bin".
  bench.dir.Write("GLIMP.CFG", "x\n");
  EXPECT_EQ(FindViewerConfig(bench.viewer, bench.dir / "bin"), bench.dir / "GLIMP.CFG");
}

}  // namespace
}  // namespace morv
