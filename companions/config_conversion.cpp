/*
 * Turns a configuration file of an older layout into the new one by way of a table of numbered
 * positions. Reading places the old values at their new positions, conversion fills in what later
 * layouts added, and writing formats the table line by line. The steps must run in that order on
 * the same data. Output goes to a temporary file that replaces the target only when everything has
 * been written, so a failure before that leaves the old file in place. Functions return 0 or an
 * error number, and a marker tells the caller how far conversion or writing had come.
 */
#include "companions/config_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"

namespace morv {
namespace {

// Numbers are read as doubles first, so that a value too large for its type gives an overflow
// error and is not silently altered. On a numeric error the stored number keeps its former value.
int ReadValue(FileTable& files, int number, LayoutType type, ConfigValue& value) {
  if (type == LayoutType::Text) return files.ReadItem(number, value.text);
  Double read = 0;
  const int error = files.ReadNumber(number, read);
  if (error != 0) return error;
  if (type == LayoutType::Integer) {
    bool overflow = false;
    const int16_t integer = ToInt16(read, &overflow);
    if (overflow) return ErrOverflow;
    value.number = integer;
  } else {
    // The range is tested before narrowing, because converting a double beyond the range of a
    // single is undefined.
    if (!IsFinite(read) || Fabs(read) > Double(Single(FLT_MAX))) return ErrOverflow;
    value.number = static_cast<Single>(read);
  }
  return 0;
}

// The cascade's view of the positions: P(n) the number, T(n) the text.
class Positions {
 public:
  explicit Positions(ConversionData& data) : data_(data) {}
  Double P(int n) const { return data_.p[n].number; }
  const std::string& T(int n) const { return data_.p[n].text; }
  // The constraint keeps string literals out. Without it, Set(44, "NO") would pick this template
  // with a char pointer instead of the overload that takes a string.
  template <class Number>
    requires std::is_arithmetic_v<Number>
  void Set(int n, Number number) {
    data_.p[n].number = static_cast<Double>(number);
  }
  void Set(int n, std::string text) { data_.p[n].text = std::move(text); }
  const std::string& DP() const { return data_.DrivePrefix; }

 private:
  ConversionData& data_;
};

// A 16-bit sum, or false when it does not fit (never wrapped).
bool Sum16(Double a, int b, Double& sum) {
  // The sum is formed in floating point, so 32767 + 1 is seen as 32768 and refused. The output
  // stays untouched in that case.
  const Double result = a + b;
  if (result < INT16_MIN || result > INT16_MAX) return false;
  sum = result;
  return true;
}

// "C:HELP1" becomes "HELP1"; a text without a colon comes back whole.
std::string AfterFirstColon(const std::string& text) {
  const std::size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

void Step1(Positions& c) {
  // The four help names came from old values that carried a drive.
  for (int n = 53; n <= 56; ++n) c.Set(n, AfterFirstColon(c.T(n)));
  const std::string& dp = c.DP();
  // Positions 70, 71 and 109 were read from the old file and serve as the source for several new
  // levels, here and in later steps.
  c.Set(89, c.P(70));
  c.Set(106, 32767);
  c.Set(116, c.P(109));
  c.Set(141, 0);
  c.Set(142, dp);
  c.Set(143, c.P(70));
  c.Set(144, 0);
  c.Set(145, "UC ");
  c.Set(146, dp + "DIR.CAT");
  c.Set(147, 0);
  c.Set(148, 40);
  c.Set(149, -1);
  c.Set(150, -1);
  c.Set(151, -1);
  c.Set(152, dp);
  c.Set(153, "HLP");
  // These command lists are the starting point for later steps: step 3 appends to position 154,
  // and step 4 checks the lengths of 155 and 156, which are already complete here.
  c.Set(154, "ABCDEFIJKOPRSTUVW");
  c.Set(155, "DGLNPSUV");
  c.Set(156, "BCEFGLMPRSTU");
  c.Set(157, "H?QX");
  c.Set(158, "1234567");
  c.Set(179, "");
  c.Set(180, dp + "MENUA");
  c.Set(181, "NONE");
  c.Set(182, -1);
  c.Set(183, 0);
  c.Set(184, "Name");
  c.Set(185, 1);
  c.Set(186, 31);
  c.Set(187, "");
  for (int n : {188, 189, 190, 191, 192}) c.Set(n, 0);
  c.Set(193, 60);
  c.Set(194, 365);
  c.Set(196, 0);
  c.Set(203, "");
  c.Set(204, -1);
  c.Set(207, c.P(70));
  c.Set(208, c.P(70));
  c.Set(209, c.P(71));
  c.Set(210, c.P(71));
  c.Set(212, 0);
  c.Set(213, c.P(70));
  c.Set(214, 3);
  c.Set(215, 0);
  c.Set(217, 128);
  c.Set(218, 0);
  c.Set(219, 0);
  c.Set(223, "");
  c.Set(224, "");
  c.Set(226, "UPCAT");
  c.Set(227, "");
}

void Step2(Positions& c) { c.Set(44, "NO"); }

void Step3(Positions& c) {
  const std::string& dp = c.DP();
  c.Set(24, dp + "MENU6");
  // This appends to the present text, so the step must run only once on the same data. It works on
  // the list from step 1 or, when the cascade starts here, on the one from the file.
  c.Set(154, c.T(154) + "@");
  c.Set(159, 0);
  for (int n = 160; n <= 166; ++n) c.Set(n, c.P(71));
  c.Set(167, "");
  c.Set(168, dp);
  c.Set(169, "CDR");
  c.Set(170, dp);
  c.Set(171, 705);
  c.Set(172, 7);
  c.Set(173, 100);
  c.Set(174, "DISK");
  c.Set(175, dp);
  c.Set(176, "ARCA ");
  c.Set(177, "ACDGLSV");
}

// The text's first `count` characters, and its last (BASIC LEFT$ and RIGHT$).
std::string Left(const std::string& text, std::size_t count) { return text.substr(0, count); }
// The length is compared first because size() - count would wrap around for a text shorter than
// the count.
std::string Right(const std::string& text, std::size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

int Step4(Positions& c, const ConversionData& data) {
  const std::string& dp = c.DP();
  c.Set(18, -1);
  c.Set(52, "FIRST name");
  c.Set(88, 0);
  // A nonzero flag gives 1200 here, but position 256 further down needs exactly -1. A flag of -1
  // therefore sets both, 1 sets only this one, and 0 sets neither.
  c.Set(107, data.oldSpeedFlag != 0 ? 1200 : 0);
  // Personal files (command 23) take the download command's level, as the view command does
  // in the first step; nothing else in the old layouts names a level for it.
  c.Set(113, c.P(109));
  c.Set(119, c.P(120));
  // Inserts the missing letter after the fourth: "DGLNSUV" becomes "DGLNPSUV". A list that already
  // has eight characters is left alone.
  if (c.T(155).size() < 8) c.Set(155, Left(c.T(155), 4) + "P" + Right(c.T(155), 3));
  // The same for a letter after the second: "BCFGLMPRSTU" becomes "BCEFGLMPRSTU".
  if (c.T(156).size() < 12) c.Set(156, Left(c.T(156), 2) + "E" + Right(c.T(156), 9));
  c.Set(228, "LAST name");
  c.Set(229, dp);
  c.Set(230, "PRIV");
  c.Set(231, 1);
  c.Set(232, 31);
  c.Set(233, "N");
  c.Set(234, 0);
  c.Set(235, c.P(70));
  c.Set(236, c.P(70));
  c.Set(237, c.P(71));
  c.Set(238, 0);
  c.Set(239, dp + "MAIN.PUI");
  c.Set(240, "R");
  c.Set(241, "");
  c.Set(242, "");
  c.Set(243, 0);
  c.Set(244, "");
  c.Set(245, "");
  c.Set(246, "DIR");
  c.Set(256, data.oldSpeedFlag == -1 ? 1200 : 0);
  c.Set(273, 0);
  c.Set(274, 0);
  c.Set(275, c.P(71));
  c.Set(276, "");
  c.Set(277, dp + "PRELOG");
  c.Set(278, dp + "MORV-REG.DEF");
  c.Set(279, dp + "EPILOG.DEF");
  c.Set(280, "NONE");
  c.Set(281, "");
  c.Set(282, "CITY and STATE");
  c.Set(283, "AT&C1&D3B1E0V1M0S0=0&T5");
  c.Set(284, "AT&F");
  c.Set(285, "AT&W");
  c.Set(286, 0);
  c.Set(287, 1024);
  Double level = 0;
  // A level of 32767 has no successor in 16 bits and ends the conversion with an error. The
  // positions set before this point stay changed.
  if (!Sum16(c.P(70), 1, level)) return ErrOverflow;
  c.Set(288, level);
  c.Set(289, 0);
  c.Set(290, data.oldLocalAnsi);
  // This is the standard text of positions 154, 155, 156, 177, 157 and 158 joined in that order.
  // It is fixed and does not follow lists that were changed in the old file.
  c.Set(295, "ABCDEFIJKOPRSTUVW@DGLNPSUVBCEFGLMPRSTUACDGLSVH?QX1234567");
  return 0;
}

void Step5(Positions& c) {
  const std::string& dp = c.DP();
  const std::string esc(1, '\x1b');
  c.Set(62, c.P(71));
  c.Set(74, dp + "CONFMAIL.DEF");
  c.Set(225, dp + "PROTO.DEF");
  c.Set(267, 1016);
  c.Set(291, 0);
  c.Set(292, -1);
  c.Set(293, c.P(71));
  c.Set(294, 2);
  c.Set(296, "A");
  c.Set(297, dp);
  c.Set(298, "MCR");
  // Written as four plain characters: the node expands "[27]" when it starts.
  c.Set(299, "[27][1;41;37m");
  c.Set(300, "[27][0;40;33m");
  // Unlike the two texts above, these four hold the real escape byte.
  c.Set(301, esc + "[1;40;32m");
  c.Set(302, esc + "[1;40;33m");
  c.Set(303, esc + "[1;40;35m");
  c.Set(304, esc + "[1;40;36m");
  // Takes its extension from position 153, which step 1 sets to "HLP" or the old file supplied.
  // The result is then "SECVIO.HLP" behind the drive prefix.
  c.Set(305, dp + "SECVIO." + c.T(153));
  c.Set(306, 0);
  c.Set(307, 30);
  c.Set(308, 0);
  c.Set(309, 123);
  c.Set(310, 0);
  c.Set(311, 1024);
  c.Set(315, dp + "AUTOPAGE.DEF");
}

void Step6(Positions& c) {
  c.Set(195, 0);
  c.Set(202, 0);
  c.Set(205, 0);
  c.Set(216, 0);
  c.Set(220, "ZIP");
  c.Set(257, 30);
  c.Set(312, c.P(71));
  c.Set(313, c.DP() + "DOORS.DEF");
  c.Set(314, "SEEN-BY:");
}

void Step7(Positions& c) {
  c.Set(200, c.DP() + "FIDX.DEF");
  c.Set(201, c.DP() + "LIDX.DEF");
}

void Step8(Positions& c) {
  c.Set(211, 0);
  // Matters for layouts that enter after step 4, since that step sets a text that already starts
  // with "AT". "&W" becomes "AT&W", and an empty text becomes "AT".
  if (c.T(285).compare(0, 2, "AT") != 0) c.Set(285, "AT" + c.T(285));
}

// Every conversion ends here, whatever step it entered at, so these values replace those from any
// old file.
void Step9(Positions& c) {
  c.Set(1, "17.4");
  c.Set(26, 2);
  c.Set(45, c.DP() + "CALLLST.DEF");
  c.Set(138, 6);
  c.Set(197, 5);
  c.Set(198, "DISTRI");
  c.Set(199, c.DP());
  c.Set(221, -1);
  c.Set(222, 30);
}

// The step of the cascade a layout enters at.
int FirstStep(int versionIndex) {
  // Indexed by layout number, with entry 0 unused. Several layouts share a step: 6 to 9 enter at
  // step 6, 10 and 11 at step 7, and 12 to 14 at step 8. A number outside the table gets the last
  // step only.
  static const int steps[VersionCount + 1] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 7, 7, 8, 8, 8, 9};
  return versionIndex >= 1 && versionIndex <= VersionCount ? steps[versionIndex] : 9;
}

// A double quote inside a text would end its item early and move every later value to the
// wrong position; the file has no way to hold one, so it becomes an apostrophe.
std::string Quoted(std::string text) {
  std::replace(text.begin(), text.end(), '"', '\'');
  return "\"" + text + "\"";
}

// A position's value as it is written, after the adjustments every version gets.
int WrittenValue(const ConversionData& data, int n, std::string& out) {
  // The adjustments below are made on copies, so the table keeps its values and formatting a line
  // twice gives the same text.
  const ConfigValue& value = data.p[n];
  switch (NewLayout()[n].type) {
    case LayoutType::Text: {
      std::string text = value.text;
      // A name without a drive gets the text of position 59 in front; one that has a colon is
      // kept.
      if ((n == 57 || n == 58) && text.find(':') == std::string::npos) {
        text = data.p[59].text + text;
      }
      // "MCR" is written as ".MCR". A text that already starts with a dot, or is empty, stays as
      // it is.
      if (n == 298 && !text.empty() && text[0] != '.') text = "." + text;
      out = Quoted(text);
      return 0;
    }
    case LayoutType::Integer: {
      Double number = value.number;
      // These three levels may not exceed the one at position 69, so a higher value is lowered to
      // it.
      if ((n == 110 || n == 131 || n == 163) && number > data.p[69].number) {
        number = data.p[69].number;
      }
      if (n == 106 && data.p[167].text.empty()) number = 32767;
      // Whatever these five positions hold is ignored; they are worked out from position 267. With
      // 1016 there, they become 1017, 1019, 1020, 1021 and 1022.
      if (n >= 268 && n <= 272) {
        static const int offsets[] = {1, 3, 4, 5, 6};
        if (!Sum16(data.p[267].number, offsets[n - 268], number)) return ErrOverflow;
      }
      out = std::to_string(static_cast<int>(number));
      return 0;
    }
    case LayoutType::Real: {
      out = NumberText(value.number);
      // Drops the blank that number text may carry in place of a sign.
      if (!out.empty() && out[0] == ' ') out.erase(0, 1);
      return 0;
    }
  }
  return 0;
}

}  // namespace

int ReadOldConfig(FileTable& files, int number, int versionIndex, ConversionData& data) {
  // Receives values that have no position in the new layout. They must still be read, or every
  // later value would move to the wrong place.
  ConfigValue dropped;
  for (const ReadRow& row : ReadMap(versionIndex)) {
    for (int v = row.firstValue; v <= row.lastValue; ++v) {
      ConfigValue* target = &dropped;
      // A row maps a run of old values to a run of positions: with first value 10 and first
      // position 20, value 12 goes to position 22.
      if (row.kind == ReadKind::Position) target = &data.p[row.firstPosition + v - row.firstValue];
      const int error = ReadValue(files, number, ReadType(row, v), *target);
      if (error != 0) return error;
      // Must be copied out right after the read, because the next value without a position
      // overwrites it.
      if (row.kind == ReadKind::OldSpeedFlag) data.oldSpeedFlag = static_cast<int16_t>(dropped.number);
      if (row.kind == ReadKind::OldLocalAnsi) data.oldLocalAnsi = static_cast<int16_t>(dropped.number);
    }
  }
  // Clearing first keeps a second read into the same data from adding to the earlier paths.
  data.downloadPaths.clear();
  const int count = static_cast<int>(data.p[251].number);
  // The paths follow the table as extra items, as many as position 251 says. A count outside 1 to
  // 99 means that none are read, and WriteNewConfig applies the same limits.
  if (count >= 1 && count <= 99) {
    for (int i = 0; i < count; ++i) {
      std::string path;
      const int error = files.ReadItem(number, path);
      if (error != 0) return error;
      data.downloadPaths.push_back(std::move(path));
    }
  }
  return 0;
}

int ConvertOldConfig(ConversionData& data, int versionIndex, int& marker) {
  marker = MarkerConvert;
  const std::string& messages = data.p[33].text;
  const std::size_t colon = messages.find(':');
  // Keeps the colon, so "C:MESSAGES" gives "C:", and a name without a drive gives an empty prefix.
  // It must be set before the steps run, since they build file names from it.
  data.DrivePrefix = colon == std::string::npos ? std::string() : messages.substr(0, colon + 1);

  Positions c(data);
  // Starts at the step for this layout and runs all the later ones, so a layout entering at 7 gets
  // steps 7, 8 and 9.
  for (int step = FirstStep(versionIndex); step <= 9; ++step) {
    // Set before the step runs, so that after an error it names the step that failed. Step 4 gives
    // MarkerStep1 + 300.
    marker = step == 9 ? MarkerStep9 : MarkerStep1 + 100 * (step - 1);
    int error = 0;
    switch (step) {
      case 1: Step1(c); break;
      case 2: Step2(c); break;
      case 3: Step3(c); break;
      case 4: error = Step4(c, data); break;
      case 5: Step5(c); break;
      case 6: Step6(c); break;
      case 7: Step7(c); break;
      case 8: Step8(c); break;
      case 9: Step9(c); break;
    }
    if (error != 0) return error;
  }
  return 0;
}

int FormatNewConfigLine(const ConversionData& data, int line, std::string& text) {
  text.clear();
  // Both ends are included; commas stand between values only, with none after the last.
  for (int n = FirstPositionOfLine(line); n <= LastPositionOfLine(line); ++n) {
    std::string value;
    const int error = WrittenValue(data, n, value);
    if (error != 0) return error;
    if (n != FirstPositionOfLine(line)) text += ',';
    text += value;
  }
  text += "\r\n";
  return 0;
}

NewConfigFile::~NewConfigFile() { Abandon(); }

// Can be called at any time and more than once. After a successful commit no temporary name is
// left, so the finished file is not touched.
void NewConfigFile::Abandon() {
  if (open_) files_.Close(number_);
  open_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

int NewConfigFile::Create(const DosNames& names, std::string_view dosName) {
  // A file left from an earlier call is dropped first, so the object can be used again.
  Abandon();
  const ResolvedName where = names.Resolve(dosName, DosNames::Purpose::Create);
  if (!where.ok()) return where.error;
  if (where.isDevice()) {
    // A device takes the lines as they come; there is nothing to replace.
    const int error = files_.Open(number_, dosName, FileMode::Output);
    open_ = error == 0;
    return error;
  }
  target_ = where.hostPath;
  struct stat st;
  // lstat looks at the link itself, where stat would follow it.
  if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to, not the link.
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      target_ = real;
      // realpath allocates its result when given a null buffer, and the caller has to free it.
      std::free(real);
    }
  }
  mode_t mode = 0;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return ErrPathFileAccess;
    // An existing file passes its permission bits on to its replacement.
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = target_.rfind('/');
  // The temporary file goes into the target's own directory, because rename cannot move a file to
  // another file system.
  std::string pattern =
      (slash == std::string::npos ? std::string(".") : target_.substr(0, slash)) +
      "/.DEFSHIFT-XXXXXX";
  // Writes the chosen name back into the pattern. The file starts with access for its owner only,
  // so the mode is set afterwards.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  ::fchmod(fd, mode);
  ::close(fd);
  // Remembered before the file is opened again by name, so that Abandon can delete it if that
  // fails.
  temporary_ = pattern;
  const int error = files_.OpenHost(number_, temporary_, FileMode::Output);
  if (error != 0) {
    Abandon();
    return error;
  }
  open_ = true;
  return 0;
}

int NewConfigFile::Write(std::string_view bytes) {
  if (!open_) return ErrBadFileNumber;
  return files_.Write(number_, bytes);
}

int NewConfigFile::Commit() {
  if (!open_) return ErrBadFileNumber;
  // Closing comes first, so that an error reported at that point still prevents the rename.
  int error = files_.Close(number_);
  open_ = false;
  if (error == 0 && !temporary_.empty()) {
    // rename replaces the target in one step, so a reader finds either the old file or the new
    // one. A device has no temporary name and skips this.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      error = DosErrorFromErrno(errno, true);
    } else {
      // Forgetting the name keeps Abandon from later trying to delete a file that has become the
      // target.
      temporary_.clear();
    }
  }
  if (error != 0) Abandon();
  return error;
}

int WriteNewConfig(NewConfigFile& file, const ConversionData& data, int& marker) {
  for (int line = 1; line <= NewLayoutLineCount; ++line) {
    marker = MarkerWriteFirst + 50 * (line - 1);
    std::string text;
    int error = FormatNewConfigLine(data, line, text);
    if (error == 0) error = file.Write(text);
    if (error != 0) return error;
  }
  marker = MarkerWritePaths;
  const int count = static_cast<int>(data.p[251].number);
  if (count >= 1 && count <= 99) {
    // The second limit covers a count that is larger than the list of paths actually held.
    for (int i = 0; i < count && i < static_cast<int>(data.downloadPaths.size()); ++i) {
      const int error = file.Write(Quoted(data.downloadPaths[i]) + "\r\n");
      if (error != 0) return error;
    }
  }
  marker = MarkerWriteLast;
  // Only this call puts the new file in place. On an earlier return the caller still owns an open
  // file, whose destructor or Abandon removes the temporary one.
  return file.Commit();
}

}  // namespace morv
