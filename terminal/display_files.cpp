/*
 * Types text files to the caller and builds the logon screens, bulletin check and tunes around
 * that. A display runs from ShowOne, which settles the name, through TypeTextFile, which reads
 * records, to EmitTextBuffer, which cuts them into lines, and EmitLine, which sends each one and
 * handles stops and page pauses. These steps talk through flags in the terminal state:
 * OutputInterrupted ends the reading loop, DisplayCrHeld links two blocks, and OutputUnstoppable
 * has to be set before the display, which clears it at its end.
 */
#include "terminal/display_files.h"

#include <fstream>
#include <iterator>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "callers/user_record.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "terminal/smart_text.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
// The waiting screen is read whole; nothing on it is this long.
constexpr std::size_t MaxLocalScreenBytes = 64 * 1024;
constexpr char CtrlZ = '\x1A';

TerminalState& Term(Node& node) { return node.cycle.terminal; }

// A name split where the graphics letter goes: path and name part, extension (with its dot).
struct NameParts {
  std::string head;
  std::string extension;
  std::size_t namePart = 0;
};

// "C:\TXT\NEWS.DAT" gives the head "C:\TXT\NEWS", the extension ".DAT" and a name part of 4. The
// dot is sought behind the last separator, so a dot in a directory name does not count.
NameParts SplitName(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\:/");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find('.', start);
  NameParts parts;
  parts.head = name.substr(0, dot);
  parts.extension = dot == std::string::npos ? "" : name.substr(dot);
  parts.namePart = parts.head.size() - start;
  return parts;
}

// With testOnly, existence is enough and no file is opened. Otherwise a failed open also returns
// false and leaves its code in ErrorCode.
bool TryName(Node& node, const std::string& name, int fileNumber, bool testOnly) {
  if (!FileExists(node, name)) return false;
  if (testOnly) return true;
  node.cycle.ErrorCode = NodeFiles(node).Open(fileNumber, name, FileMode::Input);
  return node.cycle.ErrorCode == 0;
}

bool KeyWaiting(Node& node) {
  TerminalState& t = Term(node);
  // A console key is stored in KeyPressed, not dropped, so whoever handles it later still finds
  // it. The port is only peeked at.
  if (t.KeyPressed.empty() && node.platform.console) t.KeyPressed = node.platform.console->ReadKey();
  if (!t.KeyPressed.empty()) return true;
  return !IsLocalLogon(node) && node.platform.port->Peek() >= 0;
}

void MarkOptions(Node& node, std::string& line) {
  const std::string& letters = node.cycle.core.UnavailableOptionLetters;
  if (letters.empty()) return;
  // The bound keeps line[i + 2] inside the line. With F unavailable, "[F]" becomes "[*]"; the
  // comparison is case-sensitive.
  for (std::size_t i = 0; i + 2 < line.size(); ++i) {
    if (line[i] == '[' && line[i + 2] == ']' && letters.find(line[i + 1]) != std::string::npos) {
      line[i + 1] = '*';
    }
  }
}

// One line of a block; false when the display is to end.
bool EmitLine(Node& node, std::string line, bool ended, int16_t& abortCounter) {
  TerminalState& t = Term(node);
  if (t.MarkUnavailableOptions) MarkOptions(node, line);
  if (t.JumpPending) {
    // While a jump is pending, lines without the text are swallowed and the display goes on.
    // JumpText must be upper-case, as it is compared with an upper-cased copy.
    const std::size_t at = UpperAscii(line).find(t.JumpText);
    if (at == std::string::npos || t.JumpText.empty()) return true;
    // Rear insertion first, so that the match position still holds for the second.
    line.insert(at + t.JumpText.size(), t.NormalColor);
    line.insert(at, t.EmphasisColor);
    t.JumpPending = false;
  }
  if (node.config.SmartTextMarkerCode != 0) ExpandSmartText(node, line, ended, false);
  if (KeyWaiting(node)) {
    // EmitOutputLine takes its text from OutputLine, so the line is placed there first.
    node.cycle.OutputLine = line;
    EmitOutputLine(node, ended ? OutputMode::NoticeLineEndAfter : OutputMode::NoLineEnd);
  } else {
    SendLineWithEnds(node, line, ended ? 1 : 0);
  }
  if (node.gone()) return false;
  if (t.OutputInterrupted) {
    // Drops what is still queued for a remote caller, so that the stop shows at once.
    if (node.config.FossilInUse && !IsLocalLogon(node)) node.platform.port->PurgeOutput();
    SendLineEnds(node, 1);
    SendLineWithEnds(node, t.NormalColor, 0);
    return false;
  }
  const int threshold = t.PageLength - 1;
  // A page length of 24 pauses at 23 lines. An unfinished line does not pause; the count stays up
  // and the next finished line does.
  if (t.LinesOnPage >= threshold) {
    HandleTimeUp(node);
    if (CallerGone(node)) return false;
    if (t.NonStopOutput) {
      t.LinesOnPage = 0;  // nothing pauses; the count only has to stay in range
    } else if (ended) {
      PauseForMore(node, "", true, false, abortCounter, t.OutputUnstoppable);
      if (node.gone()) return false;
      if (t.OutputStopped) {
        // Turns the answer at the pause into the flag that TypeTextFile's loop checks.
        t.OutputInterrupted = true;
        return false;
      }
    }
  }
  return true;
}

// Tries numbers from 1 upwards: with only file 2 open the result is 1, with 1 and 2 open it is 3.
int LowestFreeFile(Node& node) {
  FileTable& files = NodeFiles(node);
  for (int n = 1; n < FileTable::MaxFileNumber; ++n) {
    if (!files.IsOpen(n)) return n;
  }
  return WorkFile;
}

// The waiting screen: the file as it stands, on the sysop's screen.
bool CopyToLocalScreen(Node& node, const std::string& name) {
  // Reads the host file directly, without a number from the file table, and sends nothing to the
  // caller. Names that resolve to a device are refused.
  ResolvedName file = NodeNames(node).Resolve(name);
  if (!file.ok() || file.isDevice()) return false;
  std::ifstream in(file.hostPath, std::ios::binary);
  if (!in) return false;
  std::string text(MaxLocalScreenBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read early; gcount gives the bytes that really
  // arrived.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (std::size_t end = text.find(CtrlZ); end != std::string::npos) text.resize(end);
  WriteLocalText(node, text);
  return true;
}

bool ShowOne(Node& node, std::string name) {
  // Only the name is settled here, because TypeTextFile opens the file itself, by records.
  ChooseDisplayFile(node, name, true);
  if (node.cycle.CheckResult == 0) return false;
  int16_t abortCounter = 0;
  TypeTextFile(node, name, abortCounter, false);
  CallerGone(node);
  return true;
}

void AnyKey(Node& node) {
  if (node.gone()) return;
  PauseForMore(node, "", false, false, true);
}

}  // namespace

void ChooseGraphicsVariant(Node& node, std::string& name, int fileNumber, bool testOnly) {
  TerminalState& t = Term(node);
  node.cycle.CheckResult = FalseValue;
  const NameParts parts = SplitName(name);
  // The letter must fit into the eight characters of a DOS name.
  if (t.GraphicsMode != 0 && !t.GraphicsLetter.empty() && parts.namePart < 8) {
    // For "NEWS.DAT" and the letter R the order is NEWSR.DAT, NEWSC.DAT, then NEWS.DAT. Other
    // letters get one try before the plain name.
    for (std::string letter = t.GraphicsLetter;;) {
      const std::string variant = parts.head + letter + parts.extension;
      if (TryName(node, variant, fileNumber, testOnly)) {
        name = variant;
        if (letter == "C" || letter == "R") t.LinesOnPage = 0;
        node.cycle.CheckResult = TrueValue;
        return;
      }
      if (letter != "R") break;
      letter = "C";
    }
  }
  // A variant that exists but failed to open must not leave its error on the plain name.
  node.cycle.ErrorCode = 0;
  if (TryName(node, name, fileNumber, testOnly)) node.cycle.CheckResult = TrueValue;
}

void ChooseDisplayFile(Node& node, std::string& name, bool testOnly) {
  ChooseGraphicsVariant(node, name, WorkFile, testOnly);
}

void TypeTextFile(Node& node, const std::string& name, int16_t& abortCounter, bool freeNumber) {
  if (node.gone() || name.empty() || !FileExists(node, name)) return;
  TerminalState& t = Term(node);
  const NodeConfig& c = node.config;
  t.OutputStopped = false;
  const int number = freeNumber ? LowestFreeFile(node) : WorkFile;
  int blockSize = c.DisplayBlockSize;
  if (blockSize < 1 || blockSize > FileTable::MaxRecordLength) blockSize = DefaultDisplayBlockSize;
  int32_t records = 0;
  int lastBytes = 0;
  OpenRandomAndCount(node, name, records, lastBytes, blockSize, number);
  if (node.cycle.ErrorCode > 0) return;
  // With a page length of 0 the pause threshold would be -1 and reached at each line, so such
  // callers get no pauses.
  t.NonStopOutput = t.NonStopOutput || t.PageLength < 1;
  t.LastJumpText.clear();
  t.JumpPending = false;
  t.JumpAllowed = true;
  t.DisplayCrHeld = false;
  // The hint goes only to callers who aren't experts, and only where the display can be stopped
  // and pauses.
  if (!t.OutputUnstoppable && node.cycle.core.FileSectionCode == 0 && !t.NonStopOutput &&
      !node.cycle.caller.ExpertMode && c.ShowAbortHint != 0) {
    node.cycle.OutputLine = AbortHintText;
    EmitOutputLine(node, OutputMode::AlertLineEndsAround);
  }
  FileTable& files = NodeFiles(node);
  std::string block;
  for (int32_t r = 1; r <= records && !node.gone() && !t.OutputInterrupted; ++r) {
    if (files.Get(number, r, block) != 0) break;
    if (r == records) {
      // The last record is rarely full: 5000 bytes in blocks of 2048 make 3 records, the last with
      // 904 bytes. Ctrl-Z is looked for in that record alone.
      block.resize(static_cast<std::size_t>(lastBytes));
      if (std::size_t end = block.find(CtrlZ); end != std::string::npos) block.resize(end);
    }
    EmitTextBuffer(node, block, abortCounter);
  }
  files.Close(number);
  // A marker carried from a last line without line end belongs to this file alone.
  if (!t.SmartTextCarry.empty()) {
    if (!t.OutputInterrupted && !node.gone()) SendLineWithEnds(node, t.SmartTextCarry, 0);
    t.SmartTextCarry.clear();
  }
  t.DisplayCrHeld = false;
  // Holds for one display only; left set, it would make the next file unstoppable too.
  t.OutputUnstoppable = false;
  SendLineWithEnds(node, t.NormalColor, 0);
  t.JumpAllowed = false;
  node.cycle.core.TimeCheckSuspended = 0;
}

void EmitTextBuffer(Node& node, std::string_view block, int16_t& abortCounter) {
  if (block.empty() || node.gone()) return;
  TerminalState& t = Term(node);
  t.OutputInterrupted = false;
  std::string held;
  // For "abc\r" followed by "\ndef", the first block sends "abc" and holds the CR; the second
  // sends the line end, then "def".
  if (t.DisplayCrHeld) {
    t.DisplayCrHeld = false;
    if (block.front() == '\n') {
      // During a jump the line itself was swallowed, so its line end is too.
      if (!t.JumpPending) SendLineEnds(node, 1);
      block.remove_prefix(1);
    } else {
      held = "\r";  // a CR without its LF is text
    }
  }
  if (!block.empty() && block.back() == '\r') {
    t.DisplayCrHeld = true;
    block.remove_suffix(1);
  }
  std::string text = held + std::string(block);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const bool ended = end != std::string::npos;
    std::string line = text.substr(start, ended ? end - start : std::string::npos);
    start = ended ? end + 2 : text.size();
    // A line without CR LF is sent unfinished, and the next block continues it. False drops the
    // rest of this block.
    if (!EmitLine(node, std::move(line), ended, abortCounter)) return;
  }
}

void ShowTextFiles(Node& node, int entry) {
  if (entry == 1) {
    ShowOne(node, node.config.PreLogonFile);
    AnyKey(node);
    if (!node.gone()) ShowOne(node, node.config.LogonFileName);
    // Experts are spared the second pause, not the first.
    if (!node.cycle.caller.ExpertMode) AnyKey(node);
    return;
  }
  ShowOne(node, Term(node).WorkFileName);
}

bool ShowDisplayFile(Node& node, const std::string& name, DisplayStyle style) {
  if (node.gone() || name.empty()) return false;
  if (style == DisplayStyle::LocalScreen) return CopyToLocalScreen(node, name);
  TerminalState& t = Term(node);
  switch (style) {
    case DisplayStyle::Unstoppable:
    case DisplayStyle::GraphicsVariant:
      t.OutputUnstoppable = true;
      break;
    case DisplayStyle::LogonFile:
      t.OutputUnstoppable = node.config.LogonFileStoppable == 0;
      break;
    default:
      break;
  }
  const bool nonStop = t.NonStopOutput;
  if (style == DisplayStyle::NoPauses) t.NonStopOutput = true;
  const bool shown = ShowOne(node, name);
  if (style == DisplayStyle::NoPauses) t.NonStopOutput = nonStop;
  // Without a file TypeTextFile never ran and the flag is still set; it would carry over to the
  // next display.
  if (!shown) t.OutputUnstoppable = false;
  return shown;
}

int CheckNewBulletins(Node& node, std::string_view lastCallDate, std::vector<std::string>& names) {
  TerminalState& t = Term(node);
  CoreState& core = node.cycle.core;
  const NodeConfig& c = node.config;
  names.clear();
  if (core.ResumingSession || core.CheckedBulletinPrefix == c.BulletinFilePrefix) return -1;
  // Recorded before the work starts, so a check cut short is not repeated for the same prefix.
  core.CheckedBulletinPrefix = c.BulletinFilePrefix;
  int count = 0;
  std::string list;
  // A two-digit year below 80 is 20yy, as every date typed on the board reads.
  long since = 0;
  // Dates become comparable numbers: 03-15-95 is 19950315. If the text can't be parsed, since
  // stays 0 and each bulletin found counts as new.
  if (std::optional<uint16_t> word = ParseDateText(lastCallDate.substr(0, 8))) {
    const DosDate date = DecodeDosDate(*word);
    since = date.year * 10000L + date.month * 100L + date.day;
  }
  SendLineEnds(node, 1);
  SendLineWithEnds(node, t.HighlightColor[4] + "Checking new bulletins", 0);
  std::vector<std::string> candidates;
  const std::string checkFile = c.BulletinFilePrefix + ".FCK";
  if (FileExists(node, checkFile)) {
    OpenTextFile(node, WorkFile, checkFile, 0);
    std::string item;
    // A check file names bulletins, not thousands of them.
    while (node.cycle.ErrorCode == 0 && candidates.size() < 1000 &&
           NodeFiles(node).ReadItem(WorkFile, item) == 0) {
      candidates.push_back(item);
    }
    NodeFiles(node).Close(WorkFile);
    node.cycle.ErrorCode = 0;
  } else {
    for (int i = 1; i <= c.BulletinCount && i <= 1000; ++i) candidates.push_back(std::to_string(i));
  }
  int16_t spinner = 0;
  for (std::string name : candidates) {
    // The caller left midway; -1 is returned here as well, with names possibly part filled.
    if (node.gone()) return -1;
    if (std::size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    if (name.empty()) continue;
    // "N" in the check file stands for the news file, in either case.
    const std::string file = UpperCase(name) == "N" ? core.NewsFileName : c.BulletinFilePrefix + name;
    ShowSpinner(node, spinner);
    int error = 0, years = 0, month = 0, day = 0;
    GetFileDate(node, file, error, years, month, day);
    // A listed bulletin without a file is skipped and is no error for later code.
    node.cycle.ErrorCode = 0;
    if (error != 0) continue;
    // A file dated on the day of the last call still counts, since only earlier dates are skipped.
    if ((1980L + years) * 10000L + month * 100L + day < since) continue;
    ++count;
    // names stops at 98 entries, while count and the printed list go on, so the returned count can
    // exceed names.size().
    if (static_cast<int>(names.size()) < MaxOfferedBulletins) names.push_back(name);
    list += " " + name;
  }
  // Wipes the spinner character before the report.
  SendLineWithEnds(node, "\b \b", 0);
  t.InputWordCount = static_cast<int16_t>(std::min(count, MaxOfferedBulletins) + 1);
  if (node.cycle.conference.QuietJoin != 0) t.LinesOnPage = 0;
  SendLineEnds(node, 1);
  const std::string number = count > 0 ? IntegerText(count) : " NO";
  SendLineWithEnds(node, t.TextColor[4] + "There Are" + t.HighlightColor[6] + number + t.TextColor[4] +
                             " New bulletin(s) since last call" + list,
                   0);
  SendLineEnds(node, 1);
  return count;
}

void CountNewBulletins(Node& node) {
  std::vector<std::string> names;
  // The report is printed by the check itself; the names are not needed here.
  CheckNewBulletins(node, node.cycle.caller.CallerLastOnText, names);
}

void PlayTune(Node& node, int tune) {
  static constexpr const char* Tunes[7][3] = {
      {"O2 MBT180A4B-8B-8B-8B-2.G4A8F2", nullptr, nullptr},
      {"O2 MBT180G4G4D2G8F+8F8E2A8B8", "O3 C8C+8D8C8", "O2 B4G2"},
      {"O2 MBT120C2D8E-4C2.C2D8E-4C4G-2.", nullptr, nullptr},
      {"O2 MBT180B-2.G2.F4D2.", nullptr, nullptr},
      {"O2 MBT90F8A16", "O3 C4.", "O2 A4F4C2.C8C16F2"},
      {"O2 MBT180F4A4A4C4A4A4G4A4G4D2", nullptr, nullptr},
      {"O3 MBT180C2.", "O2 A8G8F4D2", nullptr},
  };
  // Keeps tune - 1 within the seven rows of the table.
  if (tune < 1 || tune > 7) return;
  if (!Term(node).LocalDisplayOn || node.config.TunesOn == 0 || node.cycle.core.LocalOnlyNode) return;
  // Reached only when the tune is really played, so a muted one is not remembered.
  Term(node).LastTunePlayed = static_cast<int16_t>(tune);
  for (const char* part : Tunes[tune - 1]) {
    if (part) PlayMusicString(node, part);
  }
}

Entry RunDisplayCommand(Node& node, int16_t) {
  ShowTextFiles(node, 1);
  // The caller may hang up during the screens, and then the session ends instead of returning to
  // the command loop.
  return node.gone() ? Entry::EndSession : Entry::CommandLoopTop;
}

}  // namespace morv
