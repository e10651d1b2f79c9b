/*
 * Turns option arguments and the lines of the configuration file into viewer settings and archive
 * format keys. ReadViewerConfig and ReadArchiveFormat each walk the whole file through
 * ForEachConfigLine, which hands them one line at a time; they recognise a key by the start of the
 * line and take the value after the first "=". The two split the file between them by its
 * "format_" sections: the first skips these, the second reads the matching ones together with the
 * lines outside. Settings are plainly overwritten, so the last call or line that gives one
 * decides, and the order of SetViewerDefaults, ApplyViewerOption and ReadViewerConfig matters.
 */
#include "viewer/viewer_config.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "viewer/dos_text_file.h"
#include "viewer/viewer_port.h"

namespace morv {

namespace {

// Each read of the configuration file takes at most this many characters.
constexpr std::size_t kConfigPiece = 161;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 may be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A key line begins with the key, compared without regard to case over the key's length.
bool BeginsWith(std::string_view line, std::string_view key) {
  if (line.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (Lower(line[i]) != Lower(key[i])) return false;
  }
  return true;
}

// The text after the first "=", blanks included; empty when there is none.
std::string ValueOf(std::string_view line) {
  std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

// Reads the file's lines as the viewer always did: pieces of at most 161 characters, each
// losing its last character (its line end). A last line without a line end keeps its last
// character: "width=80" at the very end reads 80, not 8.
bool ForEachConfigLine(const std::string& hostPath, const std::function<void(std::string&)>& take) {
  DosTextFile file;
  if (!file.Open(hostPath, true)) return false;
  std::string line;
  while (file.Gets(line, kConfigPiece + 1)) {
    // A full piece loses its 161st character even in the middle of a line, and the rest comes as a
    // line of its own: 200 characters and a line end arrive as 160 characters, then 39.
    if (line.back() == '\n' || line.size() == kConfigPiece) line.pop_back();
    take(line);
  }
  return true;
}

}  // namespace

int16_t ParseViewerNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // One sign at most is taken, so "+-5" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Capping at every digit keeps the product far from overflow however long the number is:
    // "99999999" stays at 100000 from the sixth digit on, and the clamp below makes it 32767.
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  }
  if (negative) value = -value;
  return static_cast<int16_t>(std::clamp(value, -32768L, 32767L));
}

int QueryViewerDesqview() { return 0; }

// configFile, portNumber and fileArgument are not touched, so a second call on the same viewer
// keeps them.
void SetViewerDefaults(Viewer& viewer) {
  ViewerSettings& s = viewer.settings;
  s.directVideo = QueryViewerDesqview() != 0 ? 0 : 1;
  s.pageLength = 23;
  s.timeLimit = ViewerUnset;
  s.maxTime = 0;
  s.idleLimit = ViewerUnset;
  s.maxLine = ViewerUnset;
  s.maxBlanks = 0;
  s.listingWidth = 79;
  s.nested = 32000;
  s.fossil = 0;
  s.workDir = "g$p_view.vue";
  viewer.state = ViewerRunning;
}

bool ApplyViewerOption(Viewer& viewer, std::string_view argument, bool openPort) {
  // An argument too short to hold an option letter is ignored and does not count as a failure.
  if (argument.size() < 2) return true;
  ViewerSettings& s = viewer.settings;
  std::string_view value = argument.substr(2);
  switch (Lower(argument[1])) {
    case 'i': s.pageLength = ParseViewerNumber(value); break;
    case 'l': s.maxLine = ParseViewerNumber(value); break;
    case 'm': s.timeLimit = ParseViewerNumber(value); break;
    case 'o': s.configFile = std::string(value); break;
    case 't': s.idleLimit = ParseViewerNumber(value); break;
    case 'w': s.workDir = std::string(value); break;
    case 'p':
      // OpenViewerPort looks at settings.fossil, so that must be set before this option is
      // applied. Without openPort the value is dropped and portNumber stays as it was.
      if (openPort) {
        s.portNumber = ParseViewerNumber(value);
        return OpenViewerPort(viewer, s.portNumber);
      }
      break;
    default: break;
  }
  return true;
}

bool ReadViewerConfig(Viewer& viewer, const std::string& hostPath) {
  ViewerSettings& s = viewer.settings;
  bool inSection = false;
  return ForEachConfigLine(hostPath, [&](std::string& line) {
    // Tested before the section state, so a new "format_" line also starts a section when the one
    // before had no "end".
    if (BeginsWith(line, "format_")) {
      inSection = true;
      return;
    }
    if (inSection) {
      if (BeginsWith(line, "end")) inSection = false;
      return;
    }
    if (!line.empty() && line[0] == '*') return;
    const std::string value = ValueOf(line);
    // Keys must start at the line's first character: " width=80" sets nothing, while "width =80"
    // does. A key without "=" has an empty value, which reads as 0 for a number.
    if (BeginsWith(line, "max_time")) s.maxTime = ParseViewerNumber(value);
    else if (BeginsWith(line, "max_idle")) s.idleLimit = ParseViewerNumber(value);
    else if (BeginsWith(line, "max_blanks")) s.maxBlanks = ParseViewerNumber(value);
    else if (BeginsWith(line, "max_line")) s.maxLine = ParseViewerNumber(value);
    else if (BeginsWith(line, "lines")) s.pageLength = ParseViewerNumber(value);
    else if (BeginsWith(line, "work_dir")) s.workDir = value;
    else if (BeginsWith(line, "width")) s.listingWidth = static_cast<int16_t>(ParseViewerNumber(value) - 1);
    else if (BeginsWith(line, "directvideo")) s.directVideo = ParseViewerNumber(value);
    else if (BeginsWith(line, "fossil")) s.fossil = ParseViewerNumber(value);
    else if (BeginsWith(line, "nested")) s.nested = ParseViewerNumber(value);
  });
}

bool FormatSectionMatches(std::string_view sectionName, std::string_view extension) {
  for (std::size_t i = 0; i < 3; ++i) {
    // A name that has ended counts as '\0', so "zi" against "zip" fails at the third place, where
    // '\0' meets 'p'.
    char a = i < sectionName.size() ? Lower(sectionName[i]) : '\0';
    char b = i < extension.size() ? Lower(extension[i]) : '\0';
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

bool ReadArchiveFormat(ArchiveContext& context, const std::string& configHostPath,
                       std::string_view extension) {
  ArchiveContext& c = context;
  // The keys are emptied first, so nothing from an earlier format survives, even when the file
  // cannot be opened.
  c.waitfor1.clear();
  c.waitfor2.clear();
  c.listTemplate.clear();
  c.unpackTemplate.clear();
  c.header1.clear();
  c.header2.clear();
  c.offset1 = c.offset2 = c.offset3 = c.swap = 0;
  bool found = false;
  bool inSection = false;
  bool chosen = false;
  ForEachConfigLine(configHostPath, [&](std::string& line) {
    if (BeginsWith(line, "format_")) {
      inSection = true;
      // Skipping 7 characters is within the line because BeginsWith has just matched the 7 of
      // "format_".
      chosen = FormatSectionMatches(std::string_view(line).substr(7), extension);
      // chosen changes with each section, so found has to remember a match from an earlier one.
      found = found || chosen;
      return;
    }
    if (inSection && BeginsWith(line, "end")) {
      inSection = false;
      chosen = false;
      return;
    }
    // Lines outside sections pass this test too; they and the chosen section write the same keys,
    // and the later line in the file wins.
    if (inSection && !chosen) return;
    if (!line.empty() && line[0] == '*') return;
    const std::string value = ValueOf(line);
    if (BeginsWith(line, "offset1")) c.offset1 = ParseViewerNumber(value);
    else if (BeginsWith(line, "offset2")) c.offset2 = ParseViewerNumber(value);
    else if (BeginsWith(line, "offset3")) c.offset3 = ParseViewerNumber(value);
    else if (BeginsWith(line, "unpack")) c.unpackTemplate = value;
    else if (BeginsWith(line, "list")) c.listTemplate = value;
    else if (BeginsWith(line, "waitfor1")) c.waitfor1 = value;
    else if (BeginsWith(line, "waitfor2")) c.waitfor2 = value;
    else if (BeginsWith(line, "header1")) c.header1 = value + "\n";
    else if (BeginsWith(line, "header2")) c.header2 = value + "\n";
    else if (BeginsWith(line, "swap")) c.swap = ParseViewerNumber(value);
  });
  // Offsets index listing lines: none may point before their start.
  c.offset1 = std::max<int16_t>(c.offset1, 0);
  c.offset2 = std::max<int16_t>(c.offset2, 0);
  c.offset3 = std::max<int16_t>(c.offset3, 0);
  return found;
}

}  // namespace morv
