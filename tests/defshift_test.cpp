// The configuration converter run for real on old files whose values name their own place:
// value k of an old file is the text "S" + k or the number k, so the converted file shows
// where every value went. Each result is also read by the node's own configuration reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/node.h"
#include "platform/text_input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The old layouts as the test states them, row by row: values first to last go to
// positions from `position` on; 0 marks dropped texts, -1 dropped integers, -2 the old
// speed-restriction flag, -3 the old value for position 290.
struct Row {
  // Both ends count, from 1 in the order of the old file. The row {23, 50, 25} sends value 23 to
  // position 25, value 24 to 26 and value 50 to 52.
  int first;
  int last;
  // Positions count from 1, so a positive number here is a real target and zero or below is one of
  // the kinds named next. Code that computes a target has to test for > 0 first.
  int position;
};
// The kinds also decide how a value is spelled in the generated file: DropText makes a quoted
// text, the other three a bare number.
constexpr int DropText = 0, DropInteger = -1, SpeedFlag = -2, OldAnsi = -3;

// Built once on first use and returned by reference, so callers may loop over a layout without
// copying it. An unknown version makes .at() throw and fails the test.
const std::map<std::string, std::vector<Row>>& OldLayouts() {
  // The four 17.x versions share this row. Value k goes to position k there, which some tests rely
  // on when they use a position as a value number.
  static const std::vector<Row> v17 = {{1, 315, 1}};
  static const std::map<std::string, std::vector<Row>> layouts = {
      {"14.1D",
       {{1, 22, 2},           {23, 50, 25},          {51, 52, DropText},    {53, 53, 53},
        {54, 54, 54},         {55, 56, DropText},    {57, 57, 55},          {58, 58, DropText},
        {59, 59, 56},         {60, 91, 57},          {92, 96, 90},          {97, 97, 131},
        {98, 98, 129},        {99, 101, 95},         {102, 102, 122},       {103, 104, 98},
        {105, 105, 102},      {106, 107, 100},       {108, 110, 103},       {111, 111, 132},
        {112, 112, 130},      {113, 113, DropText},  {114, 116, 108},       {117, 117, DropInteger},
        {118, 119, 111},      {120, 120, DropInteger}, {121, 122, 114},     {123, 124, DropInteger},
        {125, 125, 117},      {126, 126, 127},       {127, 128, 120},       {129, 130, DropInteger},
        {131, 131, 123},      {132, 132, DropInteger}, {133, 133, 124},     {134, 134, DropInteger},
        {135, 136, 125},      {137, 137, 118},       {138, 138, 128},       {139, 140, DropInteger},
        {141, 148, 133},      {149, 160, DropText},  {161, 169, 247},       {170, 170, SpeedFlag},
        {171, 171, OldAnsi},  {172, 186, 258}}},
      {"15.1A",
       {{1, 22, 2},        {23, 103, 25},     {104, 104, DropText}, {105, 109, 108},
        {110, 114, 114},   {115, 153, 120},   {154, 204, 178},      {205, 213, 247},
        {214, 214, SpeedFlag}, {215, 215, OldAnsi}, {216, 230, 258}}},
      {"15.1C",
       {{1, 105, 2},       {106, 106, DropText}, {107, 111, 108},       {112, 116, 114},
        {117, 225, 120},   {226, 234, 247},      {235, 235, SpeedFlag}, {236, 236, OldAnsi},
        {237, 251, 258}}},
      {"16.1A", {{1, 294, 2}}},
      {"17.1A", v17},
      {"17.2A", v17},
      {"17.3", v17},
      {"17.3C", v17},
  };
  return layouts;
}

// The step of the conversion each version enters at.
int EntryStep(const std::string& version) {
  // A file runs its entry step and every later one up to 9. 15.1A enters at 2 and 15.1C at 4, so
  // both step 2 and step 3 lie between those two versions.
  static const std::map<std::string, int> steps = {
      {"14.1D", 1}, {"15.1A", 2}, {"15.1C", 4}, {"16.1A", 5},
      {"17.1A", 6}, {"17.2A", 7}, {"17.3", 8},  {"17.3C", 9}};
  return steps.at(version);
}

// The node's table is indexed from 0 and positions from 1, hence the - 1. Position 0 or a negative
// kind must not be passed in.
bool IsTextPosition(int position) {
  return NodeConfigPositions()[position - 1].type == ConfigType::Text;
}

// The type a value has in the old file: its position's in the node's layout, except the
// five positions whose type changed in 17.4.
bool OldValueIsText(int position) {
  // These three hold text after the conversion but stood as numbers before. In a 17.3 file value
  // 45 is the bare token 45, and the result has "CALLLST.DEF" there. The next line is the reverse:
  // a text before, a number after.
  if (position == 45 || position == 198 || position == 199) return false;
  if (position == 221 || position == 222) return true;
  return IsTextPosition(position);
}

// Nothing is escaped, so the text must not contain a quote itself.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Command letters of the lengths each layout holds them in.
std::string Letters(int position, const std::string& version) {
  // The lengths follow the step that sets each position: step 3 sets 154, step 4 sets 155 and 156.
  // A 15.1C file enters at 4, so it already has 18 letters at 154 but still 7 at 155 and 11 at
  // 156. The count of 7 set first serves 158 and 177.
  const int step = EntryStep(version);
  int count = 7;
  if (position == 154) count = step <= 3 ? 17 : 18;
  if (position == 155) count = step <= 4 ? 7 : 8;
  if (position == 156) count = step <= 4 ? 11 : 12;
  if (position == 157) count = 4;
  return std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ").substr(0, static_cast<std::size_t>(count));
}

// These positions carry command letters in place of the usual "S" + k, so the constructor of
// OldFile and Kept both ask here and must agree.
bool IsLetters(int position) {
  return (position >= 154 && position <= 158) || position == 177;
}

// An old file of a version and what the test knows about it.
struct OldFile {
  std::string version;
  // The map's key order is the order in which Bytes writes the values, so a token set later still
  // comes out in its own place.
  std::map<int, std::string> byValue;  // value number -> its token in the file
  // Holds just the positions the layout fills. A position the old version did not have is absent,
  // and .at() on it throws.
  std::map<int, int> valueAt;          // position -> value number
  // Kept without quotes; Bytes adds them and puts each path on a line of its own after the values.
  std::vector<std::string> paths;

  explicit OldFile(std::string v) : version(std::move(v)) {
    for (const Row& row : OldLayouts().at(version)) {
      for (int k = row.first; k <= row.last; ++k) {
        // A dropped text has no position to ask for its type, so the row's kind gives it. The
        // other kinds leave this false and become numbers.
        bool text = row.position == DropText;
        if (row.position > 0) {
          // In the 14.1D row {23, 50, 25}, value 30 gives 25 + 30 - 23 = position 32.
          const int p = row.position + k - row.first;
          valueAt[p] = k;
          text = OldValueIsText(p);
          if (IsLetters(p)) {
            byValue[k] = Quoted(Letters(p, version));
            continue;
          }
        }
        byValue[k] = text ? Quoted("S" + std::to_string(k)) : std::to_string(k);
      }
    }
    // Layouts that include position 1 have the file's own version there, and in them it is also
    // value 1. The older layouts start at position 2 and carry no version.
    if (valueAt.count(1)) byValue[1] = Quoted(version);
  }
  // Sets the value that goes to a position (the token as it stands in the file).
  void Set(int position, const std::string& token) { byValue[valueAt.at(position)] = token; }
  // Takes a value number, not a position. It is the way to reach values that have no position,
  // such as dropped texts and the speed flag.
  void SetValue(int value, const std::string& token) { byValue[value] = token; }
  // The value number for the old speed flag or the value for position 290.
  int Special(int kind) const {
    // Compares with the kind itself, so it finds the row by its negative marker. 14.1D gives 170
    // for SpeedFlag and 171 for OldAnsi.
    for (const Row& row : OldLayouts().at(version)) {
      if (row.position == kind) return row.first;
    }
    // Layouts from 16.1A on have neither special row. Values count from 1, so 0 means "none" and
    // must not be given to SetValue, which would add an extra value at the front.
    return 0;
  }

  // Writes ten values to a line. A 16.1A file has 294 values: 29 full lines and one of four. With
  // dropLast the file ends one value early but is otherwise well formed.
  std::string Bytes(bool dropLast = false) const {
    std::string out;
    int n = 0;
    for (auto it = byValue.begin(); it != byValue.end(); ++it) {
      if (dropLast && std::next(it) == byValue.end()) break;
      out += it->second;
      out += ++n % 10 == 0 ? "\r\n" : ",";
    }
    // The last value leaves a comma behind unless the count is a multiple of ten, as with the 230
    // values of 15.1A, where the line is already closed. The comma is turned into the CR LF that
    // ends the line.
    if (out.back() == ',') out.back() = '\r', out += '\n';
    for (const std::string& path : paths) out += Quoted(path) + "\r\n";
    return out;
  }
};

struct Result {
  // Stays -1 until the command has reported its status, so a run that gave none cannot pass for
  // success.
  int exit = -1;
  std::string output;
};

// Runs the converter with the words of `args` (each passed as it stands) and the typed lines.
Result RunDefshift(const ScratchDir& dir, const std::string& args, const std::string& typed = "Y\n") {
  std::string words;
  std::size_t start = 0;
  while (start < args.size()) {
    std::size_t end = args.find(' ', start);
    if (end == std::string::npos) end = args.size();
    words += " '" + args.substr(start, end - start) + "'";
    start = end + 1;
  }
  // The typed text goes through '%s' so that printf does not interpret it, and the pipe's end is
  // the end of the program's input. The converter stands last in the pipe, so the exit status is
  // its own, and its error output joins the captured text.
  const std::string command = "cd '" + dir.path() + "' && printf '%s' '" + typed + "' | '" +
                              BuiltProgram("defshift") + "'" + words + " 2>&1";
  Result result;
  result.output = CommandOutput(command, &result.exit);
  return result;
}

// A converted file split into its lines and values (quotes kept).
struct NewFile {
  std::vector<std::vector<std::string>> lines;
  // Entry 0 is an empty filler that lets the index equal the position.
  std::vector<std::string> p;  // p[1] .. p[315]
  std::vector<std::string> paths;
};

NewFile Split(const std::string& bytes) {
  NewFile file;
  file.p.push_back("");
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bytes.substr(start, end - start);
    std::vector<std::string> values;
    std::string value;
    // A comma inside quotes belongs to the value, so it splits the line only while this is false.
    // The quotes stay in the value, which lets tests tell "30" as a text from 30 as a number.
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        values.push_back(value);
        value.clear();
      } else {
        value += c;
      }
    }
    // The last value of a line has no comma after it and is added here. An empty line therefore
    // counts as one empty value.
    values.push_back(value);
    // The values fill the first 14 lines; whatever follows is a download path and is kept whole.
    if (file.lines.size() < 14) {
      file.lines.push_back(values);
      file.p.insert(file.p.end(), values.begin(), values.end());
    } else {
      file.paths.push_back(line);
    }
  }
  // The loop leaves start just behind the last CR LF, so any bytes after it make the two differ.
  EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
  return file;
}

// Converts the old file in a scratch directory and returns the new one.
NewFile Convert(const OldFile& old, std::string* screen = nullptr) {
  // The directory lives only as long as this call, so the result is read into memory before
  // returning. The default typed line of RunDefshift, "Y", answers the question that confirms the
  // names.
  ScratchDir dir;
  dir.Write("OLD.DEF", old.Bytes());
  const Result result = RunDefshift(dir, "OLD.DEF " + old.version + " NEW.DEF");
  if (screen) *screen = result.output;
  EXPECT_EQ(result.exit, 0) << result.output;
  EXPECT_NE(result.output.find("FINISHED."), std::string::npos) << result.output;
  const std::string bytes = dir.Read("NEW.DEF");

  // The node reads every position of the result and refuses only its version.
  Node node(FakePlatform(dir.path()));
  // Feeds the reader from the bytes in memory; running out of items is reported to it as
  // ConfigPastEnd.
  TextInput input(bytes);
  ReadNodeConfigValues(node, "NEW.DEF", [&input](std::string& item) {
    return input.ReadItem(item) ? 0 : ConfigPastEnd;
  });
  EXPECT_EQ(node.cycle.ErrorCode, ConfigTooOld) << old.version;
  return Split(bytes);
}

// Positions each step of the conversion sets.
std::set<int> StepPositions(int step) {
  std::set<int> set;
  auto add = [&set](std::initializer_list<int> list) { set.insert(list); };
  auto range = [&set](int first, int last) {
    for (int p = first; p <= last; ++p) set.insert(p);
  };
  // A position can stand under more than one step, and the later step has the last word: 154 is in
  // steps 1 and 3, 155 in 1 and 4, 285 in 4 and 8. A step outside 1 to 9 gives an empty set.
  switch (step) {
    case 1:
      add({89, 106, 116, 196, 203, 204, 223, 224, 226, 227});
      range(141, 158), range(179, 194), range(207, 210), range(212, 215), range(217, 219);
      break;
    case 2: add({44}); break;
    case 3: add({24, 154}), range(159, 177); break;
    case 4:
      add({18, 52, 88, 107, 113, 119, 155, 156, 256, 295});
      range(228, 246), range(273, 290);
      break;
    case 5: add({62, 74, 225, 267, 315}), range(291, 294), range(296, 311); break;
    case 6: add({195, 202, 205, 216, 220, 257, 312, 313, 314}); break;
    case 7: add({200, 201}); break;
    case 8: add({211, 285}); break;
    case 9: add({1, 26, 45, 138, 197, 198, 199, 221, 222}); break;
  }
  return set;
}

std::set<int> SetFromStep(int entry) {
  std::set<int> set;
  // Joins the sets of the entry step and all later ones; a position already present is simply not
  // added again.
  for (int step = entry; step <= 9; ++step) set.merge(StepPositions(step));
  return set;
}

// What the converted file holds at a position that the cascade left alone.
std::string Kept(const OldFile& old, const NewFile& converted, int p) {
  // The position must be one the old layout fills, or .at() throws. Callers check that first or
  // take the position from a layout row.
  const int k = old.valueAt.at(p);
  // Reads the converted file, since the adjustments below depend on values as they were written.
  auto number = [&](int q) { return std::stoi(converted.p[q]); };
  if (IsLetters(p)) return Quoted(Letters(p, old.version));
  if (!IsTextPosition(p)) {
    int value = k;
    // These three levels are capped by the one at 69. In an untouched 14.1D file position 110
    // holds value 116 and position 69 holds value 72, so 72 is written at 110.
    if ((p == 110 || p == 131 || p == 163) && value > number(69)) value = number(69);
    // An empty text at 167 forces 106 to 32767. In a 17.x file 167 holds "S167", so 106 keeps its
    // number.
    if (p == 106 && converted.p[167] == "\"\"") value = 32767;
    // These five are worked out from 267 whatever the old file held. A base of 1016 gives 1017,
    // 1019, 1020, 1021 and 1022; the offset 2 is skipped.
    if (p >= 268 && p <= 272) value = number(267) + std::vector<int>{1, 3, 4, 5, 6}[p - 268];
    return std::to_string(value);
  }
  std::string text = "S" + std::to_string(k);
  // A name without drive or directory gets the text of 59 in front. With "S59" there, 57 becomes
  // "S59S57"; substr takes off the quotes before joining.
  if (p == 57 || p == 58) text = converted.p[59].substr(1, converted.p[59].size() - 2) + text;
  if (p == 298) text = "." + text;
  return Quoted(text);
}

class Conversion : public ::testing::TestWithParam<std::string> {};

std::string VersionTestName(const ::testing::TestParamInfo<std::string>& param) {
  std::string name = param.param;
  // GoogleTest allows letters, digits and underscores in a parameter's name, so "14.1D" becomes
  // "14_1D".
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// Every read-table row's first and last value lands where the row says, unless the
// cascade sets that position; the steps before the entry leave their positions alone and
// the steps from it on set their defaults.
TEST_P(Conversion, ValuesGoToTheirPositionsAndTheCascadeFillsTheRest) {
  const std::string version = GetParam();
  const OldFile old(version);
  const NewFile file = Convert(old);
  // The counts add up to 315. A value that slipped from one line to the next would leave the
  // positions right but show up here.
  const int counts[14] = {32, 18, 18, 20, 20, 32, 18, 19, 12, 39, 18, 26, 23, 20};
  ASSERT_EQ(file.lines.size(), 14u);
  for (int line = 0; line < 14; ++line) EXPECT_EQ(file.lines[line].size(), counts[line]) << line + 1;
  // Position 251 holds the number of paths, and its generated value is above 99 in every version
  // (165 in 14.1D, 251 in 17.x), which is outside the range that brings paths.
  EXPECT_TRUE(file.paths.empty());

  const int entry = EntryStep(version);
  const std::set<int> cascade = SetFromStep(entry);
  for (const Row& row : OldLayouts().at(version)) {
    if (row.position <= 0) continue;
    // The ends are enough to show a row that starts at the wrong place or has the wrong length. A
    // row of one value is checked twice at the same position.
    for (int p : {row.position, row.position + row.last - row.first}) {
      if (cascade.count(p)) continue;
      EXPECT_EQ(file.p[p], Kept(old, file, p)) << version << " position " << p;
    }
  }
  // Positions of the steps before the entry keep what the file held (none for 14.1D).
  for (int step = 1; step < entry; ++step) {
    for (int p : StepPositions(step)) {
      // Skips positions that a step from the entry on sets again, as step 3 does with 154 for
      // 15.1A. The second test must come before Kept, which throws for a position the old file
      // lacks.
      if (cascade.count(p) || !old.valueAt.count(p)) continue;
      EXPECT_EQ(file.p[p], Kept(old, file, p)) << version << " step " << step << " position " << p;
    }
  }

  // Returns the token with its quotes, so a default copied from another position can be compared
  // directly.
  auto P = [&](int q) { return file.p[q]; };
  auto plus = [&](int q, int n) { return std::to_string(std::stoi(P(q)) + n); };
  // Many defaults copy another position, so they are stated through P from the same converted
  // file. For 305 the opening quote of 153 is cut off: "HLP" gives "SECVIO.HLP". The whole table
  // is built for every version, but steps before the entry are not compared, so the 0 that Special
  // returns from 16.1A on does no harm at 290.
  const std::map<int, std::vector<std::pair<int, std::string>>> defaults = {
      {1, {{89, P(70)}, {116, P(109)}, {141, "0"}, {142, "\"\""}, {143, P(70)}, {145, "\"UC \""},
           {146, "\"DIR.CAT\""}, {148, "40"}, {151, "-1"}, {153, "\"HLP\""}, {155, "\"DGLNPSUV\""},
           {156, "\"BCEFGLMPRSTU\""}, {157, "\"H?QX\""}, {158, "\"1234567\""}, {178, "\"\""},
           {180, "\"MENUA\""}, {181, "\"NONE\""}, {184, "\"Name\""}, {186, "31"}, {193, "60"},
           {194, "365"}, {206, "0"}, {207, P(70)}, {209, P(71)}, {213, P(70)}, {214, "3"},
           {217, "128"}, {226, "\"UPCAT\""}, {227, "\"\""}}},
      {2, {{44, "\"NO\""}}},
      {3, {{24, "\"MENU6\""}, {106, "32767"}, {159, "0"}, {160, P(71)}, {166, P(71)},
           {167, "\"\""}, {169, "\"CDR\""}, {171, "705"}, {173, "100"}, {174, "\"DISK\""},
           {176, "\"ARCA \""}, {177, "\"ACDGLSV\""}}},
      {4, {{18, "-1"}, {52, "\"FIRST name\""}, {88, "0"}, {107, "1200"}, {113, P(109)},
           {119, P(120)}, {228, "\"LAST name\""}, {230, "\"PRIV\""}, {232, "31"}, {235, P(70)},
           {237, P(71)}, {239, "\"MAIN.PUI\""}, {246, "\"DIR\""}, {256, "0"}, {275, P(71)},
           {277, "\"PRELOG\""}, {278, "\"MORV-REG.DEF\""}, {279, "\"EPILOG.DEF\""},
           {280, "\"NONE\""}, {282, "\"CITY and STATE\""},
           {283, "\"AT&C1&D3B1E0V1M0S0=0&T5\""}, {284, "\"AT&F\""}, {285, "\"AT&W\""},
           {287, "1024"}, {288, plus(70, 1)},
           {290, std::to_string(old.Special(OldAnsi))},
           {295, "\"ABCDEFIJKOPRSTUVW@DGLNPSUVBCEFGLMPRSTUACDGLSVH?QX1234567\""}}},
      {5, {{62, P(71)}, {74, "\"CONFMAIL.DEF\""}, {225, "\"PROTO.DEF\""}, {267, "1016"},
           {268, "1017"}, {269, "1019"}, {270, "1020"}, {271, "1021"}, {272, "1022"},
           {291, "0"}, {292, "-1"}, {293, P(71)}, {294, "2"}, {296, "\"A\""}, {297, "\"\""},
           {298, "\".MCR\""}, {299, "\"[27][1;41;37m\""}, {300, "\"[27][0;40;33m\""},
           {301, "\"\x1b[1;40;32m\""}, {304, "\"\x1b[1;40;36m\""},
           {305, "\"SECVIO." + P(153).substr(1)}, {307, "30"}, {309, "123"}, {311, "1024"},
           {315, "\"AUTOPAGE.DEF\""}}},
      {6, {{195, "0"}, {202, "0"}, {205, "0"}, {216, "0"}, {220, "\"ZIP\""}, {257, "30"},
           {312, P(71)}, {313, "\"DOORS.DEF\""}, {314, "\"SEEN-BY:\""}}},
      {7, {{200, "\"FIDX.DEF\""}, {201, "\"LIDX.DEF\""}}},
      {9, {{1, "\"17.4\""}, {26, "2"}, {45, "\"CALLLST.DEF\""}, {138, "6"}, {197, "5"},
           {198, "\"DISTRI\""}, {199, "\"\""}, {221, "-1"}, {222, "30"}}},
  };
  for (const auto& [step, list] : defaults) {
    // Steps before the entry did not run, so their defaults are not expected.
    if (step < entry) continue;
    for (const auto& [position, expected] : list) {
      // A later step may set the position again (285 by step 8, 106 when 167 is empty).
      if (step < 8 && position == 285 && entry <= 8) continue;
      EXPECT_EQ(file.p[position], expected) << version << " step " << step << " position "
                                             << position;
    }
  }
  if (entry <= 8) {
    // Step 4 supplies "AT&W" if it ran; otherwise the old text is still there when step 8 looks at
    // it. For 16.1A position 285 holds value 284, so "S284" becomes "ATS284". A 17.3C file enters
    // after step 8 and is left out.
    const std::string before = entry <= 4 ? "AT&W" : "S" + std::to_string(old.valueAt.at(285));
    EXPECT_EQ(file.p[285], Quoted(before.rfind("AT", 0) == 0 ? before : "AT" + before));
    EXPECT_EQ(file.p[211], "0");
  }
}

INSTANTIATE_TEST_SUITE_P(EachCascadeEntry, Conversion,
                         ::testing::Values("14.1D", "15.1A", "15.1C", "16.1A", "17.1A", "17.2A",
                                           "17.3", "17.3C"),
                         VersionTestName);

TEST(DefshiftConversion, A173CFileChangesOnlyTheLastStepsPositions) {
  OldFile old("17.3C");
  old.Set(167, Quoted("D:"));  // the library drive is set: 106 is kept
  old.Set(69, "500");          // no level is lowered
  // A name that brings its own drive and directory is not given the text of 59, so it must come
  // through unchanged. The dot in 298 below likewise leaves nothing to add.
  old.Set(57, Quoted("C:\\BULL"));
  old.Set(58, Quoted("C:\\BLT"));
  old.Set(298, Quoted(".MCR"));
  const NewFile file = Convert(old);
  const std::set<int> changed = StepPositions(9);
  // Starts at 2 because position 1 is the version, which has to change. Value numbers equal
  // positions in this layout, so p also serves as the key of byValue.
  for (int p = 2; p <= 315; ++p) {
    if (changed.count(p) || (p >= 268 && p <= 272)) continue;
    EXPECT_EQ(file.p[p], old.byValue.at(p)) << p;
  }
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(file.p[268 + n], std::to_string(267 + std::vector<int>{1, 3, 4, 5, 6}[n]));
  }
}

TEST(DefshiftConversion, A171AFileGetsTheLaterDefaultsAndTheATRule) {
  struct Case {
    const char* old;
    const char* written;
  };
  // The prefix test is case-sensitive, so "at&w" gets a second AT in front, and an empty text
  // becomes "AT" alone.
  const Case cases[] = {{"ATZ", "ATZ"}, {"&W", "AT&W"}, {"at&w", "ATat&w"}, {"", "AT"}};
  for (const Case& c : cases) {
    OldFile old("17.1A");
    old.Set(285, Quoted(c.old));
    // Steps 6 to 8 set these positions. Filling them with "OLD" or 99 first shows that the steps
    // replace existing values and do not just fill gaps.
    for (int p : {195, 200, 201, 202, 205, 211, 216, 220, 257, 312, 313, 314}) {
      old.Set(p, IsTextPosition(p) ? Quoted("OLD") : "99");
    }
    const NewFile file = Convert(old);
    EXPECT_EQ(file.p[285], Quoted(c.written)) << c.old;
    EXPECT_EQ(file.p[195], "0");
    EXPECT_EQ(file.p[200], "\"FIDX.DEF\"");
    EXPECT_EQ(file.p[201], "\"LIDX.DEF\"");
    EXPECT_EQ(file.p[202], "0");
    EXPECT_EQ(file.p[205], "0");
    EXPECT_EQ(file.p[211], "0");
    EXPECT_EQ(file.p[216], "0");
    EXPECT_EQ(file.p[220], "\"ZIP\"");
    EXPECT_EQ(file.p[257], "30");
    // Taken from position 71, which holds its own number in this layout.
    EXPECT_EQ(file.p[312], "71");
    EXPECT_EQ(file.p[313], "\"DOORS.DEF\"");
    EXPECT_EQ(file.p[314], "\"SEEN-BY:\"");
  }
}

TEST(DefshiftConversion, TheDrivePrefixComesFromTheMessagesFileName) {
  struct Case {
    const char* messages;
    const char* prefix;
  };
  // The prefix is the text up to and including the first colon: "NET:X:Y" gives "NET:", and a name
  // without a colon gives an empty prefix.
  for (const Case& c : {Case{"D:\\MSGS\\MESSAGES", "D:"}, Case{"\\MSGS\\MESSAGES", ""},
                        Case{"NET:X:Y", "NET:"}}) {
    OldFile old("16.1A");
    old.Set(33, Quoted(c.messages));
    const NewFile file = Convert(old);
    const std::string dp = c.prefix;
    EXPECT_EQ(file.p[315], Quoted(dp + "AUTOPAGE.DEF")) << c.messages;
    EXPECT_EQ(file.p[74], Quoted(dp + "CONFMAIL.DEF"));
    EXPECT_EQ(file.p[297], Quoted(dp));
    // The extension comes from position 153, which value 152 fills in a 16.1A file because
    // everything there is shifted by one.
    EXPECT_EQ(file.p[305], Quoted(dp + "SECVIO.S152"));
    EXPECT_EQ(file.p[45], Quoted(dp + "CALLLST.DEF"));
    EXPECT_EQ(file.p[199], Quoted(dp));
    EXPECT_EQ(file.p[33], Quoted(c.messages));
  }
}

TEST(DefshiftConversion, DownloadPathsFollowTheirCount) {
  // The limits and both sides of them: 1 to 99 bring that many path lines, while 0, 100 and -1
  // bring none though the number itself is kept.
  for (int count : {0, 1, 99, 100, -1}) {
    OldFile old("17.3");
    old.Set(251, std::to_string(count));
    if (count >= 1 && count <= 99) {
      for (int i = 1; i <= count; ++i) old.paths.push_back("C:\\FILES" + std::to_string(i) + "\\");
    }
    const NewFile file = Convert(old);
    EXPECT_EQ(file.p[251], std::to_string(count));
    // Has to stop the test on a mismatch, since front() and back() below need the right list.
    ASSERT_EQ(file.paths.size(), static_cast<std::size_t>(count >= 1 && count <= 99 ? count : 0));
    if (!file.paths.empty()) {
      EXPECT_EQ(file.paths.front(), "\"C:\\FILES1\\\"");
      EXPECT_EQ(file.paths.back(), "\"C:\\FILES" + std::to_string(count) + "\\\"");
    }
  }
}

TEST(DefshiftConversion, WriteAdjustments) {
  struct Case {
    const char* macro;  // position 298
    const char* written;
  };
  // A dot is added only to a text that is not empty and does not start with one.
  for (const Case& c : {Case{"MCR", ".MCR"}, Case{".X", ".X"}, Case{"", ""}}) {
    OldFile old("17.3C");
    old.Set(298, Quoted(c.macro));
    old.Set(167, Quoted(""));
    old.Set(106, "10");
    old.Set(69, "120");
    // One above the limit of 120 set at 69; 131 is set exactly at it and 163 far above. The first
    // and last are lowered, the middle one stays.
    old.Set(110, "121");
    old.Set(131, "120");
    old.Set(163, "500");
    old.Set(57, Quoted("C:\\BULLET"));
    old.Set(58, Quoted("BLT"));
    old.Set(59, Quoted("D:\\TEXT\\"));
    const NewFile file = Convert(old);
    EXPECT_EQ(file.p[298], Quoted(c.written)) << c.macro;
    EXPECT_EQ(file.p[106], "32767");  // no library drive
    EXPECT_EQ(file.p[110], "120");
    EXPECT_EQ(file.p[131], "120");
    EXPECT_EQ(file.p[163], "120");
    EXPECT_EQ(file.p[57], "\"C:\\BULLET\"");
    EXPECT_EQ(file.p[58], "\"D:\\TEXT\\BLT\"");
  }
}

TEST(DefshiftConversion, TheNineHelpTextsOfA141DFile) {
  OldFile old("14.1D");
  const char* texts[] = {"A:ONE", "B:TWO", "C:\\HELP\\PRIV", "D:EDIT:X", "E:DROPPED",
                         "F:SIX", "READER",       "H:EIGHT",  "G:\\GRAPH"};
  // Values 51 to 59 in order. Just 53, 54, 57 and 59 have positions (53, 54, 55 and 56), so
  // "A:ONE", "E:DROPPED" and the other dropped ones must not appear there.
  for (int i = 0; i < 9; ++i) old.SetValue(51 + i, Quoted(texts[i]));
  old.SetValue(old.Special(SpeedFlag), "-1");
  const NewFile file = Convert(old);
  EXPECT_EQ(file.p[53], "\"\\HELP\\PRIV\"");
  // The text is cut behind its first colon, so a later colon survives: "D:EDIT:X" leaves "EDIT:X".
  // "READER" has none and stays whole.
  EXPECT_EQ(file.p[54], "\"EDIT:X\"");
  EXPECT_EQ(file.p[55], "\"READER\"");
  EXPECT_EQ(file.p[56], "\"\\GRAPH\"");
  EXPECT_EQ(file.p[107], "1200");  // every caller was limited
  EXPECT_EQ(file.p[256], "1200");
}

TEST(DefshiftConversion, OldSpeedFlagForNewCallersOnly) {
  OldFile old("15.1C");
  // With 5 the limit of 1200 goes to 107 alone and 256 gets 0, whereas -1 in a 14.1D file puts
  // 1200 in both.
  old.SetValue(old.Special(SpeedFlag), "5");
  const NewFile file = Convert(old);
  EXPECT_EQ(file.p[107], "1200");
  EXPECT_EQ(file.p[256], "0");
}

// Failures end with their message, and a file of the output's name stays as it was.
TEST(DefshiftFailure, MessagesAndTheOutputLeftAsItWas) {
  struct Case {
    const char* what;
    std::string input;  // bytes of OLD.DEF ("" = no file)
    std::string args;
    std::string message;
  };
  OldFile short161("16.1A");
  OldFile big70("15.1C");
  // Step 4 computes position 288 as this level plus 1, and 32768 no longer fits a signed 16-bit
  // integer, so the conversion itself stops.
  big70.Set(70, "32767");
  OldFile bigUart("17.3C");
  // The first derived address, 267 plus 1, overflows in the same way, but these are worked out
  // while writing. This failure therefore comes after reading and converting have succeeded.
  bigUart.Set(267, "32767");
  OldFile text("16.1A");
  // Above 32767, so it is refused as early as the reading.
  text.Set(7, "40000");
  const Case cases[] = {
      {"no input", "", "OLD.DEF 16.1A NEW.DEF",
       "ERROR: COULD NOT OPEN INPUT FILE - EXECUTION CANCELLED"},
      {"one value short", short161.Bytes(true), "OLD.DEF 16.1A NEW.DEF",
       "ERROR READING FILE (Probably not version 16.1A)"},
      {"number out of range", text.Bytes(), "OLD.DEF 16.1A NEW.DEF",
       "ERROR READING FILE (Probably not version 16.1A)"},
      {"no output directory", short161.Bytes(), "OLD.DEF 16.1A NODIR\\NEW.DEF",
       "ERROR: COULD NOT OPEN OUTPUT FILE - EXECUTION CANCELLED"},
      {"new-user level 32767", big70.Bytes(), "OLD.DEF 15.1C NEW.DEF",
       "ERROR 6 OCCURRED IN LINE 2300 - EXECUTION CANCELLED"},
      {"UART base 32767", bigUart.Bytes(), "OLD.DEF 17.3C NEW.DEF",
       "ERROR: COULD NOT WRITE OUTPUT FILE - EXECUTION CANCELLED"},
      {"writing over the input", bigUart.Bytes(), "OLD.DEF 17.3C OLD.DEF",
       "ERROR: COULD NOT WRITE OUTPUT FILE - EXECUTION CANCELLED"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (!c.input.empty()) dir.Write("OLD.DEF", c.input);
    // Put there before the run so that a converter that emptied or replaced the output too soon
    // would be noticed.
    dir.Write("NEW.DEF", "the previous file\r\n");
    const Result result = RunDefshift(dir, c.args);
    EXPECT_EQ(result.exit, 1) << c.what << result.output;
    EXPECT_NE(result.output.find(c.message + "\n"), std::string::npos) << c.what << result.output;
    EXPECT_EQ(dir.Read("NEW.DEF"), "the previous file\r\n") << c.what;
    if (!c.input.empty()) {
      // Matters most in the case that names OLD.DEF as its output too: a failed write must leave
      // the input whole.
      EXPECT_EQ(dir.Read("OLD.DEF"), c.input) << c.what;
    }
    // Counts everything in the directory: NEW.DEF alone, or with OLD.DEF. A temporary file left by
    // a failed run would raise the number.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, c.input.empty() ? 1 : 2) << c.what << ": no file is left behind";
  }
}

TEST(DefshiftRun, PlainLinesAndTheEndOfInput) {
  ScratchDir dir;
  dir.Write("old.def", OldFile("17.3C").Bytes());
  // Without a terminal the questions read lines; the end of the input ends the program.
  Result result = RunDefshift(dir, "", "");
  EXPECT_EQ(result.exit, 1);
  EXPECT_NE(result.output.find("Press any key to continue\n"), std::string::npos);

  // The first empty line answers "Press any key". Then come the three names and "n", which starts
  // the questions over without the key prompt, and a second round that ends in "y".
  result = RunDefshift(dir, "", "\nold.def\n17.3c\nnew.def\nn\nold.def\n17.3C\nnew.def\ny\n");
  EXPECT_EQ(result.exit, 0) << result.output;
  EXPECT_NE(result.output.find("Press any key to continue\n\n"
                               "Enter the name of your existing MORV-PC CONFIGURATION FILE\n"
                               "Name of INPUT FILE: old.def\n"),
            std::string::npos)
      << result.output;
  // The answer shows as it was typed, in lower case.
  EXPECT_NE(result.output.find("Version of INPUT FILE: 17.3c\n"), std::string::npos);
  EXPECT_NE(result.output.find("Is everything correct (Y or N)? n\n"
                               "Enter the name of your existing MORV-PC CONFIGURATION FILE\n"),
            std::string::npos);
  EXPECT_NE(result.output.find("READING DATA....\nCONVERTING DATA...\nWRITING DATA...\n"
                               "FINISHED.\n"),
            std::string::npos);
  // The name was typed as new.def, but the file is looked up in upper case.
  EXPECT_TRUE(dir.Exists("NEW.DEF"));

  // A command line is confirmed too; anything but Y asks for the names.
  result = RunDefshift(dir, "old.def 17.3C other.def", "no\n");
  // After "no" the program asks for the names again, finds the input at its end and stops with 1.
  EXPECT_EQ(result.exit, 1);
  // Words from the command line are shown in upper case, unlike the typed answers above.
  EXPECT_NE(result.output.find("Name of INPUT FILE: OLD.DEF\nVersion of INPUT FILE: 17.3C\n"
                               "Name of OUTPUT file: OTHER.DEF\nIs everything correct (Y or N)? no\n"),
            std::string::npos)
      << result.output;
  EXPECT_FALSE(dir.Exists("OTHER.DEF"));

  // The upper-cased words find the lower-case host file.
  result = RunDefshift(dir, "old.def 17.3C third.def", "y\n");
  EXPECT_EQ(result.exit, 0) << result.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "THIRD.DEF"));
}

}  // namespace
}  // namespace morv
