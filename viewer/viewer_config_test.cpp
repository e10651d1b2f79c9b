/*
 * Checks number parsing, section matching and both readers of the configuration file. The reader
 * tests put a real glimp.cfg into a ViewerBench's own directory and read it through
 * settings.configFile, which the bench points at that file.
 */
#include "viewer/viewer_config.h"

#include <gtest/gtest.h>

#include "viewer/viewer_fixture.h"

namespace morv {
namespace {

TEST(ParseViewerNumber, LeadingNumberOrZero) {
  const std::pair<const char*, int> cases[] = {
      {"45", 45}, {"  -3x", -3}, {"+7", 7}, {"", 0}, {"x5", 0}, {" 12 34", 12}, {"99999999", 32767},
      {"-99999", -32768},
  };
  // The text is streamed after the check so that a failure names the case that broke.
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseViewerNumber(text), value) << text;
}

TEST(FormatSection, ChosenByTheFirstThreeLettersOfTheExtension) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"zip", "ZIP", true}, {"ZIP", "zip", true}, {"zipx", "zip", true}, {"zip", "zipped", true},
      {"zi", "zip", false}, {"zip", "zi", false}, {"arc", "zip", false}, {"", "", true},
  };
  for (const auto& [section, extension, match] : cases) {
    EXPECT_EQ(FormatSectionMatches(section, extension), match) << section << " / " << extension;
  }
}

// The file mixes two sections with lines before and after them, and varies case and the blanks
// around "=".
TEST(ReadArchiveFormat, TakesTheChosenSectionAndLinesOutsideSections) {
  ViewerBench bench;
  bench.WriteConfig(
      "offset1=4\n"
      "header1=outside\n"
      "format_arc\n"
      "list=arc l\n"
      "offset3=9\n"
      "end\n"
      "FORMAT_ZIP\n"
      "List =unzip -l %file%\n"
      "unpack=unzip %file% %filespec%\n"
      "offset2 = 1\n"
      "* offset3=5\n"
      "waitfor1=---  --\n"
      "waitfor2=---\n"
      "header1=  Name\n"
      "END\n"
      "offset1=2\n");
  ArchiveContext c;
  EXPECT_TRUE(ReadArchiveFormat(c, bench.viewer.settings.configFile, "zip"));
  EXPECT_EQ(c.listTemplate, "unzip -l %file%");
  EXPECT_EQ(c.unpackTemplate, "unzip %file% %filespec%");
  EXPECT_EQ(c.offset1, 2);  // the last line that gives a key counts
  EXPECT_EQ(c.offset2, 1);
  // The 9 belongs to the arc section and the 5 stands on a "*" line, so neither reaches this key.
  EXPECT_EQ(c.offset3, 0);
  EXPECT_EQ(c.waitfor1, "---  --");
  // The section's header1 comes later in the file than the outside one and replaces it, blanks
  // kept and a line feed added.
  EXPECT_EQ(c.header1, "  Name\n");
  EXPECT_EQ(c.header2, "");

  // With no section for LZH the result is false, yet the outside lines still fill their keys.
  ArchiveContext other;
  EXPECT_FALSE(ReadArchiveFormat(other, bench.viewer.settings.configFile, "LZH"));
  EXPECT_EQ(other.listTemplate, "");
  EXPECT_EQ(other.offset1, 2);
  EXPECT_EQ(other.header1, "outside\n");
}

// UseSampleConfig copies from the sample directory under MORV_SOURCE, or under ".." when that is
// not set, so the test depends on where it runs.
TEST(ReadViewerConfig, SampleConfigurationReads) {
  ViewerBench bench;
  bench.UseSampleConfig();
  ASSERT_TRUE(ReadViewerConfig(bench.viewer, bench.viewer.settings.configFile));
  const ViewerSettings& s = bench.viewer.settings;
  EXPECT_EQ(s.maxTime, 60);
  EXPECT_EQ(s.idleLimit, 300);
  EXPECT_EQ(s.pageLength, 23);
  EXPECT_EQ(s.listingWidth, 79);
  EXPECT_EQ(s.fossil, 1);
  EXPECT_EQ(s.nested, 2);
  EXPECT_EQ(s.workDir, "g$p_view.vue");
  // The mixed case shows that the extension is matched without regard to case.
  for (const char* extension : {"ZIP", "arc", "Lzh"}) {
    ArchiveContext c;
    EXPECT_TRUE(ReadArchiveFormat(c, s.configFile, extension)) << extension;
    EXPECT_NE(c.listTemplate.find("%listfile%"), std::string::npos);
    EXPECT_NE(c.unpackTemplate.find("%filespec%"), std::string::npos);
  }
  EXPECT_FALSE(ReadViewerConfig(bench.viewer, bench.dir / "missing.cfg"));
}

}  // namespace
}  // namespace morv
