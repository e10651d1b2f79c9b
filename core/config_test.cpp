#include "core/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/node.h"
#include "core/startup.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text_input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

std::string SourceDir() {
  if (const char* dir = std::getenv("MORV_SOURCE")) return dir;
  return fs::path(__FILE__).parent_path().parent_path().string();
}

std::string SampleDir() { return SourceDir() + "/sample"; }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The sample's values as they stand in the file (quotes kept): positions 1 to 329, then the
// download paths. Split here without the reader, so that variants can be laid out afresh.
std::vector<std::string> SampleTokens() {
  std::string bytes = ReadHostFile(SampleDir() + "/MORV1.DEF");
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false, any = false;
  for (char c : bytes) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == '\r' || c == '\n')) {
      if (c == ',' || any || !token.empty()) tokens.push_back(token);
      token.clear();
      any = c == ',';
      continue;
    }
    token += c;
    any = true;
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

enum class Form { FourteenLines, OneLine, OnePerLineLf };

// The values laid out again: on the 14 lines of the converter's layout (the 17.5 values
// at the end of line 14, the paths one a line), on one line, or one a line with LF only
// and a Ctrl-Z after the last.
std::string Layout(const std::vector<std::string>& tokens, Form form) {
  std::string out;
  if (form == Form::OneLine) {
    for (size_t i = 0; i < tokens.size(); ++i) out += (i ? "," : "") + tokens[i];
    return out + "\r\n";
  }
  if (form == Form::OnePerLineLf) {
    for (const std::string& token : tokens) out += token + "\n";
    return out + "\x1a";
  }
  const int counts[] = {32, 18, 18, 20, 20, 32, 18, 19, 12, 39, 18, 26, 23, 34};
  size_t at = 0;
  for (int count : counts) {
    for (int i = 0; i < count && at < tokens.size(); ++i, ++at) out += (i ? "," : "") + tokens[at];
    out += "\r\n";
  }
  for (; at < tokens.size(); ++at) out += tokens[at] + "\r\n";
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads the bytes as the open configuration file, through the board's tokenizer.
int ReadBytes(Node& node, const std::string& bytes, const std::string& name = "MORV1.DEF") {
  TextInput input(bytes);
  ReadNodeConfigValues(node, name, [&input](std::string& item) {
    return input.ReadItem(item) ? 0 : ConfigPastEnd;
  });
  return node.cycle.ErrorCode;
}

// Items handed out from a list, as the download-path reading sees the open file.
ConfigItems ListItems(std::vector<std::string> list) {
  auto at = std::make_shared<size_t>(0);
  return [list = std::move(list), at](std::string& item) {
    if (*at >= list.size()) return ConfigPastEnd;
    item = list[(*at)++];
    return 0;
  };
}

class NodeConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node.cycle.ModeWord = 1;
    tokens = SampleTokens();
    ASSERT_EQ(tokens.size(), 330u) << "329 values and one download path";
  }
  // Position n's token.
  std::string& At(int position) { return tokens[position - 1]; }

  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
  std::vector<std::string> tokens;
};

// Every position has exactly one field, no field serves two positions, and each value
// lands where the table says: each position gets a value of its own and is read back.
// The user-record key field must lie inside the record: its start and length take the
// numbers of two text positions, so still no integer shares its value.
int IntegerValueOf(int position) {
  return position == 185 ? 3 : position == 186 ? 5 : position;
}

TEST_F(NodeConfigTest, EveryPositionHasItsOwnField) {
  const auto& positions = NodeConfigPositions();
  std::vector<std::string> items;
  std::vector<int> security(61, 0), menus(7, 0);
  for (int n = 1; n <= NodeConfigPositionCount; ++n) {
    const ConfigPosition& p = positions[n - 1];
    ASSERT_EQ(p.number, n);
    int fields = (p.text != nullptr) + (p.integer != nullptr) + (p.real != nullptr) +
                 (p.textArray != nullptr) + (p.integerArray != nullptr);
    ASSERT_EQ(fields, 1) << n;
    if (p.textArray) ++menus.at(p.element);
    if (p.integerArray) ++security.at(p.element);
    if (p.type == ConfigType::Text) {
      std::string text = "T" + std::to_string(n);
      if (p.rule == ConfigRule::CommandLetters) text.resize(tokens[n - 1].size() - 2, '*');
      items.push_back(text);
    } else if (p.type == ConfigType::Real) {
      items.push_back(std::to_string(n) + ".5");
    } else {
      items.push_back(n == 251 ? "0" : std::to_string(IntegerValueOf(n)));  // 251: no listed paths
    }
  }
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(menus[i], 1) << "MenuFiles " << i;
  for (int i = 1; i <= 56; ++i) EXPECT_EQ(security[i], 1) << "CommandSecurity " << i;
  // The five runs of command levels.
  const int runs[][3] = {{76, 82, 50}, {89, 106, 1}, {109, 128, 19}, {129, 132, 46}, {160, 166, 39}};
  for (const auto& run : runs) {
    for (int n = run[0]; n <= run[1]; ++n) {
      EXPECT_EQ(positions[n - 1].element, run[2] + n - run[0]) << n;
    }
  }
  // The fields are declared in file order, so a table entry that names its neighbour's
  // field shows as an address out of order.
  NodeConfig layout;
  auto address = [&layout](const ConfigPosition& p) -> const void* {
    if (p.text) return &(layout.*p.text);
    if (p.integer) return &(layout.*p.integer);
    if (p.real) return &(layout.*p.real);
    if (p.textArray) return &(layout.*p.textArray)[p.element];
    return nullptr;  // command levels: checked by their runs above
  };
  const char* previous = nullptr;
  for (const ConfigPosition& p : positions) {
    const char* at = static_cast<const char*>(address(p));
    if (!at) continue;
    EXPECT_LT(previous, at) << p.number;
    previous = at;
  }

  ReadNodeConfigValues(node, "X.DEF", ListItems(items));
  ASSERT_EQ(node.cycle.ErrorCode, 0);
  NodeConfig& c = node.config;
  for (int n = 1; n <= NodeConfigPositionCount; ++n) {
    const ConfigPosition& p = positions[n - 1];
    // Formed again after the read: 13 and 251; the help prefix (152) put before four help
    // names and the upload categories, a point before the help extension.
    if (n == 13 || n == 251) continue;
    if ((n >= 53 && n <= 56) || n == 226) {
      EXPECT_EQ(c.*p.text, c.HelpFilePrefix + items[n - 1] + (n == 226 ? c.HelpFileExtension : ""))
          << n;
      continue;
    }
    if (n == 153) {
      EXPECT_EQ(c.*p.text, "." + items[n - 1]) << n;
      continue;
    }
    if (p.text) { EXPECT_EQ(c.*p.text, items[n - 1]) << n; }
    if (p.textArray) { EXPECT_EQ((c.*p.textArray)[p.element], items[n - 1]) << n; }
    if (p.integer) { EXPECT_EQ(c.*p.integer, IntegerValueOf(n)) << n; }
    if (p.integerArray) { EXPECT_EQ((c.*p.integerArray)[p.element], n) << n; }
    if (p.real) { EXPECT_EQ(c.*p.real, n + 0.5f) << n; }
  }
}

TEST_F(NodeConfigTest, LayoutDoesNotMatter) {
  At(136) = Quoted("SAMPLE, BOARD");  // a comma inside quotes belongs to the value
  Node fourteen{FakePlatform(dir.path())}, one{FakePlatform(dir.path())},
      each{FakePlatform(dir.path())};
  ASSERT_EQ(ReadBytes(fourteen, Layout(tokens, Form::FourteenLines)), 0);
  ASSERT_EQ(ReadBytes(one, Layout(tokens, Form::OneLine)), 0);
  ASSERT_EQ(ReadBytes(each, Layout(tokens, Form::OnePerLineLf)), 0);
  EXPECT_EQ(fourteen.config, one.config);
  EXPECT_EQ(fourteen.config, each.config);
  EXPECT_EQ(fourteen.config.BoardName, "SAMPLE, BOARD");
  EXPECT_EQ(fourteen.config.SpinnerCharacters, "|/-\\");  // position 329 was read
}

TEST_F(NodeConfigTest, SampleReadsThroughTheFileLayer) {
  Node sample(FakePlatform(SampleDir()));
  ReadNodeConfig(sample, "MORV1.DEF");
  ASSERT_EQ(sample.cycle.ErrorCode, 0);
  const NodeConfig& c = sample.config;
  EXPECT_EQ(sample.cycle.core.commandLine.NodeConfigName, "MORV1.DEF");
  EXPECT_EQ(sample.cycle.core.ConfigFileOpenName, "MORV1.DEF");
  EXPECT_FALSE(sample.files->IsOpen(2));
  EXPECT_EQ(c.ConfigVersion, "17.5");
  EXPECT_EQ(c.PortName, "COM0");
  EXPECT_EQ(c.SysopLogonFirstName + " " + c.SysopLogonLastName, "NIGHT OWL");
  EXPECT_EQ(c.SysopFirstName + " " + c.SysopLastName, "PAT MORGAN");
  EXPECT_EQ(c.MainCommandLetters + c.FileCommandLetters + c.UtilityCommandLetters +
                c.LibraryCommandLetters + c.GlobalCommandLetters + c.SysopCommandLetters,
            c.CommandScopes);
  EXPECT_EQ(c.LibraryDrive, "L:");
  EXPECT_EQ(c.CommandSecurity[18], 5);  // @ reaches the library
  EXPECT_EQ(c.CommandSecurity[56], c.SysopSecurity);
  EXPECT_EQ(c.UploadCreditFactor, 1.0f);
  EXPECT_EQ(c.ConfiguredColor1, "\x1b[1;40;32m");
  EXPECT_EQ(c.DownloadPaths, (std::vector<std::string>{"C:\\FILES\\", "C:\\UPLOAD\\"}));
  EXPECT_EQ(c.DownloadPathCount, 2);
  EXPECT_EQ(c.UploadAreaListed, 0);
  EXPECT_EQ(c.UploadDirFileName, "C:\\FILES\\UPLOAD.DIR");
  EXPECT_EQ(c.NodeWorkDir, "C:\\UPLOAD\\NODE1\\");
}

TEST_F(NodeConfigTest, VersionIsComparedAsText) {
  const struct {
    const char* version;
    int error;
  } cases[] = {{"17.5", 0}, {"17.5A", 0}, {"18.0", 0}, {"17.4", 1},
               {"17.4A", 1}, {"17.10", 1}, {"", 1}};
  for (const auto& c : cases) {
    Node fresh{FakePlatform(dir.path())};
    At(1) = Quoted(c.version);
    EXPECT_EQ(ReadBytes(fresh, Layout(tokens, Form::FourteenLines), "OLD.DEF"), c.error)
        << c.version;
    // The name is taken once the first 315 values are good, so the message names it.
    EXPECT_EQ(fresh.cycle.core.commandLine.NodeConfigName, "OLD.DEF");
    if (c.error) { EXPECT_TRUE(fresh.config.SpinnerCharacters.empty()) << "316-329 not read"; }
  }
}

TEST_F(NodeConfigTest, FileCutOffPartWay) {
  const struct {
    size_t values;  // values left in the file
    bool nameTaken;
  } cases[] = {{0, false}, {50, false}, {140, false}, {200, false},
               {315, true}, {320, true}, {329, true}};
  for (const auto& c : cases) {
    Node fresh{FakePlatform(dir.path())};
    fresh.cycle.ModeWord = 1;
    fresh.config.BoardName = "BEFORE";     // position 136
    fresh.config.UploadPath = "C:\\OLD";   // position 255
    fresh.config.StatisticsFileName = "X";  // position 316
    std::vector<std::string> cut(tokens.begin(), tokens.begin() + c.values);
    EXPECT_GT(ReadBytes(fresh, Layout(cut, Form::FourteenLines)), 0) << c.values;
    const NodeConfig& got = fresh.config;
    // What was read keeps its new value, nothing after the failure is taken.
    EXPECT_EQ(got.ConfigVersion, c.values >= 1 ? "17.5" : "") << c.values;
    EXPECT_EQ(got.BoardName, c.values >= 136 ? "MORV-PC SAMPLE BOARD" : "BEFORE") << c.values;
    EXPECT_EQ(got.UploadPath, c.values >= 255 ? "C:\\UPLOAD" : "C:\\OLD") << c.values;
    EXPECT_EQ(got.StatisticsFileName, c.values >= 316 ? "C:\\STATS" : "X") << c.values;
    EXPECT_EQ(!fresh.cycle.core.commandLine.NodeConfigName.empty(), c.nameTaken) << c.values;
    // A failure after position 140 still forms the node's work directory.
    EXPECT_EQ(got.NodeWorkDir.empty(), c.values < 140) << c.values;
  }
}

TEST_F(NodeConfigTest, NumbersAreRoundedAndChecked) {
  const struct {
    const char* item;
    int error;
    int16_t value;
  } cases[] = {
      {"5", 0, 5},          {" -1 ", 0, -1},     {"2.5", 0, 2},         {"3.5", 0, 4},
      {"-2.5", 0, -2},      {"1E3", 0, 1000},    {"", 0, 0},            {"32767", 0, 32767},
      {"-32768.5", 0, -32768}, {"32767.5", ConfigOverflow, 0}, {"32768", ConfigOverflow, 0},
      {"-32769", ConfigOverflow, 0}, {"abc", ConfigNotANumber, 0}, {"5x", ConfigNotANumber, 0},
      {"1 2", ConfigNotANumber, 0},  {"-", ConfigNotANumber, 0},
  };
  for (const auto& c : cases) {
    Node fresh{FakePlatform(dir.path())};
    fresh.config.RingsToAnswer = 99;
    At(7) = c.item;
    EXPECT_EQ(ReadBytes(fresh, Layout(tokens, Form::FourteenLines)), c.error) << c.item;
    EXPECT_EQ(fresh.config.RingsToAnswer, c.error ? 99 : c.value) << c.item;
    // Nothing after a bad number is taken.
    EXPECT_EQ(fresh.config.SysopHoursFrom, c.error ? 0 : 800) << c.item;
  }
  const struct {
    const char* item;
    int error;
    float value;
  } reals[] = {{"1.5", 0, 1.5f}, {"-0.25", 0, -0.25f}, {"1E39", ConfigOverflow, 0},
               {"x", ConfigNotANumber, 0}};
  At(7) = "1";
  for (const auto& c : reals) {
    Node fresh{FakePlatform(dir.path())};
    At(133) = c.item;
    EXPECT_EQ(ReadBytes(fresh, Layout(tokens, Form::FourteenLines)), c.error) << c.item;
    EXPECT_EQ(fresh.config.UploadCreditFactor, c.value) << c.item;
  }
}

TEST(DownloadPaths, FromDrivesOrFromTheList) {
  const struct {
    int16_t count;
    const char* drives;
    int16_t uploadIsPath;
    std::vector<std::string> listed;
    std::vector<std::string> paths;
    int16_t listedFlag;
  } cases[] = {
      {0, "CDE", 0, {}, {"C:", "D:", "E:"}, 0},
      {0, "CDE", -1, {}, {"C:", "D:", "D:\\UP\\"}, 0},
      {-1, "E", 0, {}, {"E:"}, 0},
      {0, "CDC", 0, {}, {"C:", "D:", "C:"}, -1},
      {2, "CE", 0, {"C:\\FILES", "d:\\up\\"}, {"C:\\FILES\\", "d:\\up\\", "E:"}, 0},
      {2, "CE", -1, {"C:\\FILES", "d:\\up\\"}, {"C:\\FILES\\", "d:\\up\\", "D:\\UP\\"}, -1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    Node node{FakePlatform(dir.path())};
    node.config.DownloadPathCount = c.count;
    node.config.DownloadDrives = c.drives;
    node.config.UploadAreaIsPath = c.uploadIsPath;
    node.config.UploadPath = "D:\\UP";
    node.config.UploadDirectoryPrefix = "C:\\DIRS\\";
    node.config.UploadDirFileName = "UPLOAD";
    node.config.DirExtension = "DIR";
    ReadDownloadPaths(node, ListItems(c.listed));
    EXPECT_EQ(node.cycle.ErrorCode, 0);
    EXPECT_EQ(node.config.DownloadPaths, c.paths) << c.drives;
    EXPECT_EQ(node.config.DownloadPathCount, static_cast<int16_t>(c.paths.size()));
    EXPECT_EQ(node.config.UploadAreaListed, c.listedFlag) << c.drives;
    EXPECT_EQ(node.config.UploadDirFileName, "C:\\DIRS\\UPLOAD.DIR");
  }
}

TEST(DownloadPaths, ListThatIsShortOrTooLongFails) {
  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
  node.config.DownloadPathCount = 3;
  ReadDownloadPaths(node, ListItems({"C:\\A", "C:\\B"}));
  EXPECT_EQ(node.cycle.ErrorCode, ConfigPastEnd);

  Node big{FakePlatform(dir.path())};
  big.config.DownloadPathCount = 100;  // the list holds 99 at most
  ReadDownloadPaths(big, ListItems(std::vector<std::string>(100, "C:\\")));
  EXPECT_EQ(big.cycle.ErrorCode, ConfigBadValue);

  // Drive letters list one path each before the upload drive: 99 at most there too.
  for (const auto& [letters, error] : {std::pair{100, 0}, std::pair{101, ConfigBadValue}}) {
    Node drives{FakePlatform(dir.path())};
    drives.config.DownloadDrives = std::string(static_cast<std::size_t>(letters), 'C');
    ReadDownloadPaths(drives, ListItems({}));
    EXPECT_EQ(drives.cycle.ErrorCode, error) << letters;
    EXPECT_LE(drives.config.DownloadPaths.size(), 100u);
  }
}

// A conference's own file replaces the board's settings but not the node's port, modem,
// lock and exit settings.
TEST_F(NodeConfigTest, ConferenceKeepsTheNodesOwnSettings) {
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  const NodeConfig own = node.config;
  At(136) = Quoted("SUBBOARD");
  At(37) = Quoted("C:\\SUBUSERS");
  At(41) = Quoted("COM2");
  At(49) = Quoted("GO.BAT");
  At(64) = "7";
  At(140) = "2400";
  At(260) = Quoted("ATX");
  At(263) = Quoted("ATH");
  At(267) = "760";
  At(272) = "766";
  At(306) = "-1";
  At(248) = "9";
  node.cycle.messages.InConference = true;
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines), "SUBC.DEF"), 0);
  const NodeConfig& c = node.config;
  EXPECT_EQ(c.BoardName, "SUBBOARD");
  EXPECT_EQ(c.UsersFileName, "C:\\SUBUSERS");
  EXPECT_EQ(c.PortName, own.PortName);
  EXPECT_EQ(c.ExitBatchReturnLine, own.ExitBatchReturnLine);
  EXPECT_EQ(c.NetworkType, own.NetworkType);
  EXPECT_EQ(c.PortSpeedText, own.PortSpeedText);
  EXPECT_EQ(c.ModemResetCommand, own.ModemResetCommand);
  EXPECT_EQ(c.ModemAfterCallCommand, own.ModemAfterCallCommand);
  EXPECT_EQ(c.UartBase, own.UartBase);
  EXPECT_EQ(c.UartMsrPort, own.UartMsrPort);
  EXPECT_EQ(c.FossilInUse, own.FossilInUse);
  EXPECT_EQ(c.DtrDropDelay, own.DtrDropDelay);

  // In a conference the port speed is still read as a number.
  At(140) = Quoted("FAST");
  EXPECT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), ConfigNotANumber);
}

TEST_F(NodeConfigTest, PortChosenOnTheCommandLineStays) {
  At(41) = Quoted("COM2");
  node.config.PortName = "COM0";
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_EQ(node.config.PortName, "COM0");
  Node other{FakePlatform(dir.path())};
  ASSERT_EQ(ReadBytes(other, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_EQ(other.config.PortName, "COM2");
}

// "NONE" in a subboard means the main board's password file.
TEST_F(NodeConfigTest, PasswordFileOfTheMainBoard) {
  const struct {
    bool inConference;
    const char* value;
    const char* taken;
    const char* main;
  } steps[] = {
      {false, "C:\\PASSWRDS", "C:\\PASSWRDS", "C:\\PASSWRDS"},
      {true, "NONE", "C:\\PASSWRDS", "C:\\PASSWRDS"},
      {true, "C:\\SUBPW", "C:\\SUBPW", "C:\\PASSWRDS"},
      {false, "NONE", "NONE", "NONE"},
      {true, "NONE", "NONE", "NONE"},
  };
  for (const auto& s : steps) {
    node.cycle.messages.InConference = s.inConference;
    At(83) = Quoted(s.value);
    ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
    EXPECT_EQ(node.config.PasswordFileName, s.taken) << s.value;
    EXPECT_EQ(node.config.MainPasswordFileName, s.main) << s.value;
  }
}

TEST_F(NodeConfigTest, EmptyValuesKeepTheCallersLogAndProtocolFile) {
  node.config.CallersLogName = "C:\\LOG\\CALLERS";
  node.config.ProtocolDefinitionFileName = "C:\\PROTO.DEF";
  At(35) = Quoted("C:\\LOGS\\");
  At(225) = Quoted("");
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_EQ(node.config.CallersLogName, "C:\\LOG\\CALLERS");
  EXPECT_EQ(node.config.ProtocolDefinitionFileName, "C:\\PROTO.DEF");
  At(35) = Quoted("D:CALLS");
  At(225) = Quoted("D:\\P.DEF");
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_EQ(node.config.CallersLogName, "D:CALLS");
  EXPECT_EQ(node.config.ProtocolDefinitionFileName, "D:\\P.DEF");
}

// Command numbers are positions in the joined letters, so a letter string of another
// length would shift every command after it: such a file is refused.
TEST_F(NodeConfigTest, CommandLettersMustKeepTheirLengths) {
  const struct {
    int position;
    const char* raw;
    int error;
    const char* taken;
  } cases[] = {
      {154, "\"ABCDEFIJKOPRSTUVW\"", ConfigBadValue, nullptr},
      {154, "\"ABCDEFIJKOPRSTUV  \"", 0, "ABCDEFIJKOPRSTUV  "},  // blanks: switched off
      {154, "ABCDEFIJKOPRSTUV  ", ConfigBadValue, nullptr},        // unquoted blanks go
      {155, "\"DGLNPSUVX\"", ConfigBadValue, nullptr},
      {156, "\"BCEFGLMPRST\"", ConfigBadValue, nullptr},
      {157, "\"H?Q \"", 0, "H?Q "},
      {157, "\"\"", ConfigBadValue, nullptr},
      {158, "\"123456\"", ConfigBadValue, nullptr},
      {177, "\"ACDGLSVW\"", ConfigBadValue, nullptr},
      {177, "\"A D L V\"", 0, "A D L V"},
  };
  const auto& positions = NodeConfigPositions();
  for (const auto& c : cases) {
    Node fresh{FakePlatform(dir.path())};
    std::vector<std::string> changed = tokens;
    changed[c.position - 1] = c.raw;
    EXPECT_EQ(ReadBytes(fresh, Layout(changed, Form::FourteenLines)), c.error) << c.raw;
    const std::string& field = fresh.config.*positions[c.position - 1].text;
    EXPECT_EQ(field, c.taken ? c.taken : "") << c.raw;
  }
}

// The work after the read runs with the file still open at the download paths; the
// program's first read stops before them.
TEST_F(NodeConfigTest, WorkAfterTheReadSeesTheOpenFile) {
  Node first{FakePlatform(dir.path())};
  first.cycle.ModeWord = -62;
  ASSERT_EQ(ReadBytes(first, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_TRUE(first.config.DownloadPaths.empty());
  EXPECT_EQ(first.config.UploadDirFileName, "UPLOAD");

  // The colour file is read after the node's own configuration: a missing one empties the
  // highlight colours.
  node.config.ConfiguredHighlight[0] = "stale";
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  ASSERT_FALSE(node.config.DownloadPaths.empty());
  EXPECT_EQ(node.config.DownloadPaths.front(), "C:\\FILES\\");
  EXPECT_EQ(node.config.SavedDirectoryFileName, node.cycle.library.DirectoryFileName);
  EXPECT_EQ(node.config.ConfiguredHighlight[0], "");
  node.config.ConfiguredHighlight[0] = "kept";
  node.cycle.messages.SubboardFlag = true;
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  node.cycle.messages.SubboardFlag = false;
  node.cycle.messages.InConference = true;
  ASSERT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), 0);
  EXPECT_EQ(node.config.ConfiguredHighlight[0], "kept") << "no colour file in a conference or subboard";
}

// Values the board cannot work with are refused, naming the position and its value.
TEST_F(NodeConfigTest, ValuesTheBoardCannotUseAreRefused) {
  struct Case {
    int position;
    const char* value;
    const char* said;  // empty: taken
  } cases[] = {
      {186, "0", "Position 186 \"0\": must be 1 to 127"},
      {186, "-4", "Position 186 \"-4\": must be 1 to 127"},
      {186, "128", "Position 186 \"128\": must be 1 to 127"},
      {185, "0", "Position 185 \"0\": must be 1 to 128"},
      {185, "100", "Position 186 \"31\": the key field ends past byte 128 of the user record"},
      {185, "98", ""},
      {108, "0", "Position 108 \"0\": must be 1 to 32767"},
      {108, "1", ""},
      {138, "32767", "Position 138 \"32767\": at most 600"},
      {138, "0", ""},
      {138, "600", ""},
  };
  for (const Case& c : cases) {
    tokens = SampleTokens();
    At(c.position) = c.value;
    const int error = ReadBytes(node, Layout(tokens, Form::FourteenLines));
    if (*c.said == 0) {
      EXPECT_EQ(error, 0) << c.position << " " << c.value;
      EXPECT_EQ(node.cycle.core.ConfigErrorText, "");
    } else {
      EXPECT_EQ(error, ConfigBadValue) << c.position << " " << c.value;
      EXPECT_EQ(node.cycle.core.ConfigErrorText, c.said);
    }
  }
  // A value of the wrong kind names its position too.
  tokens = SampleTokens();
  At(108) = "\"SIXTY\"";
  EXPECT_EQ(ReadBytes(node, Layout(tokens, Form::FourteenLines)), ConfigNotANumber);
  EXPECT_EQ(node.cycle.core.ConfigErrorText, "Position 108 \"SIXTY\": text where a number is due");
}

class NodeConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("MORV1.DEF", ReadHostFile(SampleDir() + "/MORV1.DEF"));
    node.cycle.ModeWord = 1;
  }

  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
};

TEST_F(NodeConfigFileTest, MissingFileAndEmptyName) {
  ReadNodeConfig(node, "MORV9.DEF");
  EXPECT_GT(node.cycle.ErrorCode, 0);
  EXPECT_EQ(node.cycle.core.ConfigFileOpenName, "MORV9.DEF");
  EXPECT_TRUE(node.cycle.core.commandLine.NodeConfigName.empty());

  // An empty name reads nothing at all, except at the program's first read, which fails.
  node.cycle.ErrorCode = 0;
  ReadNodeConfig(node, "");
  EXPECT_EQ(node.cycle.ErrorCode, 0);
  EXPECT_EQ(node.cycle.core.ConfigFileOpenName, "MORV9.DEF");
  node.cycle.ModeWord = -62;
  ReadNodeConfig(node, "");
  EXPECT_GT(node.cycle.ErrorCode, 0);
}

TEST_F(NodeConfigFileTest, BulletinMenuOfTheRunningConfigurationIsKeptAside) {
  node.config.BulletinMenuFile = "C:\\MAINBULL";
  ReadNodeConfig(node, "morv1.def");
  ASSERT_EQ(node.cycle.ErrorCode, 0);
  EXPECT_EQ(node.cycle.core.LastBulletinMenu, "C:\\MAINBULL");
  EXPECT_EQ(node.config.BulletinMenuFile, "C:\\BULLET");
}

}  // namespace
}  // namespace morv
