/*
 * Lets a caller read, scan or list the subjects of messages. The words typed after the command are
 * turned into filters, a search and a start number; these set a run over the message index, and
 * each message of the run passes the access and search checks before it is shown. What the caller
 * answers decides how the run goes on, which the steps hand back as an Outcome. The selection and
 * the position in the run are kept in the node, so a run can be resumed by a later call. A result
 * of 0 means the caller has finished; another value tells the calling code what to do next.
 */
#include "messages/message_reader.h"

#include <algorithm>
#include <optional>

#include "callers/logon_checks.h"
#include "callers/number_field.h"
#include "callers/user_maintenance.h"
#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "files/marking.h"
#include "messages/conferences.h"
#include "messages/message_commands.h"
#include "messages/message_dialogue.h"
#include "messages/message_entry.h"
#include "messages/line_editor.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/caller_text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int MaxSelectionAnswer = 99;
// A text search can pass many messages without showing any, so after this many misses in a row the
// caller is asked whether to go on.
constexpr int SearchReportEvery = 100;
// Upper bound for a header's record count, so a damaged count cannot send the loops over a
// message's records far beyond it.
constexpr int32_t MaxTextRecords = 9999;

// Gives text an exact width for columns and for comparing fixed fields: "ANN" at width 5 gets two
// blanks, at width 2 it becomes "AN".
std::string PadCut(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string TrimRightBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Values outside 0 to 99 are clamped so that damaged stamp bytes still take two columns: 7 gives
// "07" and 200 gives "99".
std::string TwoDigits(int value) {
  value = std::clamp(value, 0, 99);
  return std::string(1, static_cast<char>('0' + value / 10)) +
         static_cast<char>('0' + value % 10);
}

// A number word of the selection: digits with an optional "+" or "-" after them.
struct NumberWord {
  long long value = 0;
  int direction = 0;
};
// Reads "12+" as value 12 with direction 1, "12-" with direction -1 and "12" with direction 0. A
// sign alone or in front is not a number. Twelve digits at most keep stoll within its range, so it
// cannot throw; the callers check the range they need themselves.
std::optional<NumberWord> ParseNumberWord(const std::string& word) {
  std::string digits = word;
  NumberWord parsed;
  if (!digits.empty() && (digits.back() == '+' || digits.back() == '-')) {
    parsed.direction = digits.back() == '+' ? 1 : -1;
    digits.pop_back();
  }
  if (digits.empty() || digits.size() > 12 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  parsed.value = std::stoll(digits);
  return parsed;
}

// Both kinds of quote are dropped wherever they stand, so a search word can be typed with or
// without them.
std::string WithoutQuotes(const std::string& word) {
  std::string out;
  for (char ch : word) {
    if (ch != '"' && ch != '\'') out += ch;
  }
  return out;
}

// The text with every place that `search` is found wrapped in the emphasis colour.
std::string Highlight(const std::string& text, const std::string& search, const TerminalState& t) {
  // An empty search would be found at each position without moving on, and the loop below would
  // never end.
  if (search.empty()) return text;
  // Matches are looked up in the upper-case copy but cut from the original, so the caller sees the
  // text in its own case. The search must already be in upper case, and both strings must have the
  // same length for the positions to agree.
  const std::string upper = UpperCase(text);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = upper.find(search, from);
    if (at == std::string::npos) break;
    out += text.substr(from, at - from) + t.EmphasisColor + text.substr(at, search.size()) +
           t.NormalColor;
    from = at + search.size();
  }
  return out + text.substr(from);
}

// The reader's help file: a bare name lies with the other help files.
std::string ReaderHelpFile(const NodeConfig& config) {
  const std::string& name = config.ReaderHelpName;
  // A colon or a slash shows that the name already says where the file lies, so no prefix is put
  // in front.
  if (name.find_first_of(":\\/") != std::string::npos) return name;
  return config.HelpFilePrefix + name;
}

// Next moves the cursor on, Again shows the same message once more and StopRun ends the run.
// Restart drops the run and takes a new selection from r_.words, with search and filters kept.
// Exit leaves the reader with a code.
enum class Step { Next, Again, StopRun, Restart, Exit };
// The default means Next with no code, so a plain "return {}" in the methods below says "go on to
// the next message".
struct Outcome {
  Step step = Step::Next;
  int16_t code = 0;
};
Outcome Exit(int16_t code) { return {Step::Exit, code}; }

// Works on the node's state through references and lives for one RunReader call. What must last
// longer, such as the cursor, the filters and the words still waiting, is in r_; the counters and
// rights kept here start anew with each call.
class Reader {
 public:
  explicit Reader(Node& node)
      : node_(node),
        m_(node.cycle.messages),
        r_(m_.reader),
        t_(node.cycle.terminal),
        c_(node.cycle.caller),
        config_(node.config),
        caller_(MessageCallerOf(node)) {
    // Both rights are worked out once. The sysop flag gives the kill right at any security level,
    // while the header right depends on the level alone.
    killRight_ = c_.CallerSecurity >= config_.KillAnySecurity || c_.SysopFlag != 0;
    headerRight_ = c_.CallerSecurity >= config_.HeaderSecurityLevel;
  }

  int16_t Run(int16_t entry);

 private:
  // Selection.
  int16_t Start(int16_t entry);
  void Preprocess();
  enum class Parse { Run, Prompt, Exit };
  // Run means that a start number was found, Prompt that the words ran out without one. The code
  // is set only together with Exit.
  Parse TakeWords(int16_t& code);
  // 0 to go on, -1 when the caller quit, else an exit code.
  int16_t AskSelection();
  int16_t RunSelection(bool resume);
  bool FindStart();
  void ClearSelection();

  // One message.
  Outcome ShowMessage(bool askedByNumber);
  Outcome AfterMessage(int32_t number, const Record& header, const MessageParties& parties,
                       int32_t headerRecord);
  Outcome PageChoices(bool endOfRun);
  int16_t ReplyOrForward(const Record& header, bool forward, bool party);
  int16_t EditHeader(const Record& shown, int32_t headerRecord);
  void ShowReadHeader(const Record& header, int headers, const std::string& search,
                      const std::string& subject);
  void ShowScanLine(const Record& header, bool passwordOnly);
  void ShowSubjectEntry(const Record& header);
  int16_t ShowText(int32_t first, int headers, int32_t recordCount, const std::string& search);
  std::optional<bool> SearchText(int32_t first, int headers, int32_t recordCount);
  int16_t StampReceived(int32_t record, bool clear);
  void MarkMessage(int32_t number);
  bool AskMessagePassword(const std::string& field);

  std::string Filtered(const std::string& text) { return FilterCallerText(text); }
  bool HasFilter() const { return r_.filterTo || r_.filterFrom || r_.filterMine; }
  // The command is an index into the security table, so a command's level can be changed in the
  // configuration without touching this code.
  bool MayUse(int16_t command) const {
    return c_.CallerSecurity >= config_.CommandSecurity[command];
  }
  bool SysopAtConsole() const { return c_.SysopFlag != 0 && node_.cycle.core.LocalSession; }

  Node& node_;
  MessageState& m_;
  ReaderState& r_;
  TerminalState& t_;
  CallerState& c_;
  const NodeConfig& config_;
  MessageCaller caller_;
  bool killRight_ = false;
  bool headerRight_ = false;
  // Counts messages passed since the last match and returns to 0 when a message matches, a new run
  // starts or the caller has been asked.
  int searchedWithoutHit_ = 0;
  // Entries on the unfinished line of the subject list, 0 to 2. When it is not 0, a line end is
  // still owed before other output.
  int subjectsOnLine_ = 0;
  bool shownProtected_ = false;  // the message shown was "<PROTECTED>" to this caller
};

// Resuming needs both the resume entry and a run that was still active. Otherwise the waiting
// words are parsed, and with none left the caller is asked. The last step ends a half-filled line
// of subjects.
int16_t Reader::Run(int16_t entry) {
  if (const int16_t code = Start(entry)) return code;
  const int16_t code = RunSelection(entry == message_entry::ResumeReading && r_.active);
  if (subjectsOnLine_ > 0) SendLineEnds(node_, 1);
  return code;
}

int16_t Reader::Start(int16_t entry) {
  // The words typed after the command letter are the selection; they are taken out of the
  // stacked answers so that no question inside the reader takes them.
  std::vector<std::string> words;
  // A resumed run takes no words from the command line, so words that were left in r_ stay in
  // force.
  if (entry != message_entry::ResumeReading) {
    const int last = std::min<int>(t_.WordLimit, static_cast<int>(t_.InputWords.size()) - 1);
    // WordIndex stands on the command letter, so the selection begins one slot later. Slot 0 is
    // not used for words.
    for (int i = t_.WordIndex + 1; i <= last; ++i) {
      if (i >= 1 && !t_.InputWords[i].empty()) words.push_back(t_.InputWords[i]);
    }
    t_.WordIndex = t_.WordLimit;
  }
  switch (entry) {
    case message_entry::ReadMessages:
      ClearSelection();
      r_.mode = ReaderMode::Read;
      // Set when a run left for a linked conference. The flag is cleared at once so that it serves
      // one join. The selection becomes "from the next unread message up", so 41 read gives "42+",
      // or "from the highest number down" if the last run went down.
      if (node_.cycle.conference.ResumeReadAfterJoin != 0) {
        node_.cycle.conference.ResumeReadAfterJoin = 0;
        words = {r_.lastDirection < 0
                     ? TrimBlanks(IntegerText(m_.HighestMessageNumber)) + "-"
                     : TrimBlanks(IntegerText(c_.LastMessageRead + 1)) + "+"};
      } else {
        // A read command typed by the caller starts without the global flag; in the branch above
        // it stays set, so a global read goes on from conference to conference.
        m_.ReadGlobally = 0;
        const bool counted = !node_.cycle.core.LocalSession || node_.cycle.core.LocalOnlyNode;
        // The log gets one line for each message file, however often it is read. Local sessions
        // are left out unless the node is a local-only one.
        if (counted && std::find(r_.logged.begin(), r_.logged.end(), m_.MessageFileName) ==
                           r_.logged.end()) {
          r_.logged.push_back(m_.MessageFileName);
          WriteCallersLog(node_, "Read Messages in " + m_.MessageFileName, LogKind::TimedIfAllEvents);
        }
      }
      ShowMessageBaseLine(node_);
      break;
    case message_entry::ScanMessages:
      ClearSelection();
      r_.mode = ReaderMode::Scan;
      if (words.empty()) ShowMessageBaseLine(node_);
      break;
    case message_entry::ScanSubjects:
      ClearSelection();
      r_.mode = ReaderMode::Subject;
      break;
    default:
      break;
  }
  if (const int16_t gone = GoneExit(node_)) return gone;
  // Stored after the switch because ClearSelection would wipe them. The index is loaded last and
  // for each entry, a resumed one too, since rows may have changed in between.
  if (entry != message_entry::ResumeReading) r_.words = words;
  return LoadMessageIndex(node_);
}

// Resets the whole selection by assigning a new state, so a field added to ReaderState is cleared
// without a change here. Two fields are carried over: the list of logged files, and the last
// direction, which Start needs right afterwards when a linked conference was joined.
void Reader::ClearSelection() {
  const std::vector<std::string> logged = r_.logged;
  const int lastDirection = r_.lastDirection;
  r_ = ReaderState{};
  r_.logged = logged;
  r_.lastDirection = lastDirection;
}

// Turns shorthand into number words before parsing. With 120 as the last message read, "S" and "*"
// become "121+"; "L" becomes the highest number with "-". "G" only sets the global flag and
// disappears. Number words pass through unchanged, so running this again over the remaining words
// does no harm.
void Reader::Preprocess() {
  std::vector<std::string> out;
  for (const std::string& word : r_.words) {
    const std::string upper = UpperCase(word);
    if (upper == "S" || upper == "*") {
      out.push_back(TrimBlanks(IntegerText(c_.LastMessageRead + 1)) + "+");
    } else if (upper == "L") {
      out.push_back(TrimBlanks(IntegerText(m_.HighestMessageNumber)) + "-");
    } else if (upper == "G") {
      m_.ReadGlobally = TrueValue;
    } else {
      out.push_back(word);
    }
  }
  r_.words = out;
}

// Takes words off the front until one names a start number and leaves the rest for the next run.
// For "F 100+ 200" in read mode the first call sets the filter and starts at 100; when that run is
// over the filter is cleared and the next call reads message 200 alone. If the words run out
// first, the filters stay set while the caller is asked for numbers.
Reader::Parse Reader::TakeWords(int16_t& code) {
  Preprocess();
  while (!r_.words.empty()) {
    const std::string word = r_.words.front();
    r_.words.erase(r_.words.begin());
    const std::string upper = UpperCase(word);
    if (upper == "C") continue;
    if (const std::optional<NumberWord> number = ParseNumberWord(upper)) {
      // The last message read is kept in 16 bits, so a larger number is turned away here instead
      // of being cut later.
      if (number->value > 32767) {
        node_.cycle.LineMarker = 4371;
        code = message_exit::FileError;
        return Parse::Exit;
      }
      r_.current = static_cast<int32_t>(number->value);
      r_.direction = number->direction;
      // A sign typed as a word of its own still belongs to the number: "100 +" acts like "100+".
      if (r_.direction == 0 && !r_.words.empty() &&
          (r_.words.front() == "+" || r_.words.front() == "-")) {
        r_.direction = r_.words.front() == "+" ? 1 : -1;
        r_.words.erase(r_.words.begin());
      }
      return Parse::Run;
    }
    if (upper == "M") {
      // In read mode with marked messages "M" means those messages; in the other modes, or with
      // nothing marked, it means mail to or from the caller.
      if (r_.mode == ReaderMode::Read && !m_.MarkedMessages.empty()) {
        std::vector<std::string> marked;
        std::size_t start = 0;
        const std::string& list = m_.MarkedMessages;
        while (start < list.size()) {
          // The list holds each number with a carriage return after it, so "12\r15\r" gives the
          // words 12 and 15. An empty piece is passed over.
          std::size_t end = list.find('\r', start);
          if (end == std::string::npos) end = list.size();
          if (end > start) marked.push_back(list.substr(start, end - start));
          start = end + 1;
        }
        // Cleared as soon as it is used, so marked messages are read once. The numbers go in front
        // of the waiting words and, having no sign, each becomes a run of one message.
        m_.MarkedMessages.clear();
        r_.words.insert(r_.words.begin(), marked.begin(), marked.end());
      } else {
        r_.filterMine = true;
      }
    } else if (upper == "F") {
      r_.filterFrom = true;
    } else if (upper == "T") {
      r_.filterTo = true;
    } else if (r_.headerSearch.empty()) {
      // The first word that means nothing else is the search; later ones are ignored. In read mode
      // it is also looked for in the message text, while scans and subject lists look at headers
      // alone.
      r_.headerSearch = UpperCase(WithoutQuotes(word));
      if (r_.mode == ReaderMode::Read) r_.textSearch = r_.headerSearch;
    }
  }
  return Parse::Prompt;
}

int16_t Reader::AskSelection() {
  // Takes the two ends of the index as the lowest and highest number, which holds because the rows
  // are in ascending order.
  const int32_t lowest = m_.MessageIndex.empty() ? 0 : m_.MessageIndex.front().number;
  const int32_t highest = m_.MessageIndex.empty() ? 0 : m_.MessageIndex.back().number;
  const bool markedRead = r_.mode == ReaderMode::Read && !m_.MarkedMessages.empty();
  for (;;) {
    std::string prompt = "Msg #" + IntegerText(lowest) + "-" + TrimBlanks(IntegerText(highest)) +
                         " (H)lp,S)ince,L)ast";
    if (!m_.LinkedConferences.empty() && m_.ReadGlobally == 0) prompt += ",G)lobal";
    // A filter or search that is already set is reported on a line of its own and its choice
    // leaves the prompt, so the caller sees what his numbers will apply to.
    if (HasFilter()) {
      SendLine(node_, std::string("Include only msgs ") +
                          (r_.filterTo || r_.filterMine ? "TO" : "") + (r_.filterMine ? "/" : "") +
                          (r_.filterFrom || r_.filterMine ? "FROM" : "") +
                          " you.  Read what msgs (? for help)");
    } else {
      prompt += std::string(",T)o,F)rom,M)") + (markedRead ? "arked" : "ine");
    }
    if (!r_.headerSearch.empty()) {
      SendLine(node_, "Include only msgs with text " + r_.headerSearch +
                          ".  Read what msgs (? for help)");
    } else {
      prompt += ", text";
    }
    prompt += ", [Q]uit)";
    if (m_.ReadGlobally != 0) SendLine(node_, "Reading globally");
    if (const int16_t gone = GoneExit(node_)) return gone;
    t_.PromptTurboKey = 0;
    node_.cycle.OutputLine = prompt;
    GetNextAnswer(node_);
    if (const int16_t gone = GoneExit(node_)) return gone;
    std::string line = t_.TypedLine;
    if (static_cast<int>(line.size()) > MaxSelectionAnswer) line.resize(MaxSelectionAnswer);
    std::vector<std::string> words;
    const int last = std::min<int>(t_.WordLimit, static_cast<int>(t_.InputWords.size()) - 1);
    // Here the word at WordIndex is itself the answer, so the scan begins on it and not one slot
    // later as in Start.
    for (int i = std::max<int>(1, t_.WordIndex); i <= last; ++i) {
      if (!t_.InputWords[i].empty()) words.push_back(t_.InputWords[i]);
    }
    if (t_.InputWordCount <= 0 || TrimBlanks(line).empty()) words.clear();
    t_.WordIndex = t_.WordLimit;
    // An empty answer quits, just like "Q". RunSelection turns the -1 into a normal end with code
    // 0.
    if (words.empty()) return -1;
    const std::string first = UpperCase(words.front());
    if (first == "Q") return -1;
    if (first == "H" || first == "?") {
      ShowFile(node_, HelpFileName(config_, "MR"), DisplayStyle::Stoppable);
      if (const int16_t gone = GoneExit(node_)) return gone;
      continue;
    }
    r_.words = words;
    return 0;
  }
}

// Sets the cursor and the end of the run. With messages 3, 5 and 9, "6-" starts at 5 and runs down
// to 3, "6+" starts and ends at 9, and "6" in read mode finds nothing. A downward search goes from
// the end of the index so that the first hit is the nearest number below.
bool Reader::FindStart() {
  // The smaller of the two counts is used, so neither a stale count nor surplus rows can lead
  // outside the index.
  const int32_t count = std::min<int32_t>(m_.MessageCount, static_cast<int32_t>(m_.MessageIndex.size()));
  const bool exact = r_.mode == ReaderMode::Read && r_.direction == 0;
  if (r_.direction < 0) {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (m_.MessageIndex[i].number <= r_.current) {
        r_.cursor = i;
        r_.runEnd = 0;
        return true;
      }
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t number = m_.MessageIndex[i].number;
      if (exact ? number == r_.current : number >= r_.current) {
        r_.cursor = i;
        r_.runEnd = exact ? i : count - 1;
        return true;
      }
    }
  }
  if (r_.textSearch.empty()) {
    // Looking upward and finding nothing means the caller has seen everything. The last message
    // read is set to the highest number and the mail flag is cleared. During a text search neither
    // the notice nor this update takes place.
    if (r_.direction > 0) {
      SendLine(node_, "No new messages");
      c_.LastMessageRead = static_cast<int16_t>(std::min<int32_t>(m_.HighestMessageNumber, 32767));
      c_.MailWaiting = false;
    } else {
      SendLine(node_, "No such msg #" + IntegerText(r_.current));
    }
  }
  return false;
}

// Loops over selections until the caller quits or an exit code comes up. Each pass parses words,
// finds the start, shows messages up to the end of the run and then tidies up. A resumed call
// skips the parsing once and continues at the stored cursor.
int16_t Reader::RunSelection(bool resume) {
  for (;;) {
    if (!resume) {
      int16_t code = 0;
      const Parse parsed = TakeWords(code);
      if (parsed == Parse::Exit) return code;
      if (parsed == Parse::Prompt) {
        // Cleared before the question, so if the reader is left at the prompt, a later resume does
        // not take up a run that is already over.
        r_.active = false;
        const int16_t asked = AskSelection();
        if (asked < 0) return 0;
        if (asked > 0) return asked;
        continue;
      }
      // Only read mode can ask for a single message. In a scan or subject list a bare number means
      // "from here up".
      if (r_.mode != ReaderMode::Read && r_.direction == 0) r_.direction = 1;
      if (!FindStart()) {
        if (const int16_t gone = GoneExit(node_)) return gone;
        continue;
      }
      r_.active = true;
      searchedWithoutHit_ = 0;
    }
    const bool askedByNumber = r_.direction == 0;
    bool restart = false;
    bool stopped = false;
    // Taken from the two positions and not from the direction, so it also fits a resumed run. For
    // a single message both are equal and the step is never used.
    const int step = r_.runEnd >= r_.cursor ? 1 : -1;
    while (!restart && !stopped) {
      if (CallerGone(node_)) return message_exit::CallerGone;
      // The first message after a resume is treated as if it had been asked for by number, so a
      // protected one the caller was looking at is not skipped.
      const Outcome outcome = ShowMessage(askedByNumber || resume);
      resume = false;
      switch (outcome.step) {
        case Step::Exit:
          return outcome.code;
        case Step::Again:
          // Goes back to the while loop with the cursor unchanged, which shows the message again.
          continue;
        case Step::StopRun:
          stopped = true;
          break;
        case Step::Restart:
          restart = true;
          break;
        case Step::Next:
          // The end is checked before the cursor moves, so the cursor never steps past the last
          // message of the run.
          if (r_.cursor == r_.runEnd) {
            stopped = true;
          } else {
            r_.cursor += step;
          }
          break;
      }
    }
    // Skips the clean-up below on purpose: the search a thread has just set, and filters in force,
    // must still hold for the new start number.
    if (restart) continue;
    if (r_.mode != ReaderMode::Read && !node_.gone()) {
      if (subjectsOnLine_ > 0) {
        SendLineEnds(node_, 1);
        subjectsOnLine_ = 0;
      }
      SendLine(node_, "-- End of Msgs --");
      // At the end of a list the caller may still mark messages or type numbers to read. Anything
      // but an exit leads on to the clean-up.
      const Outcome end = PageChoices(true);
      if (end.step == Step::Exit) return end.code;
    }
    if (const int16_t gone = GoneExit(node_)) return gone;
    r_.active = false;
    // In read mode a search or filter applies to one run, so the next selection starts clean. The
    // list modes keep theirs for the next prompt.
    if (r_.mode == ReaderMode::Read) {
      r_.headerSearch.clear();
      r_.textSearch.clear();
      r_.filterTo = r_.filterFrom = r_.filterMine = false;
    }
    if (r_.direction != 0) r_.lastDirection = r_.direction;
    // A global read moves on when no words wait and the run was not for a single message. The name
    // of the next conference and the flags are left in the node, and the exit code asks for the
    // join; Start picks the read up again from there. An empty name means no conference is left,
    // and the caller is asked as usual.
    if (r_.words.empty() && r_.direction != 0 && m_.ReadGlobally != 0) {
      const std::string next = JoinLinkedConferences(node_, true);
      if (const int16_t gone = GoneExit(node_)) return gone;
      if (!next.empty()) {
        node_.cycle.conference.NextLinkedConference = next;
        node_.cycle.conference.ResumeReadAfterJoin = TrueValue;
        node_.cycle.conference.JoinLinkedPending = TrueValue;
        return message_exit::JoinLinked;
      }
    }
  }
}

// Decides whether the message at the cursor may and should be shown, then shows it in the current
// mode. Most checks answer a refusal by passing on to the next message without a word. Their order
// matters: killed messages and those above the caller's level are out before any text is searched.
Outcome Reader::ShowMessage(bool askedByNumber) {
  // The index is loaded again on a resume and may be shorter than the stored cursor expects.
  if (r_.cursor < 0 || r_.cursor >= static_cast<int32_t>(m_.MessageIndex.size())) {
    return {Step::StopRun, 0};
  }
  const MessageIndexRow row = m_.MessageIndex[r_.cursor];
  if (!ReadMessageRecord(node_, row.record)) return {Step::StopRun, 0};
  if (t_.OutputInterrupted) return {Step::StopRun, 0};
  const ChosenHeader chosen = ChooseCallerHeader(node_, row.record, caller_);
  // A copy, because each later read of a record overwrites the buffer in which ChooseCallerHeader
  // left the chosen header.
  const Record header = m_.MessageRecordBuffer;
  const MessageParties parties = chosen.parties;
  const bool party = parties.fromCaller || parties.toCaller;
  const int32_t number = HeaderNumber(header);
  // A count below 1 would make no sense for a message that has a header, and a huge one would make
  // the loops over its text run on and on.
  const int32_t recordCount = std::clamp<int32_t>(HeaderRecordCount(header), 1, MaxTextRecords);
  const bool readMode = r_.mode == ReaderMode::Read;

  // Only plain reading moves the mark, since a filtered or searched run leaves messages out. It
  // moves before the access checks, so messages the caller may not see do not turn up as new
  // again.
  if (readMode && r_.headerSearch.empty() && !HasFilter() && number > c_.LastMessageRead) {
    c_.LastMessageRead = static_cast<int16_t>(std::min<int32_t>(number, 32767));
    c_.MailWaiting = false;
  }

  // Who may see it.
  const std::string password = HeaderPasswordField(header);
  bool protectedMessage = false;
  bool passwordMessage = false;
  // Callers with the kill right pass both checks. For the rest, ^READ^ closes the message to all
  // but its sender and receivers, and a leading "!" asks for a password unless it equals the
  // caller's own. The field has 14 columns after the "!", so one blank is added to compare it with
  // 15 padded ones.
  if (!killRight_) {
    if (password.find("^READ^") != std::string::npos && !party) protectedMessage = true;
    if (!password.empty() && password[0] == '!') {
      const std::string own = PadCut(c_.CallerPassword, 15);
      passwordMessage = header.Text(102, 14) + " " != own;
    }
  }
  // In a run a protected message is passed over. Asked for by number it is announced as protected,
  // so the caller learns that it exists.
  if (protectedMessage && !askedByNumber) return {};
  if (r_.filterTo && !parties.toCaller) return {};
  if (r_.filterFrom && !parties.fromCaller) return {};
  if (r_.filterMine && !party) return {};
  // A message above the caller's level is passed over even when asked for by number; the sysop is
  // exempt.
  if (HeaderSecurity(header, config_.MinLogonSecurity) > c_.CallerSecurity && c_.SysopFlag == 0) {
    return {};
  }
  if (header.Byte(116) == kKilledMark) return {};
  const bool hidden = protectedMessage || passwordMessage;

  std::string shownSearch;
  if (!r_.headerSearch.empty()) {
    // The subject list searches columns 76 to 100, the subject's 25. The other modes start at
    // column 6 and so cover 95 columns: both names, date, time and subject.
    const int low = r_.mode == ReaderMode::Subject ? 76 : 6;
    const std::string searched = UpperCase(header.Text(low, 100 - low + 1));
    if (searched.find(r_.headerSearch) != std::string::npos) {
      shownSearch = r_.headerSearch;
    } else if (readMode && !r_.textSearch.empty() && !hidden) {
      const std::optional<bool> hit = SearchText(row.record, chosen.headers, recordCount);
      // No value means that a record could not be read, which ends the reader; a plain miss goes
      // on to the next message.
      if (!hit) return Exit(GoneExit(node_) ? GoneExit(node_) : message_exit::FileError);
      if (!*hit) {
        if (++searchedWithoutHit_ >= SearchReportEvery) {
          searchedWithoutHit_ = 0;
          const bool more = AskYesNo(node_, "Searched for " + r_.textSearch + " thru msg" +
                                                IntegerText(number) + "  Continue ([Y],N)",
                                     true, true);
          if (const int16_t gone = GoneExit(node_)) return Exit(gone);
          if (!more) return {Step::StopRun, 0};
        }
        return {};
      }
      shownSearch = r_.textSearch;
    } else {
      return {};
    }
  }
  searchedWithoutHit_ = 0;

  // A subject list has nothing to show for a hidden message. A scan leaves out protected ones but
  // lists a password message with its subject masked.
  if (hidden && r_.mode == ReaderMode::Subject) return {};
  if (hidden && r_.mode == ReaderMode::Scan && !passwordMessage) return {};

  if (r_.mode == ReaderMode::Subject) {
    ShowSubjectEntry(header);
    if (const int16_t gone = GoneExit(node_)) return Exit(gone);
    return PageChoices(false);
  }
  if (r_.mode == ReaderMode::Scan) {
    ShowScanLine(header, passwordMessage);
    if (const int16_t gone = GoneExit(node_)) return Exit(gone);
    return PageChoices(false);
  }

  // Read mode.
  const std::string subject = protectedMessage ? "<PROTECTED>"
                              : passwordMessage ? "<PASSWORD>"
                                                : UpperCase(TrimBlanks(header.Text(76, 25)));
  // The header is shown before any password is asked for, so for a hidden message the subject is
  // replaced by a marker.
  ShowReadHeader(header, chosen.headers, shownSearch, subject);
  if (const int16_t gone = GoneExit(node_)) return Exit(gone);
  // Emptied before the protected case returns, so a reply, a forward or an export from its prompt
  // cannot pick up the text of the message read before.
  m_.MessageLines.clear();
  shownProtected_ = protectedMessage;
  if (protectedMessage) {
    return AfterMessage(number, header, parties, chosen.record);
  }
  // Received: a message to the caller or to all, not the caller's own.
  const bool toAll = header.Text(37, 5) == "ALL  ";
  // Five columns are compared for ALL, so a name such as ALLEN does not count. Mail to all is not
  // stamped by the sysop's reading, and a password message has to wait until the password is
  // right.
  if (!parties.fromCaller && !passwordMessage &&
      (parties.toCaller || (toAll && c_.SysopFlag == 0))) {
    if (const int16_t code = StampReceived(chosen.record, false)) return Exit(code);
  }
  if (passwordMessage) {
    // Non-stop output cannot wait for a password, so such a message is passed over after its
    // header.
    if (t_.NonStopOutput) return {};
    if (!AskMessagePassword(password)) {
      if (const int16_t gone = GoneExit(node_)) return Exit(gone);
      return {};
    }
    SendLine(node_, "   Re:  " + Filtered(UpperCase(TrimBlanks(header.Text(76, 25)))));
    if (!parties.fromCaller && (parties.toCaller || (toAll && c_.SysopFlag == 0))) {
      if (const int16_t code = StampReceived(chosen.record, false)) return Exit(code);
    }
  }
  if (const int16_t code = ShowText(row.record, chosen.headers, recordCount, shownSearch)) {
    return Exit(code);
  }
  return AfterMessage(number, header, parties, chosen.record);
}

// Borrows the logon password check by putting the message's password in place of the caller's own.
// Nothing may return between the change and the restoring lines, or the caller would be left with
// a wrong password. Only these three fields are put back, so other changes the check makes to the
// caller's state remain.
bool Reader::AskMessagePassword(const std::string& field) {
  CallerState saved = c_;
  c_.CallerPassword = PadCut(UpperCase(field.substr(1)), 15);
  c_.PasswordTries = 2;
  c_.NoPasswordFailLog = FalseValue;
  const bool passed = AskPassword(node_, 2);
  c_.CallerPassword = saved.CallerPassword;
  c_.PasswordTries = saved.PasswordTries;
  c_.NoPasswordFailLog = saved.NoPasswordFailLog;
  return passed && !node_.gone();
}

void Reader::ShowReadHeader(const Record& header, int headers, const std::string& search,
                            const std::string& subject) {
  if (t_.GraphicsMode >= 2 || !t_.ColorsOff) SendLineWithEnds(node_, "\x1b[2J", 0);
  std::string numberField = TrimRightBlanks(header.Text(1, 5));
  // The first column shows "!" for a password message, so " 12" appears as "!12".
  if (!numberField.empty() && HeaderPasswordField(header).rfind("!", 0) == 0) numberField[0] = '!';
  std::string first = numberField + " of " + TrimBlanks(IntegerText(m_.HighestMessageNumber));
  // Filled up to 23 columns, the width of the names below, so that the right half of the header
  // lines up.
  if (first.size() < 23) first.resize(23, ' ');
  const std::string level =
      headerRight_ ? "Security:" + IntegerText(HeaderSecurity(header, config_.MinLogonSecurity))
                   : node_.cycle.conference.ConferenceName;
  SendLine(node_, "Msg #: " + first + level);
  const std::string sender = Filtered(TrimRightBlanks(header.Text(6, 31)));
  // The name is cut to its width before the colours go in; cutting afterwards would count the
  // colour codes and could split one.
  SendLine(node_, " From:  " + Highlight(PadCut(sender, 23), search, t_) + "   Sent: " +
                      header.Text(68, 8) + " " + header.Text(59, 5));
  std::string receiver = TrimRightBlanks(header.Text(37, 22));
  if (header.Text(37, 5) == "ALL  ") receiver = "ALL";
  // A new caller reads mail addressed to new users as if it carried his own name.
  if (caller_.IsNewCaller && AddressedToNewCaller(header, caller_)) receiver = c_.CallerName;
  receiver = Filtered(receiver);
  if (headers > 1) receiver += " et al.";
  SendLine(node_, "   To:  " + Highlight(PadCut(receiver, 23), search, t_) + "  " +
                      ReceivedText(header));
  SendLine(node_, "   Re:  " + Highlight(Filtered(subject), search, t_));
  SendLineEnds(node_, 1);
  std::string rule;
  if (t_.GraphicsMode > 0) {
    // The width is held at 0 or above, since a negative margin would turn into an enormous length
    // for the string.
    rule = (t_.GraphicsMode > 1 ? t_.TextColor[4] : std::string()) +
           std::string(std::max<int>(0, c_.RightMargin), '\xCD') + t_.NormalColor;
  } else {
    rule = std::string(std::max<int>(0, c_.RightMargin), '=');
  }
  SendLine(node_, rule);
}

// One message takes one line: 5 columns for the number, 5 for the date, 18 for the sender, 4 for
// the arrow, 19 for the receiver and 24 for the subject, with three blanks between them. That
// makes 78, which fits a screen of 80. The arrow is "=>" once the message has been received.
void Reader::ShowScanLine(const Record& header, bool passwordOnly) {
  const std::string search = r_.headerSearch;
  const std::string subject =
      passwordOnly ? "<PASSWORD>" : Filtered(TrimRightBlanks(header.Text(76, 25)));
  SendLine(node_, t_.HighlightColor[10] + header.Text(1, 5) + " " + t_.HighlightColor[9] +
                      header.Text(68, 5) + " " + t_.TextColor[4] +
                      Highlight(PadCut(Filtered(header.Text(6, 31)), 18), search, t_) +
                      t_.HighlightColor[5] + (IsReceived(header) ? " => " : " -> ") +
                      t_.TextColor[1] +
                      Highlight(PadCut(Filtered(header.Text(37, 22)), 19), search, t_) + " " +
                      t_.HighlightColor[6] + Highlight(PadCut(subject, 24), search, t_) +
                      t_.NormalColor);
}

void Reader::ShowSubjectEntry(const Record& header) {
  SendLineWithEnds(node_,
                   header.Text(1, 5) + " " +
                       Highlight(PadCut(Filtered(header.Text(76, 25)), 19), r_.headerSearch, t_) +
                       " ",
                   0);
  // An entry is 5 + 1 + 19 + 1 = 26 columns wide, so three of them fill 78. The counter is also
  // read by the run, which owes a line end when it stops within a line.
  if (++subjectsOnLine_ == 3) {
    subjectsOnLine_ = 0;
    SendLineEnds(node_, 1);
  }
}

// Looks for the search text in the message's text records. With the first header at 50, two
// headers and a count of 5, these are 52 to 54. The first pass can stop at an early hit. The
// result has no value if a record cannot be read. The record buffer is overwritten on the way.
std::optional<bool> Reader::SearchText(int32_t first, int headers, int32_t recordCount) {
  for (int32_t i = first + headers; i < first + recordCount; ++i) {
    if (!ReadMessageRecord(node_, i)) return std::nullopt;
    if (UpperCase(m_.MessageRecordBuffer.bytes()).find(r_.textSearch) != std::string::npos) {
      return true;
    }
  }
  // A word split across two records is found too.
  std::string all;
  // The second pass joins the records, because a word that begins at the end of one and ends in
  // the next was not seen by the first.
  for (int32_t i = first + headers; i < first + recordCount; ++i) {
    if (!ReadMessageRecord(node_, i)) return std::nullopt;
    all += m_.MessageRecordBuffer.bytes();
  }
  return UpperCase(all).find(r_.textSearch) != std::string::npos;
}

int16_t Reader::ShowText(int32_t first, int headers, int32_t recordCount,
                         const std::string& search) {
  std::vector<Record> records;
  for (int32_t i = first + headers; i < first + recordCount; ++i) {
    // A failed read ends the collecting, and the caller gets the text read up to there.
    if (!ReadMessageRecord(node_, i)) break;
    records.push_back(m_.MessageRecordBuffer);
  }
  std::vector<std::string> lines = MessageTextLines(records, config_.SeenByText);
  const std::size_t limit = WorkArraySize + 25;
  const bool truncated = lines.size() > limit;
  if (truncated) lines.resize(limit);
  // Kept as stored, without filter or colours, because a reply, a forward or an export takes its
  // lines from here.
  m_.MessageLines = lines;
  CallerTextFilter filter;
  bool displayOn = true;
  for (const std::string& line : lines) {
    if (!displayOn) break;
    SendLine(node_, Highlight(filter.Filter(line), search, t_));
    if (const int16_t gone = GoneExit(node_)) return gone;
    PauseForMore(node_, "", false, true, false);
    if (const int16_t gone = GoneExit(node_)) return gone;
    // Stopping the output ends this text only. The method still returns normally, so the prompt
    // after the message appears.
    if (t_.OutputStopped) displayOn = false;
  }
  if (truncated) {
    SendLine(node_, "Message too long.  Truncated to" + IntegerText(static_cast<long long>(limit)) +
                        " lines!");
  }
  return GoneExit(node_);
}

// Writes the time of reading into the header, or with clear empties those columns again. If the
// lock is refused, its code goes back and nothing has been written.
int16_t Reader::StampReceived(int32_t record, bool clear) {
  const LocalTime now = node_.platform.clock->Now();
  const std::array<uint8_t, 6> stamp = {
      static_cast<uint8_t>(now.month), static_cast<uint8_t>(now.day),
      static_cast<uint8_t>(now.year % 100), static_cast<uint8_t>(now.hour),
      static_cast<uint8_t>(now.minute), static_cast<uint8_t>(now.second)};
  if (const int16_t code = LockMessageFile(node_)) return code;
  // The header is read again under the lock and only the stamp's columns change, so a kill
  // or a header edit another node made meanwhile stays.
  if (ReadMessageRecord(node_, record) && IsHeaderRecord(m_.MessageRecordBuffer)) {
    if (clear) {
      m_.MessageRecordBuffer.SetText(123, 6, "");
    } else {
      SetReceivedStamp(m_.MessageRecordBuffer, stamp);
    }
    WriteMessageRecord(node_, record);
  }
  ReleaseMessageFile(node_);
  // A stamp that could not be written is no reason to end the reading, so the error goes no
  // further.
  node_.cycle.ErrorCode = 0;
  return GoneExit(node_);
}

void Reader::MarkMessage(int32_t number) {
  // The carriage return after each number is what TakeWords splits the list by.
  m_.MarkedMessages += TrimBlanks(IntegerText(number)) + "\r";
  ShowMarkedSummary(node_, m_.MarkedMessages, "msg");
}

// Asks what to do after a message until an answer leads away from it. A continue in the switch
// asks again at the same message; a plain return goes on to the next one, which is also what an
// empty or unknown answer does, and a letter the caller has no right to.
Outcome Reader::AfterMessage(int32_t number, const Record& header, const MessageParties& parties,
                             int32_t headerRecord) {
  if (t_.NonStopOutput) return {};
  const bool party = parties.fromCaller || parties.toCaller;
  const bool mayEnter = MayUse(command::EnterMessage);
  const bool mayForward = headerRight_ || party;
  const bool mayKillLevel = MayUse(command::KillMessages);
  // Killing needs the command's level and, besides that, the kill right or being sender or
  // receiver. The two are kept apart because only a missing level is recorded as a violation.
  const bool mayKill = mayKillLevel && (killRight_ || party);
  const bool mayUser = MayUse(command::UserMaintenance);
  const bool mayExport = SysopAtConsole();
  // The same choices are built twice, as bare letters for experts and as words for others. A new
  // choice belongs in both strings, under the same condition as in the switch.
  std::string expert = ",H";
  if (mayEnter) expert += ",R";
  expert += ",T,M,=,+,-";
  if (mayForward) expert += ",F";
  if (mayKill) expert += ",K";
  if (mayUser) expert += ",U";
  if (headerRight_) expert += ",S";
  if (mayExport) expert += ",E";
  std::string full = ",H)lp" + t_.LineEndText + std::string(11, ' ');
  if (mayEnter) full += "R)ply";
  full += ",T)hrd,M)rk";
  if (mayForward) full += ",F)wd";
  if (mayKill) full += ",K)ill";
  if (mayUser) full += ",U)sr";
  if (headerRight_) full += ",S)ec";
  if (mayExport) full += ",E)xpt";
  full += ",=,+,- ";

  for (;;) {
    SendLineEnds(node_, 1);
    if (const int16_t code = CheckTimeLeft(node_)) return Exit(code);
    PauseForMore(node_, c_.ExpertMode ? expert : full, false, false, false);
    if (const int16_t gone = GoneExit(node_)) return Exit(gone);
    if (t_.OutputStopped) return {Step::StopRun, 0};
    const std::string answer = FirstAnswerWord(node_);
    const char letter = answer.empty() ? ' ' : answer[0];
    switch (letter) {
      case 'H':
        ShowFile(node_, ReaderHelpFile(config_), DisplayStyle::Stoppable);
        if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        continue;
      case '?':
        SendLine(node_, full);
        if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        continue;
      case '=':
        return {Step::Again, 0};
      case '+':
      case '-':
        // At message 57 "+" starts a new run with "58+" and "-" one with "56-", so the caller can
        // turn round in the middle of a run.
        r_.words = {TrimBlanks(IntegerText(letter == '+' ? number + 1 : number - 1)) +
                    std::string(1, letter)};
        return {Step::Restart, 0};
      case 'T': {
        // A word typed right behind the T is taken as the direction and used up, so the thread
        // question need not be asked.
        const std::string typed = t_.WordLimit > t_.WordIndex ? t_.InputWords[t_.WordIndex + 1] : "";
        if (!typed.empty()) t_.WordIndex = static_cast<int16_t>(t_.WordIndex + 1);
        std::vector<std::string> words =
            AskThreadDirection(node_, number, TrimRightBlanks(header.Text(76, 25)), typed);
        if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        if (words.empty()) continue;
        // The thread is followed by its subject in the headers alone. Clearing the text search
        // keeps messages that merely quote the subject in their text out of it.
        r_.headerSearch = UpperCase(words[1]);
        r_.textSearch.clear();
        r_.words = {words[2]};
        return {Step::Restart, 0};
      }
      case 'M':
        MarkMessage(number);
        if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        continue;
      case 'K':
        if (!mayKillLevel) {
          if (const int16_t code = RecordViolation(node_, "MORE KILL")) return Exit(code);
          return {};
        }
        if (!mayKill) return {};
        {
          TerminalMessageDialogue dialogue;
          ReopenMessageFile(node_);
          KillMessage(node_, number, m_.MessageCount, caller_, dialogue);
          if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        }
        return {};
      case 'R':
        if (!mayEnter) {
          if (const int16_t code = RecordViolation(node_, "MORE RE")) return Exit(code);
          return {};
        }
        if (const int16_t code = ReplyOrForward(header, false, party)) return Exit(code);
        continue;  // back to this message's prompt
      case 'F':
        if (!mayForward) return {};
        if (const int16_t code = ReplyOrForward(header, true, party)) return Exit(code);
        continue;
      case 'S':
        if (!headerRight_) return {};
        if (const int16_t code = EditHeader(header, headerRecord)) return Exit(code);
        return {Step::Again, 0};
      case 'U': {
        if (!mayUser) return {};
        std::string name = TrimRightBlanks(header.Text(6, 31));
        // The header holds the word SYSOP where the user file needs a name, so the configured
        // logon name is put in.
        if (name == "SYSOP") {
          name = TrimBlanks(config_.SysopLogonFirstName + " " + config_.SysopLogonLastName);
        }
        int mode = 1;
        MaintainUsers(node_, mode, name);
        if (node_.gone()) return Exit(message_exit::CallerGone);
        // User maintenance works on another file, so the message file is opened again before the
        // message is shown once more.
        ReopenMessageFile(node_);
        return {Step::Again, 0};
      }
      case 'E':
        // Only the sysop at the console exports; for anyone else E is the next message.
        if (!mayExport) return {};
        if (!ExportMessageHeader(node_, header, m_.MessageLines)) {
          SendLine(node_, "Cannot write " + config_.MessageExportFileName);
          node_.cycle.ErrorCode = 0;
        }
        if (const int16_t gone = GoneExit(node_)) return Exit(gone);
        continue;
      // Clears the received stamp, so the message counts as unread again. The letter is for the
      // sysop and appears in neither prompt.
      case 'Z':
        if (c_.SysopFlag == 0) return {};
        if (const int16_t code = StampReceived(headerRecord, true)) return Exit(code);
        continue;
      default:
        return {};  // the next message
    }
  }
}

// Prepares the lines and names for a new message and hands them to the message entry. The caller
// comes back to the prompt of the message he answered, so what that prompt needs is saved first.
int16_t Reader::ReplyOrForward(const Record& header, bool forward, bool party) {
  // The kept lines and the stacked answers come back afterwards: the reader goes on at
  // this message's prompt.
  const std::vector<std::string> kept = m_.MessageLines;
  const std::vector<std::string> words = t_.InputWords;
  const int16_t wordIndex = t_.WordIndex;
  const int16_t wordLimit = t_.WordLimit;
  const int16_t wordCount = t_.InputWordCount;
  auto restore = [&] {
    m_.MessageLines = kept;
    t_.InputWords = words;
    t_.WordIndex = wordIndex;
    t_.WordLimit = wordLimit;
    t_.InputWordCount = wordCount;
  };

  const std::string sender = TrimRightBlanks(header.Text(6, 31));
  const std::string subject = TrimRightBlanks(header.Text(76, 25));
  EntryRequest request;
  request.password = HeaderPasswordField(header);
  std::vector<std::string> lines;
  if (!forward) {
    request.kind = EntryRequest::Kind::Reply;
    request.subject = ReplySubject(subject, shownProtected_);
    request.receiver = sender;
    bool quote = false;
    // Quoting is offered only if it is configured, the caller was allowed to see the text, and
    // there are lines to quote.
    if (config_.ReplyQuotingOff == 0 && !shownProtected_ && !kept.empty()) {
      quote = AskYesNo(node_, "Quote " + sender + "'s message (Y,[N])", false, true);
      if (const int16_t gone = GoneExit(node_)) return gone;
    }
    if (quote) {
      lines = kept;
      const std::string initials =
          QuoteInitials(sender, config_.SysopFirstName, config_.SysopLastName);
      // Quoted lines are wrapped four columns short of the caller's margin. A true result says
      // that the lines no longer fitted and were cut to the work array's size.
      if (QuoteLines(lines, initials, c_.RightMargin - 4, WorkArraySize)) {
        SendLine(node_, "Original msg truncated to" + IntegerText(WorkArraySize) + " lines for editing!");
      }
      request.linesLoaded = true;
    }
  } else {
    request.kind = EntryRequest::Kind::Forward;
    request.subject = UpperCase(subject);
    request.sender = sender;
    // A protected message is forwarded without its text, since the caller has not seen it either.
    lines = shownProtected_ ? std::vector<std::string>() : kept;
    if (RewrapLines(c_.RightMargin, lines, WorkArraySize).truncated) {
      SendLine(node_, "Original msg truncated to" + IntegerText(WorkArraySize) + " lines for editing!");
    }
    const bool fromCaller = MatchHeaderName(header, c_.CallerName, caller_.LogonCallerName, 6);
    if (!fromCaller) {
      bool takeOver = false;
      // Only a caller with the header right may put his own name in place of the original
      // sender's. In other cases the message keeps the sender's name and gets a line that says who
      // forwarded it.
      if (headerRight_) {
        takeOver = AskYesNo(node_, "Message was from " + sender + ", change to " + c_.CallerName +
                                       " (Y,[N])", false, true);
        if (const int16_t gone = GoneExit(node_)) return gone;
      }
      if (takeOver) {
        request.sender = c_.CallerName;
      } else {
        lines.insert(lines.begin(), {"Msg was to " + TrimRightBlanks(header.Text(37, 22)) +
                                         ", forwarded by " + c_.CallerName,
                                     ""});
        // The two lines put in front can push a full text over the limit, and then its last lines
        // are dropped.
        if (lines.size() > WorkArraySize) lines.resize(WorkArraySize);
        if (!headerRight_) request.protectedLines = 1;
      }
    }
    request.linesLoaded = true;
  }
  (void)party;
  // The message entry takes its lines from the node, so they replace the kept ones until restore()
  // runs.
  m_.MessageLines = lines;
  m_.MessageLineCount = static_cast<int16_t>(lines.size());
  const int16_t code = RunMessageEntry(node_, request);
  restore();
  ReopenMessageFile(node_);
  // A lost connection can come back with code 0, and the reader must not go on to its prompt then.
  if (code == 0 && node_.gone()) return GoneExit(node_);
  return code;
}

// Asks for each field in turn and writes the header at the end. The questions come before the
// lock, so other nodes are not kept waiting while the caller types. An empty answer leaves a field
// as it was.
int16_t Reader::EditHeader(const Record& shown, int32_t headerRecord) {
  // Returns false when no answer came, which ends the editing with nothing written. Too long an
  // answer is asked for again.
  auto askText = [&](const std::string& prompt, std::size_t limit, const std::string& tooLong,
                     std::string& value) -> bool {
    for (;;) {
      std::optional<std::string> answer = AskWholeLine(node_, prompt);
      if (!answer) return false;
      const std::string typed = TrimBlanks(*answer);
      if (typed.size() > limit) {
        SendLine(node_, tooLong);
        continue;
      }
      if (!typed.empty()) value = UpperCase(typed);
      return true;
    }
  };
  std::string sender = TrimRightBlanks(shown.Text(6, 31));
  std::string receiver = TrimRightBlanks(shown.Text(37, 22));
  std::string subject = TrimRightBlanks(shown.Text(76, 25));
  if (!askText("Change sender's name from " + sender + " to", 30, "30 chars max", sender)) {
    return GoneExit(node_);
  }
  std::string typedReceiver = receiver;
  if (!askText("Change receiver's name from " + receiver + " to", 30, "30 chars max",
               typedReceiver)) {
    return GoneExit(node_);
  }
  // A changed receiver goes through the same addressee check as a new message, with ALL allowed
  // and no carbon copies. If the check returns no name, the typed one stands.
  if (typedReceiver != receiver) {
    AddresseeOptions options;
    options.allAllowed = true;
    options.noCarbonCopy = true;
    const AddresseeAnswer answer = AskAddressee(node_, typedReceiver, c_.CallerName, options);
    if (answer.exitCode != 0) return answer.exitCode;
    receiver = answer.addressee.empty() ? typedReceiver : answer.addressee;
  }
  if (!askText("Change subject from " + subject + " to", 25, "25 chars max", subject)) {
    return GoneExit(node_);
  }
  int16_t security = HeaderSecurity(shown, config_.MinLogonSecurity);
  const std::optional<int> level =
      EditNumberField(node_, {"min sec to read", security, -32000, config_.SysopSecurity});
  if (const int16_t gone = GoneExit(node_)) return gone;
  if (level) security = static_cast<int16_t>(*level);
  std::optional<std::string> password = AskMessagePrivacy(node_, receiver, HeaderPasswordField(shown));
  if (!password) return GoneExit(node_);
  // No new choice of privacy keeps the password field the header had.
  if (password->empty()) password = HeaderPasswordField(shown);
  if (const int16_t code = LockMessageFile(node_)) return code;
  // Read again under the lock, only these fields changed: a kill or a stamp another node
  // made meanwhile stays.
  if (ReadMessageRecord(node_, headerRecord) && IsHeaderRecord(m_.MessageRecordBuffer)) {
    Record& record = m_.MessageRecordBuffer;
    // Column 1 carries the "*" that marks a receiver-only message in listings, so it has to follow
    // the password. The fields written here leave out column 116 with the killed mark and the
    // stamp from column 123 on.
    record.SetText(1, 1, *password == "^READ^" ? "*" : " ");
    record.SetText(6, 31, sender);
    record.SetText(37, 22, receiver);
    record.SetText(76, 25, subject);
    record.SetText(101, 15, *password);
    record.SetInt16(121, security);
    WriteMessageRecord(node_, headerRecord);
  }
  ReleaseMessageFile(node_);
  node_.cycle.ErrorCode = 0;
  SendLine(node_, "Message header changed");
  SendLineEnds(node_, 1);
  return GoneExit(node_);
}

// Pauses between entries of a list and at its end, where the caller may mark messages or name some
// to read. Numbers leave the list and come back as a read command.
Outcome Reader::PageChoices(bool endOfRun) {
  PauseForMore(node_, ",M)ark, #(s) to read", false, !endOfRun, false);
  if (const int16_t gone = GoneExit(node_)) return Exit(gone);
  if (t_.InputWordCount <= 0) return {};
  if (t_.OutputStopped) return {Step::StopRun, 0};
  std::vector<std::string> words;
  const int last = std::min<int>(t_.WordLimit, static_cast<int>(t_.InputWords.size()) - 1);
  for (int i = std::max<int>(1, t_.WordIndex); i <= last; ++i) {
    if (!t_.InputWords[i].empty()) words.push_back(t_.InputWords[i]);
  }
  if (words.empty()) return {};
  const std::string first = UpperCase(words.front());
  if (first == "M") {
    // The mark dialogue: the numbers after "M", or asked for, join the marked list.
    std::string answer = "M";
    AskFileCommand(node_, "M", answer, true, "msg", m_.MarkedMessages, false);
    if (const int16_t gone = GoneExit(node_)) return Exit(gone);
    t_.WordIndex = t_.WordLimit;
    return {};
  }
  // Any other word just continues the list.
  if (!ParseNumberWord(first)) return {};
  // Numbers typed here become a read command line: the read command's letter in front.
  const std::size_t at = config_.CommandScopes.find('R');
  const std::string& letters = node_.cycle.core.CommandLetters;
  std::string letter = "R";
  // The position of R in the command list gives the letter in use on this system, so a board with
  // changed command letters still gets its own read command.
  if (at != std::string::npos && at < letters.size()) letter = std::string(1, letters[at]);
  const int count = std::min<int>(static_cast<int>(words.size()) + 1, WorkArraySize);
  // For the words 12 and 15 the slots 1 to 3 become the letter, 12 and 15, and the limit is 3.
  // WordIndex is left on the letter, which is where Start expects it. The words were copied out
  // beforehand, since they came from these same slots.
  t_.InputWords[1] = letter;
  for (int i = 1; i < count; ++i) t_.InputWords[i + 1] = words[i - 1];
  t_.WordIndex = 1;
  t_.WordLimit = static_cast<int16_t>(count);
  t_.InputWordCount = static_cast<int16_t>(count);
  return Exit(message_exit::StackedRead);
}

}  // namespace

// Joins the records before splitting them, because a line may run from one 128-byte record into
// the next. The result is the readable text without control lines.
std::vector<std::string> MessageTextLines(const std::vector<Record>& records,
                                          const std::string& seenBy) {
  std::string all;
  for (const Record& record : records) all += record.bytes();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = all.find(static_cast<char>(kLineEndMark), start);
    if (end == std::string::npos) break;
    std::string line = all.substr(start, end - start);
    start = end + 1;
    // Lines that begin with the byte 1 are control lines of mail networks and not meant for
    // readers.
    if (!line.empty() && line[0] == '\x01') continue;
    // Without the test for an empty setting each line would count as starting with it, and no text
    // would be left.
    if (!seenBy.empty() && line.rfind(seenBy, 0) == 0) continue;
    lines.push_back(line);
  }
  // What follows the last line end is the last record's padding, unless a line was cut off.
  std::string rest = TrimRightBlanks(all.substr(std::min(start, all.size())));
  // The unfinished last piece has to pass the same two tests as a whole line.
  if (!rest.empty() && rest[0] != '\x01' && (seenBy.empty() || rest.rfind(seenBy, 0) != 0)) {
    lines.push_back(rest);
  }
  return lines;
}

// The stamp's bytes 3, 7, 24, 9, 5 give " Rcvd: 03-07-24 09:05". The seconds are stored but not
// shown.
std::string ReceivedText(const Record& header) {
  if (!IsReceived(header)) return " Rcvd: -NO-";
  return " Rcvd: " + TwoDigits(header.Byte(123)) + "-" + TwoDigits(header.Byte(124)) + "-" +
         TwoDigits(header.Byte(125)) + " " + TwoDigits(header.Byte(126)) + ":" +
         TwoDigits(header.Byte(127));
}

// Returns three words, the read letter, the search and the start, or an empty list when the caller
// quits. AfterMessage uses the second and third by position, so the order must stay. A valid
// direction passed in skips the question.
std::vector<std::string> AskThreadDirection(Node& node, int32_t number,
                                            const std::string& subject,
                                            const std::string& typed) {
  TerminalState& t = node.cycle.terminal;
  std::string direction = typed;
  while (direction != "+" && direction != "-" && direction != "1") {
    t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
    node.cycle.OutputLine = "THREAD: +)forward, -)back, 1)from origin ([ENTER] quits)";
    GetNextAnswer(node);
    if (node.gone()) return {};
    direction = TrimBlanks(CurrentAnswer(node));
    if (direction.empty() || t.InputWordCount <= 0) return {};
  }
  std::string search = subject;
  // The reply mark is taken off so that the original and its replies are found alike: "(R)BOATS"
  // searches for "BOATS" and two blanks. The size test keeps a subject that is nothing but the
  // mark.
  if (search.size() >= 4 && search.rfind("(R)", 0) == 0) search.erase(0, 3);
  // The two blanks keep "BOATS" from matching "BOATSWAIN". The cut to 22 leaves room for the mark
  // in replies: 3 + 22 is the subject's 25 columns.
  search = TrimBlanks(search) + "  ";
  if (search.size() > 22) search.resize(22);
  std::string start;
  // From message 57, forward starts at "58+" and back at "56-"; the origin starts at "1+" and goes
  // through the whole thread.
  if (direction == "+") start = TrimBlanks(IntegerText(number + 1)) + "+";
  else if (direction == "-") start = TrimBlanks(IntegerText(number - 1)) + "-";
  else start = "1+";
  return {"R", search, start};
}

// Builds a new Reader for each call, so the caller's rights are worked out afresh, while a run to
// be resumed is found in the node.
int16_t RunReader(Node& node, int16_t entry) {
  Reader reader(node);
  return reader.Run(entry);
}

}  // namespace morv
