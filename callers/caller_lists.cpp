/*
 * Shows a caller the user list, the callers' logs and the state of the nodes, a page at a time.
 * ListUsers asks which list is wanted and hands over to the user records or to ViewCallersLog,
 * while ListNodes stands alone. Their list lines pass through ListLine, whose false result tells
 * the loop above it to stop. The listings read into state shared with the rest of the node, so
 * they put the user record, the message file name and the jump flag back, and clear the error code
 * where a failed read only ends or skips part of a list.
 */
#include "callers/caller_lists.h"

#include <algorithm>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_record.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "messages/message_file.h"
#include "terminal/colours.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Used for the list of logs and for the logs themselves, so ReadLogList must close it before
// ShowLog opens it.
constexpr int ListFile = 7;
// The callers-log list file is read only so far.
constexpr int MaxLogs = 99;
constexpr int MaxNodes = 99;
// The listing shows no more than this of the key, even when the hash field is set wider.
constexpr int ListedKeyWidth = 36;

// Gives the answer trimmed and in upper case. Empty stands for a blank answer and for a caller who
// is gone, so callers that treat the two differently test gone() afterwards.
std::string Ask(Node& node, const std::string& prompt) {
  TerminalState& t = node.cycle.terminal;
  if (node.gone()) return {};
  t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  if (node.gone()) return {};
  return UpperCase(TrimBlanks(CurrentAnswer(node)));
}

std::string TrimRightText(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  // A text of blanks only has no last character to keep and becomes empty.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// A line of a list, then the page check; false when the caller stopped the list.
bool ListLine(Node& node, const std::string& line) {
  TerminalState& t = node.cycle.terminal;
  node.cycle.OutputLine = line;
  EmitOutputLine(node, OutputMode::LineEndAfter);
  // Tested before the pause as well, so that a caller who stopped the list is not asked whether to
  // go on.
  if (node.gone() || t.OutputStopped) return false;
  PauseForMore(node, "", false, true, false);
  return !node.gone() && !t.OutputStopped;
}

// Holds the end of a list on the screen for callers who are not in expert mode.
void NoviceLastPause(Node& node) {
  if (!node.cycle.caller.ExpertMode && !node.gone()) PauseForMore(node, "", false, true, false);
}

bool IsSysop(const Node& node) { return node.cycle.caller.SysopFlag; }

void ListUserRecords(Node& node) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  if (node.cycle.messages.InConference) {
    SendLine(node, "Users of " + node.cycle.conference.ConferenceName + ":");
  }
  // The loop reads each record into this shared buffer. Without the copy, the buffer would hold
  // the last record listed after the return.
  const UserRecord saved = caller.UserRecordBuffer;
  OpenUserFile(node);
  const std::string sysopName = SysopLogonName(config);
  for (int number = 1; number <= caller.UserFileRecords && node.cycle.ErrorCode == 0; ++number) {
    if (node.gone() || ReadUserRecord(node, number) != 0) break;
    const UserRecord& record = caller.UserRecordBuffer;
    const std::string line = UserListLine(node, record.bytes());
    if (line.empty()) continue;
    const int start = std::max<int>(1, config.HashFieldStart);
    const std::string key = record.Field(start, std::max<int>(1, config.HashFieldLength));
    // A blank logon name is ruled out first: an empty one is found in any key and would hide the
    // whole list from callers.
    const bool sysopRecord = (!TrimBlanks(sysopName).empty() && key.find(sysopName) != std::string::npos) ||
                             record.UserRecSecurity() >= config.SysopSecurity;
    if (sysopRecord && !IsSysop(node)) continue;
    if (!ListLine(node, line)) break;
  }
  // A failed read is just the end of the list and must not reach the caller as an error.
  node.cycle.ErrorCode = 0;
  caller.UserRecordBuffer = saved;
  NoviceLastPause(node);
}

std::vector<std::string> ReadLogList(Node& node) {
  std::vector<std::string> lines;
  const std::string& name = node.config.CallersLogList;
  if (name.empty() || !FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    return lines;
  }
  FileTable& files = NodeFiles(node);
  if (files.Open(ListFile, name, FileMode::Input) != 0) return lines;
  std::string line;
  while (static_cast<int>(lines.size()) < MaxLogs && files.ReadLine(ListFile, line) == 0) {
    // Blank lines are dropped before numbering, so the number shown for a log is its place in this
    // list plus one.
    if (!TrimBlanks(line).empty()) lines.push_back(line);
  }
  files.Close(ListFile);
  return lines;
}

void ShowLogList(Node& node, const std::vector<std::string>& logs) {
  SendLine(node, "Caller's logs available are:");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::size_t blank = logs[i].find(' ');
    // An entry is the file name, a blank and the description: "LOG1 Main board" as the first entry
    // is shown as "  1  - Main board".
    const std::string text = blank == std::string::npos ? " ???" : logs[i].substr(blank + 1);
    if (!ListLine(node, "  " + std::to_string(i + 1) + "  - " + text)) return;
  }
}

// The log on the list file's number, newest record first; true when it ran to its end.
bool ShowLog(Node& node, const std::string& name, bool fullView) {
  TerminalState& t = node.cycle.terminal;
  FileTable& files = NodeFiles(node);
  if (files.Open(ListFile, name, FileMode::Random, CallersLogRecordLength) != 0) {
    node.cycle.ErrorCode = 0;
    // A log that does not open counts as run to its end, so the choice of logs goes on.
    return true;
  }
  const bool sysop = IsSysop(node);
  const bool jumpWas = t.JumpAllowed;
  t.JumpAllowed = true;
  bool toEnd = true;
  auto record = [&](int32_t number) {
    std::string bytes;
    // An unreadable record becomes zero bytes, which the loop below skips like filler. The resize
    // also makes sure that text[0] exists.
    if (files.Get(ListFile, number, bytes) != 0) bytes.clear();
    bytes.resize(CallersLogRecordLength, '\0');
    return bytes;
  };
  auto show = [&](std::string line) {
    // Callers other than the sysop do not get these lines. True means "go on", so the log
    // continues with the next one.
    if (!sysop && (line.find("LOGON DENIED") != std::string::npos ||
                   line.find("Lvl ") != std::string::npos)) {
      return true;
    }
    // While a jump is pending, lines without the text are passed over unseen. The first one that
    // has it ends the jump, and from there on lines are shown again.
    if (t.JumpPending) {
      if (UpperCase(line).find(t.JumpText) == std::string::npos) return true;
      t.JumpPending = false;
      HighlightSearchText(node, line, t.JumpText);
    }
    return ListLine(node, line);
  };
  // Whole records only: the division drops an incomplete one at the end.
  const int32_t last = static_cast<int32_t>(files.Lof(ListFile) / CallersLogRecordLength);
  for (int32_t number = last; number >= 1 && toEnd; --number) {
    if (node.gone()) break;
    const std::string text = record(number);
    if (text[0] == '\0') continue;  // the filler after a call summary
    // A logon record has text in its first three columns and holds "on at"; anything else is
    // activity, shown only in the full view.
    const bool logon = text.compare(0, 3, "   ") != 0 && text.find("on at") != std::string::npos;
    if (!logon) {
      if (fullView) toEnd = show(TrimRightText(text));
      continue;
    }
    JoinedLogonLine joined = number > 1 ? JoinLogonLine(text, record(number - 1))
                                        : JoinedLogonLine{TrimRightText(text), ""};
    // With the logon in record 10, record 9 has just been joined to it, and the loop's own step
    // then goes on to 8. Without this, record 9 would be shown a second time.
    if (number > 1) --number;  // the record before is part of this call's summary
    toEnd = show(joined.line);
    // For other callers only the rest of the sysop's call is held back; the logon line itself has
    // been offered above.
    const bool hidden = joined.line.compare(0, 6, "SYSOP ") == 0 && !sysop;
    if (toEnd && fullView && !hidden && !joined.rest.empty()) toEnd = show(joined.rest);
  }
  files.Close(ListFile);
  t.JumpAllowed = jumpWas;
  // A text that was not found must not go on hiding lines in the next list.
  t.JumpPending = false;
  return toEnd && !node.gone();
}

}  // namespace

std::string UserListLine(const Node& node, const std::string& bytes) {
  const NodeConfig& config = node.config;
  const UserRecord record{bytes};
  const int start = std::max<int>(1, config.HashFieldStart);
  const int width = std::clamp<int>(config.HashFieldLength, 1, ListedKeyWidth);
  // Keeps the field within the record: a key starting at the last column is cut to one character.
  std::string key = record.Field(start, std::min(width, UserRecordLength + 1 - start));
  // An empty result marks an unused slot, recognised by a zero byte or three blanks at the start
  // of the key, and the listing skips it.
  if (key.empty() || key[0] == '\0' || key.compare(0, 3, "   ") == 0) return {};
  // A key field laid over the password columns never shows them.
  for (int i = 0; i < static_cast<int>(key.size()); ++i) {
    const int column = start + i;
    if (column >= user_columns::Password &&
        column < user_columns::Password + user_columns::PasswordWidth) {
      // Blanked rather than removed, so the city and date after it stay in their columns.
      key[i] = ' ';
    }
  }
  return key + " " + record.UserRecCity() + " " + record.UserRecLastOn();
}

JoinedLogonLine JoinLogonLine(const std::string& logonRecord, const std::string& recordBefore) {
  const std::size_t brace = recordBefore.find('{');
  // With a brace at position 5, the first 5 characters complete the logon line and `rest` starts
  // at the brace. Without a brace the first 14 are taken and `rest` stays empty.
  const std::size_t take = brace != std::string::npos && brace < 15 ? brace : 14;
  JoinedLogonLine joined;
  joined.line = TrimRightText(logonRecord + recordBefore.substr(0, take));
  if (brace != std::string::npos) joined.rest = TrimRightText(recordBefore.substr(brace));
  return joined;
}

void ListUsers(Node& node) {
  PlayTune(node, 6);
  // An unknown letter repeats the question; a blank answer leaves.
  for (;;) {
    SendLineEnds(node, 1);
    const std::string answer = Ask(node, "List - U)sers, R)ecent callers");
    if (node.gone() || answer.empty()) return;
    if (answer[0] == 'U') return ListUserRecords(node);
    if (answer[0] == 'R') return ViewCallersLog(node);
  }
}

void ViewCallersLog(Node& node) {
  const NodeConfig& config = node.config;
  TerminalState& t = node.cycle.terminal;
  const std::string own = node.cycle.core.OpenCallersLogName;
  if (own.empty()) return;
  const int command = node.cycle.core.CommandNumber;
  // Command numbers start at 1 and index the scopes from 0. The range test comes first, so a
  // number outside the table gives the short view instead of a read past its end.
  const bool fullView =
      IsSysop(node) || (command >= 1 && command <= static_cast<int>(config.CommandScopes.size()) &&
                        config.CommandScopes[command - 1] == '2');
  const std::vector<std::string> logs = fullView ? ReadLogList(node) : std::vector<std::string>{};
  if (logs.empty()) {
    ShowLog(node, own, fullView);
    NoviceLastPause(node);
    return;
  }
  if (t.WordLimit <= t.WordIndex) ShowLogList(node, logs);
  const int count = static_cast<int>(logs.size());
  for (;;) {
    if (node.gone()) return;
    const std::string answer =
        Ask(node, "# of caller's log ([Q]uit, L)ist, 1,...," + IntegerText(count) + ")");
    if (node.gone()) return;
    if (answer == "L") {
      ShowLogList(node, logs);
      continue;
    }
    const Double value = Val(answer);
    // Q has no test of its own: a value outside the range leaves. With 3 logs, 3 picks the last
    // entry and 4 ends the choice.
    if (value < 1 || value > count) break;
    const std::string& entry = logs[ToInteger<std::size_t>(value) - 1];
    const std::string name = entry.substr(0, entry.find(' '));
    if (!FileExists(node, name)) {
      node.cycle.ErrorCode = 0;
      SendLine(node, "No caller's log <" + name + "> found");
      continue;
    }
    // Asks again only after a log that was not stopped, and only when there is another one to
    // choose.
    if (!ShowLog(node, name, fullView) || count <= 1) break;
  }
  NoviceLastPause(node);
}

int ListNodes(Node& node) {
  MessageState& messages = node.cycle.messages;
  SendLineEnds(node, 1);
  // The node records are in the main board's message file, whichever board is open.
  const std::string open = messages.MessageFileName;
  if (!messages.MainMessageFileName.empty()) messages.MessageFileName = messages.MainMessageFileName;
  OpenMessageFile(node);
  // The reads below use the file just opened, so the name can go back at once and is right on
  // every way out.
  messages.MessageFileName = open;
  int count = 0;
  if (node.cycle.ErrorCode == 0 && ReadMessageRecord(node, 1)) {
    // A damaged count cannot run the loop wild: a negative number becomes 0 and a large one 99.
    count = std::clamp<int>(StoredNumber(messages.MessageRecordBuffer, 127, 2), 0, MaxNodes);
  }
  node.cycle.ErrorCode = 0;
  const bool sysop = IsSysop(node);
  for (int n = 1; n <= count; ++n) {
    if (node.gone()) return count;
    NodeRecord record;
    // Record 1 holds the count, so node 1 is in record 2. A record that cannot be read skips that
    // node only.
    if (!ReadNodeRecord(node, n + 1, record)) {
      node.cycle.ErrorCode = 0;
      continue;
    }
    std::string speed = TrimBlanks(record.CallerSpeedText());
    // Sets the speed flush right in five columns: "2400" gets one blank in front.
    if (speed.size() < 5) speed.insert(0, 5 - speed.size(), ' ');
    // SYSOP and 21 blanks fill the same 26 columns as the text they replace, so what follows stays
    // aligned.
    std::string part = speed + " BPS: " +
                       (record.SysopOut() && !sysop ? "SYSOP" + std::string(21, ' ')
                                                    : record.record().Text(1, 26));
    if (!record.OutInDoor()) part += record.record().Text(93, 22);
    std::string line = "Node" + IntegerText(n);
    if (record.OnLine()) {
      line += "  Online at " + part;
    } else {
      // Only the sysop sees what an offline node's record still holds.
      line += sysop ? " Offline at " + part : " Waiting for next caller";
    }
    if (!ListLine(node, TrimRightText(line))) break;
  }
  NoviceLastPause(node);
  // Sends the normal colour without a line end, so the colour is reset and the cursor stays on its
  // line.
  if (!node.gone()) SendLineWithEnds(node, node.cycle.terminal.NormalColor, 0);
  return count;
}

}  // namespace morv
