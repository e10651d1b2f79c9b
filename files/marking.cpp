/*
 * Works on lists of marked files held as one string, NAME + CR each, and turns the words a caller
 * types into such names. A prompt (AskFileCommand, or the rounds of MarkWildcardMatches) leaves
 * words in InputWords, and MarkFiles walks them from WordIndex to WordLimit, finds each file and
 * appends it to the list. In wildcard marking the words are numbers into the match file, so ranges
 * are spread out first. The other functions edit, merge and split lists, estimate transfer times,
 * flag an addressee's user record and check a request against the caller's limits. Results travel
 * in shared cycle state: CheckResult for yes or no, FileSectionCode for a marking cut short,
 * RequestBytes for the running total.
 */
#include "files/marking.h"

#include <algorithm>

#include "callers/security.h"
#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/shared_steps.h"
#include "files/directory_listing.h"
#include "files/download_request.h"
#include "files/file_index.h"
#include "files/transfer_names.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// The file a size is read from, free while the marked list is shown.
constexpr int kDetailFileNumber = 13;

// Digits only: an empty word, "-5" and "3.5" are not numbers. There is no limit on length, so
// callers cut the word to six digits before std::stol, which would throw on a number too large for
// a long.
bool IsNumber(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(),
                                      [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

// Counts the CRs, so it agrees with MarkedNames as long as the list holds no empty entries.
int MarkedCount(const std::string& list) {
  return static_cast<int>(std::count(list.begin(), list.end(), '\r'));
}

// The match file's names, 1-based: records of 13 bytes, a name padded to 12 and a CR.
std::vector<std::string> ReadMatches(Node& node) {
  // Slot 0 is a filler so that the number a caller types is the index itself. The size is
  // therefore one more than the number of matches, and 1 means no matches.
  std::vector<std::string> names{""};
  FileTable& files = NodeFiles(node);
  const std::string name = WildcardMatchFileName(node);
  if (FileExists(node, name) && files.Open(2, name, FileMode::Random, 13) == 0) {
    // Whole records only: a file of 40 bytes gives 3 names, and the odd byte at the end is
    // ignored.
    const int64_t count = std::min<int64_t>(files.Lof(2) / 13, MaxWildcardMatches);
    std::string record;
    for (int32_t n = 1; n <= count && files.Get(2, n, record) == 0; ++n)
      names.push_back(TrimBlanks(record.substr(0, 12)));
  }
  // A match file that is missing or cannot be read gives just the filler, and no error is left
  // behind for later steps.
  files.Close(2);
  node.cycle.ErrorCode = 0;
  return names;
}

}  // namespace

// A name counts only once its CR is there: "A.ZIP\r\rB.ZIP\r" gives two names, while text after
// the last CR is dropped.
std::vector<std::string> MarkedNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t at = 0;
  for (std::size_t cr; (cr = list.find('\r', at)) != std::string::npos; at = cr + 1)
    if (cr > at) names.push_back(list.substr(at, cr - at));
  return names;
}

// The comparison is case-sensitive, so names must be upper-cased before they come here. The search
// goes on after a false hit: for B.ZIP in "AB.ZIP\rB.ZIP\r" the hit at 1 fails the test of the
// character before it, and the hit at 7 passes.
bool ListHasName(const std::string& list, const std::string& name) {
  // Whole names only: "B.ZIP" is not in "AB.ZIP\r".
  for (std::size_t at = list.find(name + "\r"); at != std::string::npos; at = list.find(name + "\r", at + 1))
    if (at == 0 || list[at - 1] == '\r') return true;
  return false;
}

// Pending names go to the end in their own order. Each is checked against the list as it grows, so
// a name pending twice is added once. The pending list is emptied, so a second call changes
// nothing.
void MergeIntoMarkedList(Node& node) {
  LibraryState& library = node.cycle.library;
  for (const std::string& name : MarkedNames(library.PendingMarkedFiles))
    if (!ListHasName(library.MarkedFiles, name)) library.MarkedFiles += name + "\r";
  library.PendingMarkedFiles.clear();
}

// The name must leave both lists: one left in PendingMarkedFiles would come back at the next
// MergeIntoMarkedList. The match is exact, case included, and every copy goes.
void UnmarkName(Node& node, const std::string& name) {
  LibraryState& library = node.cycle.library;
  for (std::string* list : {&library.MarkedFiles, &library.PendingMarkedFiles}) {
    std::string kept;
    for (const std::string& n : MarkedNames(*list))
      if (n != name) kept += n + "\r";
    *list = kept;
  }
}

// The word is MarkFiles' mode, and "wild" and the "#'s" forms mean nothing to a caller, so they
// are shown as "file".
void ShowMarkedSummary(Node& node, const std::string& list, const std::string& word) {
  const std::string shown = (word == "wild" || word.rfind("#'s", 0) == 0) ? "file" : word;
  const TerminalState& t = node.cycle.terminal;
  SendLine(node, t.HighlightColor[10] + IntegerText(MarkedCount(list)) + t.HighlightColor[9] + " " +
                     shown + "(s) now marked" + t.NormalColor);
  // MarkFiles treats code 0 as being outside the file section; only there does the summary wait
  // for the caller.
  if (node.cycle.core.FileSectionCode == 0) PauseForMore(node, "", false, false, false);
}

// The columns belong to the lines of ShowMarkedFile, which pads the name to 14 characters and the
// bytes to 12; change the two together.
void ShowMarkedListHeader(Node& node) {
  SendLine(node, "                            Approx.      Approx. Total");
  SendLine(node, "FileName       Bytes        DL Time          DL Time  ");
  SendLine(node, std::string(54, '~'));
}

// Rewrites the words from WordIndex on, so "3 5-7" becomes "3 5 6 7" and WordLimit grows by two.
// The result is gathered in a separate vector because writing in place would overwrite words not
// yet read.
void ExpandNumberRanges(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  std::vector<std::string> out;
  for (int i = t.WordIndex; i <= t.WordLimit && i <= capacity; ++i) {
    const std::string& w = t.InputWords[static_cast<std::size_t>(i)];
    // The search starts at the second character, so a word with a leading dash is not split there.
    const std::size_t dash = w.find('-', 1);
    if (dash != std::string::npos && IsNumber(w.substr(0, dash)) && IsNumber(w.substr(dash + 1))) {
      // Both ends are cut to six digits, which keeps std::stol within range whatever was typed.
      const long a = std::stol(w.substr(0, std::min<std::size_t>(dash, 6)));
      const long b = std::stol(w.substr(dash + 1, 6));
      // A range that does not rise, such as 9-5, adds no words.
      for (long n = a; a < b && n <= b; ++n) {
        // Word k of the result lands at WordIndex + k. With a last index of 10 and WordIndex 2,
        // nine words fit (2 to 10) and the rest are dropped.
        if (static_cast<int>(out.size()) + t.WordIndex > capacity) break;  // the word array's end
        out.push_back(std::to_string(n));
      }
      continue;
    }
    if (static_cast<int>(out.size()) + t.WordIndex > capacity) break;
    out.push_back(w);
  }
  int at = t.WordIndex;
  for (const std::string& w : out) t.InputWords[static_cast<std::size_t>(at++)] = w;
  // With nothing to put back, WordLimit ends one below WordIndex, and loops over the words do not
  // run.
  t.WordLimit = static_cast<int16_t>(at - 1);
  if (t.MaxWords < t.WordLimit) t.MaxWords = t.WordLimit;
}

// Puts the marked names in place of the word M. With words "D M Z", wordIndex 2 and A.ZIP and
// B.ZIP marked, the words become "D A.ZIP B.ZIP Z" and WordLimit goes from 3 to 4. False means
// that neither the words nor the list were touched.
bool SplitFileNameList(Node& node, std::string& list, int wordIndex, bool clear) {
  TerminalState& t = node.cycle.terminal;
  if (wordIndex < 1 || wordIndex > t.WordLimit || list.empty()) return false;
  if (UpperCase(t.InputWords[static_cast<std::size_t>(wordIndex)]) != "M") return false;
  const std::vector<std::string> names = MarkedNames(list);
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  // The words behind the M are copied first because the names are written over their slots.
  // WordLimit is held to the array's end so the range stays inside the vector.
  std::vector<std::string> after(t.InputWords.begin() + wordIndex + 1,
                                 t.InputWords.begin() + std::min(t.WordLimit, static_cast<int16_t>(capacity)) + 1);
  int at = wordIndex;
  std::size_t taken = 0;
  for (const std::string& name : names) {
    // Room is kept for the words behind the M, and the names give way. With a last index of 10,
    // the M at 2 and one word after it, eight names fit (2 to 9).
    if (at > capacity - static_cast<int>(after.size())) break;
    t.InputWords[static_cast<std::size_t>(at++)] = name;
    ++taken;
  }
  for (const std::string& w : after) {
    if (at > capacity) break;
    t.InputWords[static_cast<std::size_t>(at++)] = w;
  }
  t.WordLimit = static_cast<int16_t>(at - 1);
  if (t.MaxWords < t.WordLimit) t.MaxWords = t.WordLimit;
  t.InputWordCount = t.WordLimit;
  if (clear) {
    // Only the names taken leave the list.
    std::string rest;
    // Names that found no room stay marked, in order, for a later M.
    for (std::size_t i = taken; i < names.size(); ++i) rest += names[i] + "\r";
    list = rest;
  }
  return true;
}

// The new list is built aside and stored only after the last question, so a caller who goes midway
// leaves the old list whole.
void EditMarkedList(Node& node, std::string& list) {
  if (list.empty()) {
    SendLine(node, "No marked files to edit");
    PauseForMore(node, "", false, false, true);
    return;
  }
  std::string kept;
  for (const std::string& name : MarkedNames(list)) {
    node.cycle.OutputLine = "Keep " + name + " in marked file list? (Y,[N])";
    node.cycle.terminal.PromptTurboKey = 1;
    AskLine(node);
    if (node.gone()) return;
    // Anything that does not begin with Y drops the name, an empty answer included.
    if (UpperCase(TrimBlanks(node.cycle.terminal.TypedLine)).rfind("Y", 0) == 0) kept += name + "\r";
  }
  list = kept;
}

// The mode decides what a word means. "wild" takes numbers from the match file, "File" shows size
// and time without changing the list, and any other mode takes names or entry numbers of the last
// listing. Names already added stay in the list when the function returns early.
void MarkFiles(Node& node, bool allowed, std::string& list, const std::string& mode, bool personal) {
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  const NodeConfig& c = node.config;
  CoreState& core = node.cycle.core;
  (void)allowed;
  const bool outside = core.FileSectionCode == 0;
  bool lastWasMessage = false;
  bool headerShown = false;
  const std::vector<std::string> matches = mode == "wild" ? ReadMatches(node) : std::vector<std::string>{};
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  for (int i = t.WordIndex; i <= t.WordLimit && i <= capacity; ++i) {
    std::string word = t.InputWords[static_cast<std::size_t>(i)];
    if (outside) {
      // Outside the file section the words are taken as typed, upper-cased, with no lookup and no
      // check for duplicates.
      list += UpperCase(word) + "\r";
      continue;
    }
    lastWasMessage = false;
    if (mode == "wild") {
      const long n = IsNumber(word) ? std::stol(word.substr(0, 6)) : 0;
      // Zero stands for a word that is no number and is refused like one out of range. Three
      // matches give a size of 4, so 4 is the first number too high.
      if (n < 1 || n >= static_cast<long>(matches.size())) {
        SendLine(node, "No such file number " + word);
        lastWasMessage = true;
        continue;
      }
      word = matches[static_cast<std::size_t>(n)];
    } else {
      word = UpperCase(word);
      if (mode != "File" && IsNumber(word)) {
        const std::string named = NumberedName(node, static_cast<int>(std::stol(word.substr(0, 6))));
        // A number without a listed entry stays as it is and is then looked up as a file name.
        if (!named.empty()) word = named;
      }
    }
    // Commas typed between names come off here. A word left empty skips the attempts below.
    word.erase(std::remove_if(word.begin(), word.end(), [](char ch) { return ch == ',' || ch == ' '; }),
               word.end());
    std::string bareName;
    // A name without a dot is tried with the default extension first. The bare name is kept for a
    // second try, made without asking the caller.
    if (!word.empty() && word.find('.') == std::string::npos && !c.DefaultArchiveExtension.empty()) {
      bareName = word;
      word += "." + c.DefaultArchiveExtension;
    }
    // The limit of five covers both the silent retry with the bare name and each name typed anew
    // at the question.
    for (int attempt = 0; attempt < 5 && !word.empty(); ++attempt) {
      if (mode != "File" && ListHasName(list, word)) {
        SendLine(node, word + " is already marked for download!");
        lastWasMessage = true;
        break;
      }
      const TransferNameKind kind = CheckTransferFileName(node, word);
      if (kind == TransferNameKind::Device) {
        caller.ViolationText = "Marking File " + word;
        RecordSecurityViolation(node);
        // Without a pending lock-out only this word is dropped and the next is taken; with one,
        // the whole marking ends and FileSectionCode tells the callers.
        if (caller.LockOutPending != 0) {
          core.FileSectionCode = FileResultViolation;
          return;
        }
        break;
      }
      std::string located = word;
      bool found = false;
      if (kind == TransferNameKind::Good) {
        caller.ViolationText = "Mark ";
        const int count = static_cast<int>(c.DownloadPaths.size());
        // The last download path is left out unless the caller has the security for it and
        // UploadAreaListed is set: of four paths, others search three.
        int paths = count > 0 ? count - 1 : 0;
        if (count > 0 && caller.CallerSecurity >= c.LastDownloadPathSecurity && c.UploadAreaListed != 0)
          paths = count;
        LocateDownloadFile(node, located, c.DownloadPaths, paths, false, personal ? "P" : "D");
        found = node.cycle.CheckResult != 0;
        if (!found && personal && !c.PersonalUploadPath.empty()) {
          // The first lookup was handed this variable, so it goes back to the plain name before
          // the personal upload path is tried.
          located = word;
          LocateDownloadFile(node, located, {c.PersonalUploadPath}, 1, false, "P");
          found = node.cycle.CheckResult != 0;
        }
      }
      if (found) {
        // Taken before headerShown is set, so it is true for the first file found only.
        // ShowMarkedFile starts its running total anew on it.
        const bool firstLine = !headerShown;
        if ((mode == "wild" || mode == "File") && !headerShown) {
          if (mode == "File") ShowMarkedListHeader(node);
          headerShown = true;
        }
        if (mode == "File") {
          ShowMarkedFile(node, located, word, firstLine);
        } else {
          list += word + "\r";
        }
        break;
      }
      if (!bareName.empty()) {
        word = bareName;
        bareName.clear();
        continue;
      }
      node.cycle.OutputLine = word + " not found! Enter Correct name ([ENTER] quits)";
      AskLine(node);
      lastWasMessage = true;
      if (node.gone()) {
        core.FileSectionCode = FileResultInputEnded;
        return;
      }
      word = UpperCase(TrimBlanks(t.TypedLine));
      if (word.empty()) break;
    }
  }
  (void)library;
  // Every word has been taken: none is left for the command prompt to act on.
  if (t.WordLimit > t.WordIndex) t.WordIndex = t.WordLimit;
  // After a message or a question about the last word, the summary is left out.
  if (!lastWasMessage || outside) ShowMarkedSummary(node, list, mode);
}

// The answer is both input and result. Marking is done here; V, D and U only get their prompt, and
// the words read are left for the calling code. An answer outside the choices comes back
// upper-cased, with no prompt.
void AskFileCommand(Node& node, const std::string& choices, std::string& answer, bool allowed,
                    const std::string& promptWord, std::string& list, bool personal) {
  TerminalState& t = node.cycle.terminal;
  answer = UpperCase(answer);
  if (answer == "W") {
    // Steps over the W itself so that MarkFiles starts at the first number.
    ++t.WordIndex;
    MarkFiles(node, allowed, list, "wild", personal);
    return;
  }
  // A number answers M)ark with that number.
  const bool number = IsNumber(answer);
  if (number) answer = "M";
  // The test for an empty answer is needed because find succeeds on an empty string, and the next
  // step reads the first character.
  if (choices.find(answer) == std::string::npos || answer.empty()) return;
  // The position picks the word in the array below, so the two must keep the same order: M is at
  // 2, giving "Mark".
  const std::size_t at = std::string("VDMU").find(answer[0]);
  if (at == std::string::npos) return;
  static const char* const words[] = {"View", "Dnld", "Mark", "Upld"};
  std::string prompt = std::string(words[at]) + " what " + promptWord + "(s)";
  if (answer == "D" && node.cycle.core.WildcardSearchFileExists && !personal) prompt += " (WildCard '*' OK)";
  if ((answer == "V" || answer == "D") && !list.empty()) prompt += ", M)arked";
  // A number is already in the input words, so nothing is asked and MarkFiles reads it from there.
  if (!number) {
    node.cycle.OutputLine = prompt;
    ReadCommandWords(node);
    if (node.gone() || t.InputWordCount < 1) {
      answer.clear();
      return;
    }
  }
  if (answer == "M" && allowed) MarkFiles(node, allowed, list, promptWord, personal);
}

namespace {

// The match list, numbered, with page pauses that offer M)ark. False when the caller
// stopped it or went.
bool ListMatches(Node& node, const std::vector<std::string>& matches) {
  TerminalState& t = node.cycle.terminal;
  SendLine(node, "Files matching your request");
  SendLine(node, std::string(45, '~'));
  const int margin = node.cycle.caller.RightMargin;
  // A margin of 80 gives three names a line, 40 gives two and 30 gives one.
  const std::size_t perLine = margin > 50 ? 3 : margin > 30 ? 2 : 1;
  std::string line;
  for (std::size_t n = 1; n < matches.size(); ++n) {
    std::string number = std::to_string(n) + ".";
    number.resize(std::max<std::size_t>(number.size(), 5), ' ');
    std::string name = matches[n];
    name.resize(std::max<std::size_t>(name.size(), 12), ' ');
    line += t.HighlightColor[10] + number + t.NormalColor + name + "     ";
    // A line goes out when it is full or the list ends: seven matches at three a line are sent
    // after 3, 6 and 7.
    if (n % perLine != 0 && n + 1 != matches.size()) continue;
    SendLine(node, line);
    line.clear();
    if (node.gone()) return false;
    if (t.PageLength > 0 && t.LinesOnPage >= t.PageLength && !t.NonStopOutput) {
      PauseForMore(node, t.CallerTurboKey ? ",M" : ",M)ark", false, false, false);
      if (node.gone() || t.OutputStopped) return false;
      // M)ark at the pause goes on to the marking at once.
      if (t.InputWordCount > 0 && UpperCase(t.InputWords[t.WordIndex]) == "M") return true;
    }
  }
  return true;
}

void ShowWildHelp(Node& node) {
  const NodeConfig& c = node.config;
  const std::string help = c.TextFilePath + "WILD." + c.TextFileExtension;
  if (FileExists(node, help)) ShowDisplayFile(node, help, DisplayStyle::Stoppable);
  node.cycle.ErrorCode = 0;
}

// The numbers the caller typed from WordIndex on, marked from the match file into `picked`.
void MarkMatchNumbers(Node& node, std::string& picked) {
  TerminalState& t = node.cycle.terminal;
  // Ranges must be spread out before the check below, which would refuse "5-9" as not a number.
  ExpandNumberRanges(node);
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  for (int i = t.WordIndex; i <= t.WordLimit && i <= capacity; ++i) {
    if (!IsNumber(t.InputWords[static_cast<std::size_t>(i)])) {
      SendLine(node, "*** Please use FILE NUMBERS when marking WildCard files");
      SendLine(node, "       File: { " + t.InputWords[static_cast<std::size_t>(i)] + " } Omitted");
      // Zero is never a valid match number, so MarkFiles passes over the word while the others
      // keep their places.
      t.InputWords[static_cast<std::size_t>(i)] = "0";
    }
  }
  MarkFiles(node, true, picked, "wild", false);
}

}  // namespace

// True when the picked list differs from what it was on entry, so removals by E)dit count as a
// change too.
bool MarkWildcardMatches(Node& node, std::string& picked) {
  TerminalState& t = node.cycle.terminal;
  const bool expert = node.cycle.caller.ExpertMode;
  const std::vector<std::string> matches = ReadMatches(node);
  const std::string before = picked;
  if (!expert) ShowWildHelp(node);
  if (node.gone()) return false;
  // A first listing that was not stopped leads straight to the marking question, before the
  // command prompt is shown.
  bool markNow = ListMatches(node, matches);
  bool firstMark = true;
  const std::string prompt = expert ? "WildCommand: (?,E,H,M,[Q],R)"
                                    : "WildCommand: (?,E)dit Files,H)elp,M)ark,[Q]uit,R)elist Files)";
  // Every round waits for the caller: bounded by the caller, and by the round count.
  for (int round = 0; round < 1000 && !node.gone(); ++round) {
    if (markNow) {
      markNow = false;
      if (firstMark) SendLine(node, "Enter File NUMBER(s) to Mark,");
      node.cycle.OutputLine = firstMark ? "Ex: 1 2 5-9 14 etc. ([ENTER] Quits)" : "Mark: ";
      firstMark = false;
      ReadCommandWords(node);
      if (node.gone()) break;
      if (t.InputWordCount > 0) MarkMatchNumbers(node, picked);
      // MarkFiles returns nothing; a lock-out or ended input shows only in FileSectionCode, so it
      // is tested after each marking.
      if (node.gone() || node.cycle.core.FileSectionCode > 1) break;
    }
    node.cycle.OutputLine = prompt;
    ReadCommandWords(node);
    if (node.gone()) break;
    const std::string answer = t.InputWordCount < 1 ? "Q" : UpperCase(TrimBlanks(t.InputWords[t.WordIndex]));
    // Numbers typed at the command prompt are marked without an M before them.
    if (IsNumber(answer)) {
      MarkMatchNumbers(node, picked);
      if (node.gone() || node.cycle.core.FileSectionCode > 1) break;
      continue;
    }
    const char key = answer.empty() ? 'Q' : answer[0];
    // Only single letters are commands; anything else brings the prompt again.
    if (answer.size() > 1 || std::string("QMREH?D").find(key) == std::string::npos) continue;
    if (key == 'Q' || key == 'D') break;
    if (key == 'M') {
      // Numbers typed after the M are taken at once.
      if (t.WordLimit > t.WordIndex) {
        ++t.WordIndex;
        MarkMatchNumbers(node, picked);
        if (node.gone() || node.cycle.core.FileSectionCode > 1) break;
      } else {
        markNow = true;
      }
    } else if (key == 'R') {
      // Unlike the first listing, a relisting goes on to marking only if M was typed at a page
      // pause. Without a pause the words still hold the R.
      markNow = ListMatches(node, matches) && t.InputWordCount > 0 &&
                UpperCase(t.InputWords[t.WordIndex]) == "M";
    } else if (key == 'E') {
      EditMarkedList(node, picked);
    } else {
      ShowWildHelp(node);
    }
  }
  return picked != before;
}

// Adds each size to RequestBytes, so the files of one list must be shown in sequence, with
// firstLine true on the first of them.
void ShowMarkedFile(Node& node, const std::string& fullName, const std::string& shown, bool firstLine) {
  LibraryState& library = node.cycle.library;
  const TransferState& x = library.transfer;
  if (firstLine) library.RequestBytes = 0;
  // Without a default protocol the estimate is that of 1024-byte blocks.
  const std::string protocol = UpperCase(TrimBlanks(node.cycle.caller.DefaultProtocol));
  const bool none = protocol.empty() || protocol == "N";
  const int block = none || x.EstimateBlockSize < 1 ? 1024 : x.EstimateBlockSize;
  const Double efficiency = none || x.TransferEfficiency <= Double(0) ? Double(0.95) : x.TransferEfficiency;
  std::string name = shown;
  name.resize(std::max<std::size_t>(name.size(), 14), ' ');
  FileTable& files = NodeFiles(node);
  // Minus one marks a size that could not be read, since zero is a real size. Such a file gets a
  // line without figures and adds nothing to the total.
  Double size = Double(-1);
  if (files.Open(kDetailFileNumber, fullName, FileMode::Input) == 0)
    size = static_cast<Double>(files.Lof(kDetailFileNumber));
  files.Close(kDetailFileNumber);
  node.cycle.ErrorCode = 0;
  if (size < Double(0)) {
    SendLine(node, name + "File size & Dnld est. unavailable at this time");
    return;
  }
  library.RequestBytes += size;
  auto clock = [](Double seconds) {
    // Negative times count as zero. 125 seconds become "    2:05", with the minutes set right in
    // five characters.
    const long whole = static_cast<long>(std::max<int64_t>(0, LRound(seconds)));
    std::string minutes = std::to_string(whole / 60);
    if (minutes.size() < 5) minutes.insert(0, 5 - minutes.size(), ' ');
    const long rest = whole % 60;
    return minutes + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
  };
  std::string bytes = NumberText(size);
  bytes.resize(std::max<std::size_t>(bytes.size(), 12), ' ');
  // Whole blocks: a part of one counts as one.
  auto blocks = [block](Double amount) { return -Floor(-amount / Double(block)); };
  const Double fileSeconds = TransferSeconds(node, blocks(size), block, efficiency);
  // The total is rounded up from the summed bytes, not from the blocks of each file: two files of
  // 1500 bytes make 3 blocks of 1024, though each alone takes 2.
  const Double totalSeconds = TransferSeconds(node, blocks(library.RequestBytes), block, efficiency);
  SendLine(node, name + bytes + clock(fileSeconds) + std::string(9, ' ') + clock(totalSeconds));
}

// Sets flags in another user's record by way of the current caller's buffer and record number,
// which are put back afterwards. The record number passed in is zeroed whatever the outcome, so a
// repeated call does nothing.
void NotifyPersonalUpload(Node& node, int32_t& record, uint16_t flags, const std::string& what) {
  if (record < 1) return;
  CallerState& caller = node.cycle.caller;
  const UserRecord saved = caller.UserRecordBuffer;
  const int16_t own = caller.CallerRecordNumber;
  const int16_t mode = node.cycle.ModeWord;
  // The lock covers the block of the record in CallerRecordNumber: the addressee's here.
  caller.CallerRecordNumber = static_cast<int16_t>(std::min<int32_t>(record, 32767));
  // A lock already held is neither taken again nor released here, since its holder still counts on
  // it.
  const bool held = node.cycle.core.UserBlockLocked;
  std::string addressee;
  if (held || NodeLock(node, LockAction::LockUserBlock) != LockOutcome::NotHad) {
    if (ReadUserRecord(node, caller.CallerRecordNumber) == 0) {
      UserOptions options = caller.UserRecordBuffer.Options();
      // The read, the change and the write all happen under the lock. The flags are added to those
      // already set: 1 with 4 gives 5.
      options.UserFlagsWord = static_cast<uint16_t>(options.UserFlagsWord | flags);
      caller.UserRecordBuffer.SetOptions(options);
      if (WriteUserRecord(node, caller.CallerRecordNumber) == 0)
        addressee = TrimBlanks(caller.UserRecordBuffer.UserRecName());
    }
    if (!held) NodeLock(node, LockAction::ReleaseUserBlock);
  }
  // The own record number returns only after the release, because the lock goes by
  // CallerRecordNumber and would otherwise release the wrong block.
  caller.CallerRecordNumber = own;
  caller.UserRecordBuffer = saved;
  node.cycle.ErrorCode = 0;
  // Once the caller is gone, the mode set meanwhile must stand.
  if (!node.gone()) node.cycle.ModeWord = mode;
  if (!addressee.empty()) SendLine(node, addressee + " will be notified of new " + what);
  record = 0;
}

// Cut after one decimal, not rounded: 2.97 shows as 2.9. Zero uploads are answered first, which
// avoids the division.
std::string RatioText(Double downloads, Double uploads) {
  if (uploads == 0) return " 0:0";
  std::string text = NumberText(static_cast<Single>(downloads / uploads));
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos && text.size() > dot + 2) text.resize(dot + 2);
  return text + ":1";
}

// The answer is left in CheckResult, true unless the request is refused. RequestFiles and
// RequestBytes must be set beforehand, as they count as already downloaded. Without request the
// figures are only shown and nothing is refused.
void CheckDownloadLimits(Node& node, bool request) {
  CallerState& caller = node.cycle.caller;
  LibraryState& library = node.cycle.library;
  const PasswordLimits& limits = caller.Limits;
  node.cycle.CheckResult = TrueValue;
  if (limits.RatioLimit <= 0 || node.config.RatiosActive == 0 || library.FreeDownload) return;
  const int mode = limits.RatioMode;
  // Modes 1 and 3 count bytes, the others files; modes 2 and 3 are daily limits, the others a
  // ratio of downloads to uploads.
  const bool bytes = mode == 1 || mode == 3;
  const std::string unit = bytes ? " Bytes" : " Files";
  Double uploads = bytes ? caller.CallerUploadBytes : caller.CallerUploads;
  const Double downloads = bytes ? caller.CallerDownloadBytes + library.RequestBytes
                                 : caller.CallerDownloads + library.RequestFiles;
  // The credit is a floor, not an addition: with a credit of 5, 2 uploads count as 5 and 8 stay 8.
  if (uploads < limits.UploadCredit) uploads = limits.UploadCredit;
  const Double limit = limits.RatioLimit;
  bool refused = false;
  if (mode == 2 || mode == 3) {
    const Double today = bytes ? caller.TodayDownloadBytes : caller.TodayDownloads;
    const Double asked = bytes ? library.RequestBytes : library.RequestFiles;
    // Using the limit up exactly is allowed: with a limit of 10 and 7 taken today, a request for 3
    // leaves 0 and passes, while 4 gives -1 and is refused.
    const Double balance = limit - today - asked;
    if (!request) {
      SendLine(node, "Previous Downloads for Today     : " + NumberText(caller.TodayDownloads));
      SendLine(node, "Previous Download Bytes for Today: " + NumberText(caller.TodayDownloadBytes));
      return;
    }
    auto pad = [](std::string s) {
      s.resize(std::max<std::size_t>(s.size(), 13), ' ');
      return s;
    };
    SendLine(node, "             Today's      Current");
    SendLine(node, "              D/L's       Request      New Totals");
    SendLine(node, std::string(50, '~'));
    SendLine(node, "D/L Files  :" + pad(NumberText(caller.TodayDownloads)) +
                       pad(IntegerText(library.RequestFiles)) +
                       pad(NumberText(caller.TodayDownloads + library.RequestFiles)));
    SendLine(node, "D/L Bytes  :" + pad(NumberText(caller.TodayDownloadBytes)) +
                       pad(NumberText(static_cast<Single>(library.RequestBytes))) +
                       pad(NumberText(static_cast<Single>(caller.TodayDownloadBytes + library.RequestBytes))));
    if (balance < 0) {
      SendLine(node, "Sorry, Today's Daily Download limit of" + NumberText(static_cast<Single>(limit)) + " " + unit);
      SendLine(node, "     will be EXCEEDED with your current request     ");
      library.RequestBytes = 0;
      refused = true;
    } else {
      SendLine(node, "D/L Balance:" + std::string(26, ' ') + NumberText(static_cast<Single>(balance)) + unit);
    }
  } else {
    SendLine(node, unit + " Downloaded:" + NumberText(static_cast<Single>(downloads)) + " Uploaded:" +
                       NumberText(static_cast<Single>(uploads)) + " Ratio:" + RatioText(downloads, uploads));
    if (!request) return;
    // Zero uploads are tested first, so the division is not reached and the request is refused. A
    // ratio equal to the limit passes.
    if (uploads == 0 || downloads / uploads > limit) {
      SendLine(node, "Sorry, DL/UL ratio of" + NumberText(static_cast<Single>(limit)) + ":1 " + unit + " exceeded");
      // With 50 downloads, 10 uploads and a limit of 3 this is Floor(20 / 3 + 1) = 7; 17 uploads
      // then give a ratio of 2.94.
      const Double needed = Floor((downloads - uploads * limit) / limit + 1);
      SendLine(node, "Minimum upload of" + NumberText(static_cast<Single>(needed)) + " " + unit + " required to download");
      refused = true;
    } else {
      // With 10 uploads, a limit of 3 and 25 downloads, 5 remain.
      SendLine(node, "Balance remaining before upload required:" +
                         NumberText(static_cast<Single>(Floor(uploads * limit - downloads))) + " " + unit);
    }
  }
  // A refusal drops the whole marked list, not just the files over the limit; PendingMarkedFiles
  // is left alone. The two seconds give the caller time to read the text.
  if (refused) {
    ShowDisplayFile(node, node.config.HelpFilePrefix + "RATIO" + node.config.HelpFileExtension,
                                        DisplayStyle::Stoppable);
    node.platform.clock->SleepMillis(2000);
    node.cycle.CheckResult = FalseValue;
    library.MarkedFiles.clear();
  }
}

}  // namespace morv
