/*
 * Takes a caller through writing a message, comment or description and stores the result.
 * MessageEntry loads the index, checks for room, then gathers addressees, subject and text, and
 * saves. The receivers travel in a work file: AskAddressee writes them line by line,
 * ReadRecipients reads them back at the save. SaveMessage appends the message under the
 * message-file lock and sets the mail flag of receivers with a user record. The text itself is
 * shared through MessageLines in the node's message state, which the editors and the save use.
 * Reply helpers build the subject, the quote and an exported copy.
 */
#include "messages/message_entry.h"

#include <algorithm>

#include "callers/logon_checks.h"
#include "callers/aliases.h"
#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node_lock.h"
#include "core/command_lookup.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "messages/conferences.h"
#include "messages/message_commands.h"
#include "messages/full_screen_editor.h"
#include "messages/line_editor.h"
#include "messages/message_dialogue.h"
#include "messages/message_file.h"
#include "messages/message_reader.h"
#include "messages/message_records.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "files/transfer_names.h"
#include "terminal/caller_text.h"
#include "terminal/colours.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TwoDigits(int value) {
  // Values outside 0-99 are pulled to the nearest end so that the result is always two digits: 7
  // gives 07 and 120 gives 99.
  value = std::clamp(value, 0, 99);
  return std::string(1, static_cast<char>('0' + value / 10)) +
         static_cast<char>('0' + value % 10);
}

bool RecordIsEmpty(const Record& record) {
  // Only NUL bytes count as empty; a record filled with blanks does not.
  return std::all_of(record.bytes().begin(), record.bytes().end(),
                     [](char c) { return c == '\0'; });
}

// The mail-waiting flag in another caller's record, under the user-block lock; the
// caller's own record number is put back afterwards.
void NotifyOfMail(Node& node, const std::string& name, int record) {
  // Record 0 stands for a receiver without a user record, such as ALL or an unknown name, so there
  // is nobody to notify.
  if (record < 1) return;
  CallerState& caller = node.cycle.caller;
  // PatchCallerRecord works on the record named by CallerRecordNumber, so the receiver's number is
  // lent to it for the one call. Leaving it in place would send the caller's own later updates to
  // the wrong user.
  const int16_t own = caller.CallerRecordNumber;
  caller.CallerRecordNumber = static_cast<int16_t>(record);
  PatchCallerRecord(node, [](Record& r) {
    // The flag is added to the word with an OR, which keeps the receiver's other flags; the
    // unsigned step avoids sign extension when the top bit is set.
    r.SetInt16(57, static_cast<int16_t>(static_cast<uint16_t>(r.Int16(57)) |
                                        user_flags::MailWaiting));
  });
  caller.CallerRecordNumber = own;
  SendLine(node, name + " will be notified of new mail");
}

}  // namespace

// Appends one message: header records, one per receiver, followed by the text records. A refusal
// that the caller can mend returns saved false with exit code 0, which Save in MessageEntry takes
// as a return to editing; other failures carry an exit code.
SaveResult SaveMessage(Node& node, const MessageDraft& draft) {
  SaveResult result;
  MessageState& m = node.cycle.messages;
  TerminalState& t = node.cycle.terminal;
  if (draft.receivers.empty()) return result;
  const std::string& firstReceiver = draft.receivers.front().first;
  // This test comes before the lock, so a refused message does not hold up the other nodes. Only
  // the first receiver's leading 31 characters are searched.
  if (firstReceiver.substr(0, 31).find("UUCP") != std::string::npos &&
      (draft.lines.empty() || TrimBlanks(draft.lines.front()).empty())) {
    SendLineEnds(node, 1);
    SendLine(node, "CAN NOT save messages that begin with BLANK lines");
    SendLine(node, "DELETE the BLANK line(s) or ABORT the message");
    return result;
  }

  if (const int16_t code = LockMessageFile(node)) {
    result.exitCode = code;
    return result;
  }
  ReopenMessageFile(node);
  // The lock is already held here, so this way out has to release it, as the ones below do.
  if (node.cycle.core.ConferenceCommandCode == 3 || node.gone()) {
    ReleaseMessageFile(node);
    result.exitCode = GoneExit(node);
    return result;
  }
  // Record 1 is the checkpoint. All NULs there mean that the file holds no message base, and
  // nothing may be appended to it.
  ReadMessageRecord(node, 1);
  if (RecordIsEmpty(m.MessageRecordBuffer)) {
    // An empty file: closed, deleted and the program told.
    ReleaseMessageFile(node);
    DeleteFileIfExists(node, m.MessageFileName);
    result.exitCode = message_exit::FileMissing;
    return result;
  }
  // The checkpoint is read again under the lock, because another node may have added messages
  // since the index was built. The new number and position are worked out from these values.
  ReadCheckpointRecord(node);
  // The raw record is kept because the shared buffer may be reused before the checkpoint is
  // written back further down.
  const Record checkpoint = m.MessageRecordBuffer;
  TerminalMessageDialogue dialogue;
  RepairCheckpointRecord(node, dialogue);
  t.WordLimit = t.WordIndex;  // stacked answers are dropped
  // The new message takes the next number: 41 as the highest so far makes this one 42.
  ++m.HighestMessageNumber;
  ++m.MessageCount;

  // Receivers beyond MaxReceivers are dropped, and this one count is used for the headers, the
  // record count, the position of the text and the notices, so they agree.
  const std::size_t receivers = std::min(draft.receivers.size(), MaxReceivers);
  std::vector<std::string> lines = draft.lines;
  // Lines over the limit are cut from the end; a limit of 0 or less means no cut.
  if (m.MaxMessageLines > 0 && lines.size() > static_cast<std::size_t>(m.MaxMessageLines)) {
    lines.resize(static_cast<std::size_t>(m.MaxMessageLines));
  }
  const std::vector<Record> text = EncodeMessageText(lines);
  const LocalTime now = node.platform.clock->Now();

  MessageHeader header;
  header.ReceiverOnly = draft.password == "^READ^";
  header.Number = m.HighestMessageNumber;
  header.Sender = draft.sender;
  header.TimeText = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  header.HeaderCount = static_cast<uint8_t>(receivers);
  header.DateText = ShortDateText(now);
  header.Subject = draft.subject;
  header.Password = draft.password;
  header.RecordCount = static_cast<int32_t>(receivers + text.size());
  // Receiver-only messages get a security of their own from the configuration.
  header.Security = header.ReceiverOnly ? node.config.ReceiverOnlyMessageSecurity
                                        : node.config.MessageSecurity;

  // The message starts at the old next free record. With 3 receivers and 2 text records from
  // record 200, the headers take 200-202, the text 203-204, RecordCount is 5 and the next free
  // record becomes 205.
  const int32_t first = m.NextFreeRecord;
  m.NextFreeRecord += header.RecordCount;
  // The buffer has held other things by now, so the saved checkpoint goes back into it before the
  // write.
  m.MessageRecordBuffer = checkpoint;
  WriteCheckpointRecord(node);
  // The loaded index is extended in place, so the new message can be found without another walk
  // through the file.
  m.MessageIndex.push_back({first, header.Number});
  m.MessageCount = static_cast<int32_t>(m.MessageIndex.size());

  bool written = node.cycle.ErrorCode == 0;
  for (std::size_t i = 0; i < receivers && written; ++i) {
    // The headers of one message differ in the receiver alone; number, record count and header
    // count are the same in each.
    header.Receiver = draft.receivers[i].first;
    m.MessageRecordBuffer = EncodeHeader(header);
    // The first failed write ends both loops, and the flag turns into FileError once the lock is
    // released.
    written = WriteMessageRecord(node, first + static_cast<int32_t>(i));
  }
  for (std::size_t k = 0; k < text.size() && written; ++k) {
    m.MessageRecordBuffer = text[k];
    written = WriteMessageRecord(node, first + static_cast<int32_t>(receivers + k));
  }
  // The message file is freed before the receivers' user records are patched, so the two locks are
  // not held together.
  ReleaseMessageFile(node);
  if (!written) {
    node.cycle.LineMarker = 1905;
    result.exitCode = message_exit::FileError;
    return result;
  }
  for (std::size_t i = 0; i < receivers; ++i) {
    NotifyOfMail(node, draft.receivers[i].first, draft.receivers[i].second);
  }
  const std::string line = "Adding new msg #" + IntegerText(header.Number);
  SendLine(node, line);
  // A local session is not logged; a remote one is, with the same line the caller saw.
  if (!node.cycle.core.LocalSession) WriteCallersLog(node, line, LogKind::TimedIfAllEvents);
  m.MessageLines.clear();
  result.saved = true;
  result.number = header.Number;
  result.exitCode = GoneExit(node);
  return result;
}

// Puts (R) before the subject once: MEETING ON FRIDAY becomes (R)MEETING ON FRIDAY, and a reply to
// that keeps it unchanged. Cutting the rest to 22 characters keeps the whole within 25. A
// protected message shows a fixed word, so its real subject does not leak into the reply.
std::string ReplySubject(const std::string& subject, bool protectedMessage) {
  const std::string shown = protectedMessage ? "<PROTECTED>" : subject;
  if (shown.rfind("(R)", 0) == 0) return shown;
  return "(R)" + shown.substr(0, 22);
}

// Takes the first letters of the first two words: JANE ROE gives JR, a single name gives one
// letter, and MARY ANN LEE gives MA. The stored sender SYSOP is replaced by the sysop's own
// initials from the two name arguments.
std::string QuoteInitials(const std::string& sender, const std::string& sysopFirstName,
                          const std::string& sysopLastName) {
  auto initial = [](const std::string& word) {
    const std::string trimmed = TrimBlanks(word);
    return trimmed.empty() ? std::string() : std::string(1, trimmed[0]);
  };
  const std::string name = TrimBlanks(sender);
  if (name == "SYSOP") return initial(sysopFirstName) + initial(sysopLastName);
  const std::size_t blank = name.find(' ');
  return initial(name) + (blank == std::string::npos ? "" : initial(name.substr(blank + 1)));
}

bool QuoteLines(std::vector<std::string>& lines, const std::string& initials, int width,
                std::size_t maxLines) {
  // The lines are wrapped before the marks are added, so a quoted line can be longer than width by
  // the initials and two characters. The width passed in has to leave that room. The result tells
  // whether lines were lost at maxLines.
  const bool cut = RewrapLines(width, lines, maxLines).truncated;
  for (std::string& line : lines) {
    // A third character > marks a line as quoted already, so it keeps its first author. With
    // initials JR, Thank you! becomes JR> Thank you!, while SY> Hello stays as it is.
    if (line.size() < 3 || line[2] != '>') line = initials + "> " + line;
  }
  return cut;
}

// Writes the header block, the text and a closing one-blank line to the export file. Once a step
// fails the remaining writes are skipped, the file is still closed, and false is returned.
bool ExportMessageHeader(Node& node, const Record& header, const std::vector<std::string>& lines) {
  constexpr int kExportFile = 2;  // the work file's number: free while the reader runs
  const std::string security =
      "  Security:" + IntegerText(HeaderSecurity(header, node.config.MinLogonSecurity));
  std::string t = security;
  // The security part is filled to 24 characters so that the conference name starts in a fixed
  // place after it; a longer one is not cut.
  if (t.size() < 24) t.resize(24, ' ');
  std::string received = ReceivedText(header);
  // Text from ReceivedText that starts with a blank and R carries its own label; other text gets
  // one here.
  if (received.rfind(" R", 0) != 0) received = " Rcvd: " + received;
  const std::vector<std::string> block = {
      "   Msg #: " + TrimRight(header.Text(1, 5)) + t + node.cycle.conference.ConferenceName,
      "   From:  " + TrimRight(header.Text(6, 31)) + "      Sent: " + header.Text(68, 8) + " " +
          header.Text(59, 5),
      "   To:    " + TrimRight(header.Text(37, 22)) + "     " + received,
      "   Re:    " + TrimRight(header.Text(76, 25)),
      " "};
  OpenTextFile(node, kExportFile, node.config.MessageExportFileName, 1);
  bool ok = node.cycle.ErrorCode == 0;
  for (const std::string& line : block) {
    if (ok) WriteTextLine(node, kExportFile, line, false);
    ok = ok && node.cycle.ErrorCode == 0;
  }
  for (const std::string& line : lines) {
    if (ok) WriteTextLine(node, kExportFile, line, false);
    ok = ok && node.cycle.ErrorCode == 0;
  }
  if (ok) WriteTextLine(node, kExportFile, " ", false);
  ok = ok && node.cycle.ErrorCode == 0;
  NodeFiles(node).Close(kExportFile);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Addressing.

std::string RecipientWorkFileName(const Node& node) {
  // The node number is part of the name, so nodes sharing a directory keep separate lists. Node 3
  // uses NWRK3 in its work path.
  return node.cycle.core.NodeWorkPath + "NWRK" + node.cycle.core.commandLine.NodeId;
}

namespace {

// One file number serves the receiver list, the distribution lists and the comments file, so each
// has to be closed before the next is opened.
constexpr int kWorkFile = 2;
constexpr int MaxNameAnswer = 30;
constexpr int MaxSubjectLength = 25;
// With the exclamation mark put before it, a password of 14 characters becomes 15 in the header
// field.
constexpr int MaxPasswordLength = 14;

void AppendRecipient(Node& node, const std::string& name, int record) {
  OpenTextFile(node, kWorkFile, RecipientWorkFileName(node), 1);
  // Each receiver is one line, the name, a comma and the user record number, as in JANE ROE,17.
  // Record 0 means that no user record is known.
  if (node.cycle.ErrorCode == 0) WriteTextLine(node, kWorkFile, name + "," + IntegerText(record), false);
  NodeFiles(node).Close(kWorkFile);
  node.cycle.ErrorCode = 0;
}

std::vector<std::pair<std::string, int>> ReadRecipients(Node& node) {
  std::vector<std::pair<std::string, int>> receivers;
  const std::string name = RecipientWorkFileName(node);
  // No work file means no receivers, which is not an error here; Save then falls back on the
  // single receiver it knows.
  if (!FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    return receivers;
  }
  OpenTextFile(node, kWorkFile, name, 0);
  std::string line;
  while (node.cycle.ErrorCode == 0 && receivers.size() < MaxReceivers &&
         NodeFiles(node).ReadLine(kWorkFile, line) == 0) {
    // The last comma divides the line, so a comma inside a name from a distribution list does no
    // harm. Lines without one are skipped.
    const std::size_t comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    const long long record = RoundHalfEven(Val(line.substr(comma + 1)));
    // A number outside 1-32767 becomes 0, since the record number has to fit 16 bits when
    // NotifyOfMail lends it out. The receiver stays on the list and is just not notified.
    receivers.push_back({line.substr(0, comma),
                         record > 0 && record <= 32767 ? static_cast<int>(record) : 0});
  }
  NodeFiles(node).Close(kWorkFile);
  node.cycle.ErrorCode = 0;
  return receivers;
}

std::string SysopRealName(const NodeConfig& config) {
  // The outer trim matters when one or both names are blank: the joining blank would otherwise
  // remain, and two empty names would not compare as empty in FindAddressee.
  return UpperCase(TrimBlanks(TrimBlanks(config.SysopFirstName) + " " + TrimBlanks(config.SysopLastName)));
}

}  // namespace

// Tells whether a name can be written to and gives its user record, or 0 when there is none. A
// result of true with record 0 is possible: for a sysop without a user record, and when no search
// is made.
bool FindAddressee(Node& node, const std::string& typed, int& recordNumber) {
  recordNumber = 0;
  // With another HashFieldStart the user file is not searched by name, so any name passes with
  // record 0.
  if (node.config.HashFieldStart != 1) return true;
  std::string name = UpperCase(TrimBlanks(typed));
  const std::size_t at = name.find('@');
  // The part from the at sign on is a network address and is not in the user file: JANE ROE @ 120
  // is looked up as JANE ROE.
  if (at != std::string::npos) name = TrimBlanks(name.substr(0, at));
  // Only the whole word SYSOP, or the sysop's own name, is the sysop: "SYSOPHIE JONES" is not.
  const bool sysop = name == "SYSOP" || (!SysopRealName(node.config).empty() &&
                                         name == SysopRealName(node.config));
  // The sysop's user record stands under his logon name, so SYSOP and his real name are translated
  // before the search.
  if (sysop) name = SysopLogonName(node.config);
  if (name.size() <= 1) return false;
  CallerState& c = node.cycle.caller;
  // The search works through the caller's own fields. The record number, buffer and new-user slot
  // are saved here and restored after it; otherwise the caller would go on with the addressee's
  // record.
  const int16_t ownNumber = c.CallerRecordNumber;
  const UserRecord ownRecord = c.UserRecordBuffer;
  const bool ownSlotReused = c.NewUserSlotReused;
  const std::string ownSlotKey = c.NewUserSlotKey;
  const FindUserResult result = FindUserInFile(node, name, "");
  c.CallerRecordNumber = ownNumber;
  c.UserRecordBuffer = ownRecord;
  c.NewUserSlotReused = ownSlotReused;
  c.NewUserSlotKey = ownSlotKey;
  node.cycle.ErrorCode = 0;
  if (result.found) {
    recordNumber = result.record;
    return true;
  }
  return sysop;  // a sysop missing from the file still counts as found
}

// Goes through the user file in record order and offers each name containing the typed part. On
// true, name holds the full name chosen; on false it is unchanged. The caller's own record number
// and buffer are back in place on return after a search.
bool FindUserByNamePart(Node& node, std::string& name) {
  CallerState& c = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const std::string part = UpperCase(TrimBlanks(name));
  if (part.empty()) return false;
  const int16_t ownNumber = c.CallerRecordNumber;
  const UserRecord ownRecord = c.UserRecordBuffer;
  const int16_t size = OpenUserFile(node);
  const std::string sysop = SysopLogonName(node.config);
  bool taken = false;
  int16_t spinner = 0;
  SendLineWithEnds(node, "Searching  ", 0);
  for (int16_t r = 1; r <= size && !taken; ++r) {
    ShowSpinner(node, spinner);
    if (node.gone()) break;
    // A record that cannot be read is passed over, so one bad slot does not end the search.
    if (ReadUserRecord(node, r) != 0) continue;
    const std::string candidate = UpperCase(TrimBlanks(c.UserRecordBuffer.UserRecName()));
    if (candidate.empty()) continue;
    // A full match is taken without a question.
    if (candidate == part) {
      name = candidate;
      taken = true;
      break;
    }
    const std::size_t at = candidate.find(part);
    // The sysop's logon name is not offered, since AskAddressee refuses it as an addressee.
    if (at == std::string::npos || candidate == sysop) continue;
    EraseCallerLine(node, 79);
    // The matching part is shown in the emphasis colour: for ROE in JANE ROE the text before it,
    // the coloured part and the rest are joined again.
    const std::string shown = candidate.substr(0, at) + t.EmphasisColor +
                              candidate.substr(at, part.size()) + t.NormalColor +
                              candidate.substr(at + part.size());
    t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
    node.cycle.OutputLine = "Send to: " + shown + " ( Y)es, [N])o, A)bort )";
    GetNextAnswer(node);
    if (node.gone()) break;
    const std::string answer = UpperCase(TrimBlanks(CurrentAnswer(node)));
    if (!answer.empty() && answer[0] == 'Y') {
      name = candidate;
      taken = true;
    } else if (!answer.empty() && answer[0] == 'A') {
      break;
    }
    // Any other answer, an empty one too, goes on to the next record.
    SendLineWithEnds(node, "Searching  ", 0);
  }
  SendLineEnds(node, 1);
  c.CallerRecordNumber = ownNumber;
  c.UserRecordBuffer = ownRecord;
  // This read fills the buffer from the file, so the saved copy is put in once more after it.
  // Without that, changes not yet written to the caller's record would be replaced by the stored
  // version.
  ReadUserRecord(node, ownNumber);
  c.UserRecordBuffer = ownRecord;
  node.cycle.ErrorCode = 0;
  return taken;
}

// Collects the receivers into the work file and returns a summary: the single name, the word
// (list) for several, or an empty addressee when the caller quits. The given name is tried first
// without a question; if it is refused, the prompt takes over.
AddresseeAnswer AskAddressee(Node& node, const std::string& given, const std::string& sender,
                             const AddresseeOptions& options) {
  AddresseeAnswer out;
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& config = node.config;
  const bool networked = node.cycle.conference.NetworkedMessageBase;
  const std::string self = UpperCase(TrimBlanks(sender));
  // Receivers left from an earlier message would be read back at the save, so the list starts from
  // nothing.
  DeleteFileIfExists(node, RecipientWorkFileName(node));
  node.cycle.ErrorCode = 0;
  // It is used up on the first pass, so a refused name does not come round again.
  std::string pending = UpperCase(TrimBlanks(given));
  auto gone = [&] {
    out.exitCode = GoneExit(node);
    out.addressee.clear();
    return out;
  };
  for (;;) {
    std::string name;
    if (!pending.empty()) {
      name = pending;
      pending.clear();
    } else {
      SendLineEnds(node, 1);
      t.PromptTurboKey = 0;
      node.cycle.OutputLine = std::string("To ") + (options.allAllowed ? "A)ll," : "") +
                              (networked ? "" : "(S)ysop,") +
                              (options.distributionAllowed ? "D)istribution," : "") +
                              " or name (2 Char. Min.) ([ENTER] quits)";
      // Names contain blanks, so the answer has to be taken as one line and not split into stacked
      // words.
      t.WholeLineAnswer = true;
      GetNextAnswer(node);
      if (node.gone()) return gone();
      const std::string answer = t.InputWordCount > 0 ? CurrentAnswer(node) : "";
      // An empty answer ends the question but keeps the receivers already written, for instance
      // after a yes to another carbon copy.
      if (TrimBlanks(answer).empty()) break;
      if (answer.size() > MaxNameAnswer) {
        SendLine(node, "30 Char. Max");
        continue;
      }
      if (answer[0] == ' ') {
        SendLineEnds(node, 1);
        SendLine(node, "Name can't begin with a SPACE");
        SendLineEnds(node, 1);
        continue;
      }
      for (char ch : answer) {
        // Commas are dropped because the comma separates the name from the record number in the
        // work file.
        if (ch != ',') name += ch;
      }
      name = UpperCase(TrimBlanks(name));
      if (name == "A" && options.allAllowed) name = "ALL";
      else if (name == "S") name = "SYSOP";
      else if (name == "D" && options.distributionAllowed) {
        // A distribution list: every name in it is a receiver.
        for (;;) {
          if (!node.cycle.caller.ExpertMode) {
            ShowFile(node, HelpFileName(config, config.DistributionHelpName), DisplayStyle::Stoppable);
          }
          if (node.gone()) return gone();
          std::string list;
          for (;;) {
            t.PromptTurboKey = 0;
            node.cycle.OutputLine = "Use what distribution list (H)elp)";
            GetNextAnswer(node);
            if (node.gone()) return gone();
            list = UpperCase(TrimBlanks(t.InputWordCount > 0 ? CurrentAnswer(node) : ""));
            if (list.empty() || list == "?" || list == "H") break;
            // A list name is a bare name: no drive, no path, no device.
            if (CheckTransferFileName(node, list) != TransferNameKind::Good) {
              continue;
            }
            const std::string file = config.DistributionListDirectory + list + ".LST";
            if (!FileExists(node, file)) {
              node.cycle.ErrorCode = 0;
              SendLine(node, list + " not found!");
              continue;
            }
            break;
          }
          // A request for help goes round again, which shows the help file to callers who are not
          // experts.
          if (list == "?" || list == "H") continue;
          if (list.empty()) break;
          std::vector<std::string> names;
          OpenTextFile(node, kWorkFile, config.DistributionListDirectory + list + ".LST", 0);
          // The names are read in full and the list closed before any receiver is written, because
          // both files use the same number.
          while (node.cycle.ErrorCode == 0 && names.size() < MaxReceivers) {
            ReadTextLines(node, kWorkFile, 1);
            if (node.cycle.ErrorCode != 0) break;
            const std::string entry = UpperCase(TrimBlanks(node.cycle.OutputLine));
            if (!entry.empty()) names.push_back(entry);
          }
          NodeFiles(node).Close(kWorkFile);
          node.cycle.ErrorCode = 0;
          for (const std::string& entry : names) {
            int record = 0;
            // Names from a list are taken without questions. One that is not found is still added,
            // with record 0, and so gets no mail notice.
            FindAddressee(node, entry, record);
            AppendRecipient(node, entry, record);
            ++out.headerCount;
            out.recordNumber = record;
            out.found = true;
          }
          break;
        }
        // A list choice that added receivers ends the dialogue; leaving the list question with
        // none so far returns to the To prompt.
        if (out.headerCount > 0) break;
        continue;
      }
    }

    // Checking the name.
    int record = 0;
    bool found = true;
    // ALL, with or without an address after it, and UUCP in a networked base are not users, so
    // they skip the lookup. So does any name when the user file is not searched by name.
    const bool passes = (networked && name == "UUCP") || name == "ALL" || name.rfind("ALL ", 0) == 0 ||
                        config.HashFieldStart != 1;
    if (!passes) {
      const std::string bare = TrimBlanks(name.substr(0, name.find(" @")));
      found = FindAddressee(node, bare, record);
      bool alias = false;
      if (!found) {
        const AliasAddressee owner = ResolveAliasAddressee(node, bare);
        if (node.gone()) return gone();
        if (owner.found) {
          // The message is addressed to the alias (the whole of it when a part was typed);
          // the record is its owner's.
          alias = true;
          const std::size_t network = name.find(" @");
          // The network part of the typed name is kept behind the full alias, while the real
          // owner's name is used for the lookup alone and is not shown.
          name = owner.alias + (network == std::string::npos ? "" : name.substr(network));
          found = FindAddressee(node, owner.realName, record);
        }
      }
      // The sysop is to be addressed as SYSOP. His logon name is reported as inactive and the To
      // question is asked again.
      if (name == SysopLogonName(config)) {
        SendLine(node, name + " not active user.");
        continue;
      }
      // The search by part of a name runs for local bases only, and not when an alias matched or
      // the configuration turned it off.
      if (!found && !networked && !alias && config.AddresseeSearchOff == 0) {
        SendLineWithEnds(node, "Send to: ", 0);
        std::string part = bare;
        if (FindUserByNamePart(node, part)) {
          name = part;
          found = FindAddressee(node, name, record);
        }
        if (node.gone()) return gone();
      }
      // A reply goes to its addressee even if he is no longer in the user file; for other messages
      // the caller has to confirm.
      if (!found && !options.reply) {
        EraseCallerLine(node, 79);
        SendLine(node, "No match found for: " + name);
        const bool anyway = AskYesNo(node, "Send anyway (Y,[N])", false, true);
        if (node.gone()) return gone();
        if (!anyway) continue;
      }
    }
    if (name == "SYSOP") ++node.cycle.core.StatsSysopMessages;
    // The comparison uses the sender argument, so a caller under an alias is matched against the
    // name passed in.
    if (name == self) {
      const bool yes = AskYesNo(node, "Really send this to YOURSELF (Y,[N])", false, true);
      if (node.gone()) return gone();
      if (!yes) continue;
    }
    AppendRecipient(node, name, record);
    ++out.headerCount;
    out.addressee = name;
    out.recordNumber = record;
    out.found = found;
    // A further receiver is offered only when lists are allowed and the limit is not reached. ALL
    // ends the list because it already covers everybody, and a reply keeps its single addressee.
    if (name == "ALL" || name.rfind("ALL ", 0) == 0 || !options.distributionAllowed ||
        options.reply || options.noCarbonCopy || out.headerCount >= static_cast<int>(MaxReceivers)) {
      break;
    }
    const bool more = AskYesNo(node, "Carbon copy to another (Y,[N])", false, true);
    if (node.gone()) return gone();
    if (!more) break;
  }
  if (out.headerCount == 0) out.addressee.clear();
  else if (out.headerCount > 1) out.addressee = "(list)";
  return out;
}

// Returns the password field for the message: ^KILL^ for an unrestricted one, ^READ^ for receiver
// only, or an exclamation mark and the password in upper case. An empty string means that the
// caller wants to edit more, and no value means that he is gone.
std::optional<std::string> AskMessagePrivacy(Node& node, const std::string& receiver,
                                             const std::string& password) {
  TerminalState& t = node.cycle.terminal;
  const std::string letters = UpperCase(node.cycle.messages.PrivacyLetters);
  const bool toAll = UpperCase(TrimBlanks(receiver)) == "ALL";
  // A message to ALL cannot keep a private setting from an earlier round, so its field starts
  // empty.
  std::string field = toAll ? "" : TrimBlanks(password);
  for (;;) {
    std::string choices;
    if (letters.find('U') != std::string::npos) choices += " (U)nrestricted,";
    if (!toAll) {
      if (letters.find('R') != std::string::npos) choices += " (R)eceiver Only,";
      if (letters.find('P') != std::string::npos) choices += " (P)assworded,";
    }
    // The earlier choice becomes the default: ^READ^ gives R, a field starting with an exclamation
    // mark gives P, the rest U.
    const char fallback = field == "^READ^" ? 'R' : (!field.empty() && field[0] == '!') ? 'P' : 'U';
    const std::string marker = std::string("(") + fallback + ")";
    const std::size_t at = choices.find(marker);
    // The default is shown in square brackets, so (R)eceiver Only becomes [R]eceiver Only when R
    // is the fallback. A choice that is not offered leaves the line as it is.
    if (at != std::string::npos) choices.replace(at, 3, std::string("[") + fallback + "]");
    t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
    node.cycle.OutputLine = "Make msg" + choices + " (E)dit more, H)elp";
    GetNextAnswer(node);
    if (node.gone()) return std::nullopt;
    const std::string answer = FirstAnswerWord(node);
    const char letter = answer.empty() ? fallback : answer[0];
    if (letter == 'E') return std::string();
    if (letter == 'H') {
      ShowFile(node, node.config.HelpFilePrefix + node.config.PrivacyHelpName, DisplayStyle::Stoppable);
      if (node.gone()) return std::nullopt;
      continue;
    }
    // A letter that is not among the configured ones brings the question again, the default
    // included.
    if (letters.find(letter) == std::string::npos) continue;
    if (letter == 'U') return std::string("^KILL^");
    if (toAll) {
      SendLine(node, "Msg to ALL cannot be private");
      continue;
    }
    if (letter == 'R') {
      SendLine(node, "Sending private mail to " + receiver);
      return std::string("^READ^");
    }
    if (letter != 'P') continue;
    const bool use = AskYesNo(node, "Receiver(s) MUST know password to read msg.  Use password (Y,[N])",
                              false, true);
    if (node.gone()) return std::nullopt;
    if (!use) {
      ShowFile(node, node.config.HelpFilePrefix + node.config.PrivacyHelpName, DisplayStyle::Stoppable);
      if (node.gone()) return std::nullopt;
      continue;
    }
    for (;;) {
      t.PromptTurboKey = 0;
      node.cycle.OutputLine = "Password";
      GetNextAnswer(node);
      if (node.gone()) return std::nullopt;
      const std::string typed = TrimBlanks(t.InputWordCount > 0 ? CurrentAnswer(node) : "");
      if (static_cast<int>(typed.size()) > MaxPasswordLength) {
        SendLine(node, IntegerText(MaxPasswordLength) + " Chars. max");
        continue;
      }
      if (typed.empty()) {
        // An empty answer keeps the password chosen before, shown without its mark. Without an
        // earlier one the question is repeated.
        if (!field.empty() && field[0] == '!') {
          SendLine(node, "Password is " + field.substr(1));
          return field;
        }
        continue;
      }
      return "!" + UpperCase(typed);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The entry.

namespace {

using Kind = EntryRequest::Kind;

class MessageEntry {
 public:
  // The request and the node's state are held by reference, so they must outlive the object;
  // RunMessageEntry keeps it for one call.
  MessageEntry(Node& node, EntryRequest& request)
      : node_(node), t_(node.cycle.terminal), m_(node.cycle.messages), c_(node.cycle.caller),
        r_(request) {}

  int16_t Run() {
    const int16_t code = Body();
    target_.protectedLines = 0;
    return code;
  }

 private:
  bool IsComment() const {
    return r_.kind == Kind::Comment || r_.kind == Kind::ForgottenPasswordComment;
  }
  bool IsDescription() const { return r_.kind == Kind::Description; }
  bool IsReplyOrForward() const { return r_.kind == Kind::Reply || r_.kind == Kind::Forward; }
  std::string Work() const { return IsComment() ? "comment" : "message"; }

  // Prepares the entry and hands over to Edit. The order matters: the index supplies the counts
  // for the room check, the room decides whether a comment goes to a file, and that decides which
  // space is measured and whether a receiver is written.
  int16_t Body() {
    if (IsDescription()) return Description();
    if (IsComment()) {
      if (node_.cycle.conference.NetworkedMessageBase) {
        SendLineEnds(node_, 1);
        SendLine(node_, "Cannot leave a comment to SysOp in Networked message base!");
        return GoneExit(node_);
      }
      subject_ = r_.kind == Kind::ForgottenPasswordComment ? "FORGOTTEN PASSWORD" : "COMMENT";
      receiver_ = "SYSOP";
    } else {
      subject_ = r_.subject;
      receiver_ = r_.receiver;
    }
    // A forwarded message keeps the sender named in the request; otherwise the caller's current
    // name is used.
    sender_ = r_.kind == Kind::Forward && !r_.sender.empty() ? r_.sender : c_.CallerName;
    if (const int16_t code = LoadMessageIndex(node_)) return code;

    MessageRoom room = Room();
    if (!IsComment() && room == MessageRoom::kJoinConference) {
      // A main board kept for one message sends its writers to a conference; the entry
      // goes on there. A subboard needs the node set-up first: the message part's caller
      // acts on the outcome left in ConferenceCommandCode.
      const int16_t outcome = RunConferenceEntry(node_, conference_entry::AskAndJoin);
      if (outcome != conference_outcome::Joined) {
        if (outcome != conference_outcome::NodeSetup) node_.cycle.core.ConferenceCommandCode = 0;
        return GoneExit(node_);
      }
      node_.cycle.core.ConferenceCommandCode = 0;
      if (r_.kind != Kind::Forward || r_.sender.empty()) sender_ = c_.CallerName;  // an alias
      // The join changed the message file, so index and room are worked out again for the
      // conference.
      if (const int16_t code = LoadMessageIndex(node_)) return code;
      room = Room();
    }
    // A comment is never turned away for lack of message room: it goes to the comments file
    // instead, as it also does when the configuration does not store comments as messages.
    if (IsComment() && (room != MessageRoom::kRoom || node_.config.CommentsAsMessages == 0)) {
      const std::string& letters = node_.cycle.core.CommandLetters;
      // The caller may know the command by another letter, so it is looked up by position in the
      // configured letters; E serves when the string is too short.
      const std::string letter =
          letters.size() >= command::EnterMessage ? letters.substr(command::EnterMessage - 1, 1) : "E";
      const bool yes = AskYesNo(node_, "Want a Reply?  Use " + letter +
                                           " instead.  Leave a comment (Y,[N])", false, true);
      if (const int16_t gone = GoneExit(node_)) return gone;
      if (!yes) {
        SendLineEnds(node_, 1);
        return GoneExit(node_);
      }
      toFile_ = true;
    }
    // The two outcomes about space are let through here, because Space below measures again and
    // gives the message for them.
    if (!IsComment() && room != MessageRoom::kRoom && room != MessageRoom::kNoRoomOnDisk &&
        room != MessageRoom::kNoRoomInFile) {
      const std::string text = MessageRoomText(room, false);
      if (!text.empty()) SendLine(node_, text);
      return GoneExit(node_);
    }
    password_ = IsReplyOrForward() ? r_.password : "";
    // Room on the disk or in the file.
    if (const MessageRoom space = Space(); space != MessageRoom::kRoom) {
      SendLine(node_, MessageRoomText(space, IsComment()));
      // The pause leaves the caller time to read the refusal.
      node_.platform.clock->SleepMillis(2000);
      return GoneExit(node_);
    }
    // Quoted or forwarded text loaded beforehand has to survive; otherwise the lines of an earlier
    // message are removed.
    if (!r_.linesLoaded) m_.MessageLines.clear();

    // The addressee.
    if (!IsComment()) {
      const bool mayEnter = c_.CallerSecurity >= node_.config.CommandSecurity[command::EnterMessage];
      AddresseeOptions options;
      options.distributionAllowed = node_.config.DistributionListsAllowed != 0 && mayEnter &&
                                    r_.kind != Kind::Reply;
      // ALL is offered only where unrestricted messages are, since a message to ALL cannot be
      // private.
      options.allAllowed = UpperCase(m_.PrivacyLetters).find('U') != std::string::npos;
      options.reply = r_.kind == Kind::Reply;
      // Only a reply brings its addressee along; a forwarded message asks for a new one.
      const std::string given = r_.kind == Kind::Reply ? receiver_ : "";
      const AddresseeAnswer answer = AskAddressee(node_, given, c_.CallerName, options);
      if (answer.exitCode != 0) return answer.exitCode;
      if (answer.addressee == "SYSOP" && node_.cycle.conference.NetworkedMessageBase) {
        SendLineEnds(node_, 1);
        SendLine(node_, "Cannot leave a comment to SysOp in Networked message base!");
        return GoneExit(node_);
      }
      if (answer.addressee.empty()) return GoneExit(node_);
      receiver_ = answer.addressee;
    } else {
      DeleteFileIfExists(node_, RecipientWorkFileName(node_));
      node_.cycle.ErrorCode = 0;
      // A comment kept as a message gets SYSOP as its receiver with record 0, so no mail notice is
      // sent. One bound for the comments file needs no receiver.
      if (!toFile_) AppendRecipient(node_, "SYSOP", 0);
    }

    // The subject.
    if (!IsComment() && !IsReplyOrForward()) {
      if (const int16_t code = AskSubject()) return code;
    }
    target_.work = Work();
    target_.receiver = receiver_;
    target_.subject = subject_;
    target_.forward = r_.kind == Kind::Forward;
    target_.reply = r_.kind == Kind::Reply;
    target_.protectedLines = r_.protectedLines;
    // The editor can change the subject through this callback. It captures the object, which stays
    // alive until Run returns.
    target_.reviseSubject = [this] { return AskSubject(); };
    return Edit();
  }

  MessageRoom Room() {
    MessageRoomFacts facts;
    facts.messageCount = m_.MessageCount;
    facts.maxActiveMessages = m_.MaxActiveMessages;
    facts.highestMessageNumber = m_.HighestMessageNumber;
    facts.mainFile = m_.MessageFileName == m_.MainMessageFileName;
    facts.nextFreeRecord = m_.NextFreeRecord;
    facts.lastMessageRecord = m_.LastMessageRecord;
    facts.measureDisk = false;
    facts.freeDiskBytes = 0;
    const MessageRoom room = CheckMessageRoom(facts);
    // A full message file is no obstacle when the file may grow; the disk is then measured by
    // Space.
    return room == MessageRoom::kNoRoomInFile && node_.config.ExtendableMessageFile != 0
               ? MessageRoom::kRoom
               : room;
  }

  MessageRoom Space() {
    MessageRoomFacts facts;
    // A count of 0 against a limit of 1 keeps the number of messages out of this check, so it
    // turns on space alone.
    facts.messageCount = 0;
    facts.maxActiveMessages = 1;
    facts.nextFreeRecord = m_.NextFreeRecord;
    facts.lastMessageRecord = m_.LastMessageRecord;
    // The disk matters when the message file may grow or the text goes to the comments file;
    // otherwise the records left in the file decide.
    facts.measureDisk = node_.config.ExtendableMessageFile != 0 || toFile_;
    if (facts.measureDisk) {
      const std::string target = toFile_ ? node_.config.CommentsFileName : m_.MessageFileName;
      int drive = 0;
      if (target.size() >= 2 && target[1] == ':') {
        // Drives are numbered from 1, so a name starting with C: gives 3. A name without a drive
        // letter leaves 0.
        drive = std::toupper(static_cast<unsigned char>(target[0])) - 'A' + 1;
      }
      int freeClusters = 0, bytesPerSector = 0, totalClusters = 0;
      GetDiskFree(node_, drive, freeClusters, bytesPerSector, totalClusters);
      facts.freeDiskBytes = static_cast<int64_t>(drive) * freeClusters * bytesPerSector;
      node_.cycle.ErrorCode = 0;
    }
    return CheckMessageRoom(facts);
  }

  // The subject question; an exit code (3: aborted).
  int16_t AskSubject() {
    for (;;) {
      t_.PromptTurboKey = 0;
      t_.WholeLineAnswer = true;
      node_.cycle.OutputLine = subject_.empty() ? "Subject" : "Change subject from " + subject_ + " to";
      GetNextAnswer(node_);
      if (const int16_t gone = GoneExit(node_)) return gone;
      const std::string answer = TrimBlanks(t_.InputWordCount > 0 ? CurrentAnswer(node_) : "");
      if (static_cast<int>(answer.size()) > MaxSubjectLength) {
        SendLine(node_, "25 chars max");
        continue;
      }
      if (answer.empty()) {
        // An empty answer keeps a subject that already exists. Only a message without one leads to
        // the abort question, and a no to that asks for the subject again.
        if (!subject_.empty()) return 0;
        const bool abort = AskYesNo(node_, "Abort " + Work() + " (Y,[N])", false, true);
        if (const int16_t gone = GoneExit(node_)) return gone;
        if (abort) return message_exit::Aborted;
        continue;
      }
      subject_ = UpperCase(answer);
      target_.subject = subject_;
      return 0;
    }
  }

  // Runs the chosen editor until the message is saved, aborted or the caller is lost. Save
  // returning no value means back to the same editor with the text kept in MessageLines.
  int16_t Edit() {
    bool fullScreen = false;
    if (t_.GraphicsLetter == "C" || !t_.ColorsOff) {
      fullScreen = AskYesNo(node_, "Use the ANSI Full Screen Editor (Y,[N])", false, true);
      if (const int16_t gone = GoneExit(node_)) return gone;
    }
    while (fullScreen) {
      std::string subject = subject_;
      const int16_t outcome =
          RunFullScreenEditor(node_, receiver_, subject, target_.protectedLines);
      // The editor may change the subject, so its copy is taken back into both the entry and the
      // line editor's target.
      subject_ = subject;
      target_.subject = subject_;
      if (outcome == -2) return message_exit::SleepDisconnect;
      if (outcome == -1) return message_exit::LostWhileTyping;
      // A sysop key forced the caller off: nothing is saved, as in the line editor.
      if (outcome < 0) return message_exit::NegativeMode;
      // The negative outcomes have returned by now, so the mode can be cleared for the save
      // questions.
      node_.cycle.ModeWord = 0;
      if (outcome == 2) {
        SendLine(node_, "Aborted");
        return Aborted();
      }
      // Of the outcomes still possible, 1 saves; the others go on to the line editor with the text
      // as it stands.
      if (outcome != 1) {
        fullScreen = false;
        break;
      }
      const std::optional<int16_t> saved = Save();
      if (saved) return *saved;
      // A refusal printed by the save would vanish when the full screen is drawn again, so it
      // stays visible for two seconds.
      node_.platform.clock->SleepMillis(2000);
    }
    bool startTyping = true;
    // Quoted text can fill the message from the start. The line editor then begins without typing,
    // and a reply shows its lines so that the caller can choose which to delete.
    if (static_cast<int>(m_.MessageLines.size()) >= std::max<int>(m_.MaxMessageLines, 1)) {
      SendLine(node_, "Msg cannot exceed" + IntegerText(m_.MaxMessageLines) + " lines! ");
      if (r_.kind == Kind::Reply) {
        SendLine(node_, "Please delete unneeded lines, then [C] continues reply");
        SendLine(node_, EditorRuler(c_.RightMargin));
        CallerTextFilter filter;
        for (std::size_t i = 0; i < m_.MessageLines.size(); ++i) {
          SendLine(node_, filter.Filter(m_.MessageLines[i]));
        }
      }
      startTyping = false;
    }
    for (;;) {
      const EditorResult result = RunLineEditor(node_, target_, startTyping);
      // After a save that was not carried out the caller comes back to the editor without being
      // put into typing again.
      startTyping = false;
      if (result.end == EditorEnd::Exit) return result.exitCode;
      if (result.end == EditorEnd::Abort) return Aborted();
      const std::optional<int16_t> saved = Save();
      if (saved) return *saved;
    }
  }

  int16_t Aborted() {
    m_.MessageLines.clear();
    m_.MessageLineCount = 0;
    return GoneExit(node_);
  }

  // The save; nothing when the caller goes back to editing.
  std::optional<int16_t> Save() {
    if (toFile_) return SaveComment();
    // The same rule stands in SaveMessage; testing it here spares the caller the privacy question
    // for a message that will be refused.
    if (receiver_.substr(0, 31).find("UUCP") != std::string::npos &&
        (m_.MessageLines.empty() || TrimBlanks(m_.MessageLines.front()).empty())) {
      SendLineEnds(node_, 1);
      SendLine(node_, "CAN NOT save messages that begin with BLANK lines");
      SendLine(node_, "DELETE the BLANK line(s) or ABORT the message");
      return std::nullopt;
    }
    // Comments skip the privacy question and are always for the receiver only.
    std::string password = "^READ^";
    if (!IsComment()) {
      const std::optional<std::string> asked = AskMessagePrivacy(node_, receiver_, password_);
      if (!asked) return GoneExit(node_);
      if (asked->empty()) return std::nullopt;
      password = *asked == "^KILL^" ? "" : *asked;
      // The choice is remembered so that it becomes the default if the save is refused and the
      // caller saves again. An unrestricted message is kept as an empty string here and written as
      // ^KILL^ below.
      password_ = password;
    }
    MessageDraft draft;
    draft.sender = sender_;
    draft.subject = UpperCase(subject_);
    draft.password = password == "" ? "^KILL^" : password;
    draft.receivers = ReadRecipients(node_);
    if (draft.receivers.empty()) draft.receivers.push_back({receiver_, 0});
    // Trailing blank lines are dropped from the copy alone, so the caller's text is unchanged if
    // he returns to the editor.
    draft.lines = m_.MessageLines;
    while (!draft.lines.empty() && TrimBlanks(draft.lines.back()).empty()) draft.lines.pop_back();
    const SaveResult result = SaveMessage(node_, draft);
    // Not saved, no exit code and the caller still there is SaveMessage's sign for a refusal he
    // can mend, so the text is kept for editing.
    if (!result.saved && result.exitCode == 0 && !node_.gone()) return std::nullopt;
    SendLineEnds(node_, 1);
    m_.MessageLines.clear();
    m_.MessageLineCount = 0;
    return result.exitCode;
  }

  int16_t SaveComment() {
    CoreState& s = node_.cycle.core;
    const std::string file = node_.config.CommentsFileName;
    // The lock is taken for the file named here, so the name has to be set before the lock action.
    s.AppendLockTarget = file;
    if (!NodeLockAction(node_, LockAction::LockAppend)) return message_exit::NegativeMode;
    OpenTextFile(node_, kWorkFile, file, 1);
    bool ok = node_.cycle.ErrorCode == 0;
    SendLine(node_, c_.CallerFirstName + ", Thanks for the comments!");
    const LocalTime now = node_.platform.clock->Now();
    // Hours are shown on a twelve-hour clock: 0 and 12 give 12, and 13 gives 1 with PM.
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    const std::string stamp = c_.CallerName + " " + TwoDigits(now.month) + "-" + TwoDigits(now.day) +
                              "-" + TwoDigits(now.year % 100) + " " + TwoDigits(hour12) + ":" +
                              TwoDigits(now.minute) + (now.hour < 12 ? " AM" : " PM") + " Node " +
                              s.commandLine.NodeId;
    auto write = [&](const std::string& text) {
      // After a failed open or write the remaining lines are skipped, and ok still holds the
      // failure when the file is closed.
      if (!ok) return;
      WriteTextLine(node_, kWorkFile, text, false);
      ok = node_.cycle.ErrorCode == 0;
    };
    write(stamp);
    for (const std::string& line : m_.MessageLines) write(line);
    write("\r");
    NodeFiles(node_).Close(kWorkFile);
    // The error is saved before the lock is released, because the release may change ErrorCode; it
    // is put back if the comment could not be written.
    const int error = node_.cycle.ErrorCode;
    NodeLock(node_, LockAction::ReleaseAppend);
    if (node_.cycle.ModeWord == 2) node_.cycle.ModeWord = 0;
    if (!ok) {
      node_.cycle.ErrorCode = error;
      node_.cycle.LineMarker = 1850;
      return message_exit::FileError;
    }
    WriteCallersLog(node_, "Left comment", LogKind::TimedIfAllEvents);
    m_.MessageLines.clear();
    m_.MessageLineCount = 0;
    return GoneExit(node_);
  }

  // Collects extra description lines with the line editor. Nothing is written to the message file:
  // the result stays in MessageLines, while an abort empties it.
  int16_t Description() {
    target_.work = "message";
    target_.description = true;
    m_.MessageLines.clear();
    SendLine(node_, "Continue Description for: " + r_.descriptionFile);
    // IntegerText seems to bring its own leading blank, which is why none stands before the number
    // here.
    SendLine(node_, "You'll have" + IntegerText(m_.MaxMessageLines) + " Extra Lines." +
                        "  Press [ENTER] By Itself for Menu.");
    SendLine(node_, "Line #1: [" + r_.descriptionText + "]");
    if (const int16_t gone = GoneExit(node_)) return gone;
    for (bool startTyping = true;;) {
      const EditorResult result = RunLineEditor(node_, target_, startTyping);
      startTyping = false;
      if (result.end == EditorEnd::Exit) return result.exitCode;
      if (result.end == EditorEnd::Abort) return Aborted();
      return GoneExit(node_);  // S: the lines stay for the upload
    }
  }

  Node& node_;
  TerminalState& t_;
  MessageState& m_;
  CallerState& c_;
  EntryRequest& r_;
  EditorTarget target_;
  std::string subject_;
  std::string receiver_;
  std::string sender_;
  // Holds the privacy choice between save attempts; for a reply or forward it starts with the
  // original message's field.
  std::string password_;
  // Set once in Body when a comment goes to the comments file; Space and Save choose their target
  // by it.
  bool toFile_ = false;
};

}  // namespace

int16_t RunMessageEntry(Node& node, EntryRequest& request) {
  MessageEntry entry(node, request);
  return entry.Run();
}

}  // namespace morv
