#include "messages/message_entry.h"

#include <algorithm>

#include "callers/logon_checks.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "messages/message_commands.h"
#include "messages/line_editor.h"
#include "messages/message_dialogue.h"
#include "messages/message_file.h"
#include "messages/message_reader.h"
#include "messages/message_records.h"
#include "platform/dos_files.h"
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
  value = std::clamp(value, 0, 99);
  return std::string(1, static_cast<char>('0' + value / 10)) +
         static_cast<char>('0' + value % 10);
}

bool RecordIsEmpty(const Record& record) {
  return std::all_of(record.bytes().begin(), record.bytes().end(),
                     [](char c) { return c == '\0'; });
}

// The mail-waiting flag in another caller's record, under the user-block lock; the
// caller's own record number is put back afterwards.
void NotifyOfMail(Node& node, const std::string& name, int record) {
  if (record < 1) return;
  CallerState& caller = node.cycle.caller;
  const int16_t own = caller.CallerRecordNumber;
  caller.CallerRecordNumber = static_cast<int16_t>(record);
  PatchCallerRecord(node, [](Record& r) {
    r.SetInt16(57, static_cast<int16_t>(static_cast<uint16_t>(r.Int16(57)) |
                                        user_flags::MailWaiting));
  });
  caller.CallerRecordNumber = own;
  SendLine(node, name + " will be notified of new mail");
}

}  // namespace

SaveResult SaveMessage(Node& node, const MessageDraft& draft) {
  SaveResult result;
  MessageState& m = node.cycle.messages;
  TerminalState& t = node.cycle.terminal;
  if (draft.receivers.empty()) return result;
  const std::string& firstReceiver = draft.receivers.front().first;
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
  if (node.cycle.core.ConferenceCommandCode == 3 || node.gone()) {
    ReleaseMessageFile(node);
    result.exitCode = GoneExit(node);
    return result;
  }
  ReadMessageRecord(node, 1);
  if (RecordIsEmpty(m.MessageRecordBuffer)) {
    // An empty file: closed, deleted and the program told.
    ReleaseMessageFile(node);
    DeleteFileIfExists(node, m.MessageFileName);
    result.exitCode = message_exit::FileMissing;
    return result;
  }
  ReadCheckpointRecord(node);
  const Record checkpoint = m.MessageRecordBuffer;
  TerminalMessageDialogue dialogue;
  RepairCheckpointRecord(node, dialogue);
  t.WordLimit = t.WordIndex;  // stacked answers are dropped
  ++m.HighestMessageNumber;
  ++m.MessageCount;

  const std::size_t receivers = std::min(draft.receivers.size(), MaxReceivers);
  std::vector<std::string> lines = draft.lines;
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
  header.Security = header.ReceiverOnly ? node.config.ReceiverOnlyMessageSecurity
                                        : node.config.MessageSecurity;

  const int32_t first = m.NextFreeRecord;
  m.NextFreeRecord += header.RecordCount;
  m.MessageRecordBuffer = checkpoint;
  WriteCheckpointRecord(node);
  m.MessageIndex.push_back({first, header.Number});
  m.MessageCount = static_cast<int32_t>(m.MessageIndex.size());

  bool written = node.cycle.ErrorCode == 0;
  for (std::size_t i = 0; i < receivers && written; ++i) {
    header.Receiver = draft.receivers[i].first;
    m.MessageRecordBuffer = EncodeHeader(header);
    written = WriteMessageRecord(node, first + static_cast<int32_t>(i));
  }
  for (std::size_t k = 0; k < text.size() && written; ++k) {
    m.MessageRecordBuffer = text[k];
    written = WriteMessageRecord(node, first + static_cast<int32_t>(receivers + k));
  }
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
  if (!node.cycle.core.LocalSession) WriteCallersLog(node, line, LogKind::TimedIfAllEvents);
  m.MessageLines.clear();
  result.saved = true;
  result.number = header.Number;
  result.exitCode = GoneExit(node);
  return result;
}

std::string ReplySubject(const std::string& subject, bool protectedMessage) {
  const std::string shown = protectedMessage ? "<PROTECTED>" : subject;
  if (shown.rfind("(R)", 0) == 0) return shown;
  return "(R)" + shown.substr(0, 22);
}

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
  const bool cut = RewrapLines(width, lines, maxLines).truncated;
  for (std::string& line : lines) {
    if (line.size() < 3 || line[2] != '>') line = initials + "> " + line;
  }
  return cut;
}

bool ExportMessageHeader(Node& node, const Record& header, const std::vector<std::string>& lines) {
  constexpr int kExportFile = 2;  // the work file's number: free while the reader runs
  const std::string security =
      "  Security:" + IntegerText(HeaderSecurity(header, node.config.MinLogonSecurity));
  std::string t = security;
  if (t.size() < 24) t.resize(24, ' ');
  std::string received = ReceivedText(header);
  if (received.rfind(" R", 0) != 0) received = " Rcvd: " + received;
  const std::vector<std::string> block = {
      "   Msg #: " + TrimRight(header.Text(1, 5)) + t + node.cycle.messages.ConferenceName,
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

}  // namespace morv
