/*
 * Reads and changes the message file one 128-byte record at a time, all through the shared
 * MessageRecordBuffer, which each successful read overwrites. OpenMessageFile comes first;
 * ReadCheckpointRecord then loads the counters that the repair, the restore walk and the
 * checkpoint write rely on. The rules on parties, room and kill rights are decided from the values
 * passed in, while ChooseCallerHeader and KillMessage walk a message's run of headers, one for
 * each receiver, and apply them. File results land in ErrorCode, so a later file call can replace
 * the one a caller still wants to see.
 */
#include "messages/message_file.h"

#include <algorithm>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace morv {

namespace {

MessageState& Messages(Node& node) { return node.cycle.messages; }

// The larger of the two sizes is taken so that a text over 15 characters is never cut: "ABC" gains
// 12 blanks, one of 16 stays as it is.
std::string PaddedTo15(std::string text) {
  text.resize(std::max<std::size_t>(text.size(), 15), ' ');
  return text;
}

}  // namespace

void OpenMessageFile(Node& node) {
  OpenRandomFile(node, Messages(node).MessageFileName, kMessageRecordLength,
                 kMessageFileNumber);
}

// The bytes go to a local string first, so a failed read leaves the buffer with its former record.
bool ReadMessageRecord(Node& node, int32_t number) {
  std::string bytes;
  node.cycle.ErrorCode = NodeFiles(node).Get(kMessageFileNumber, number, bytes);
  if (node.cycle.ErrorCode != 0) return false;
  bytes.resize(kMessageRecordLength, '\0');
  Messages(node).MessageRecordBuffer = Record(std::move(bytes));
  return true;
}

bool WriteMessageRecord(Node& node, int32_t number) {
  node.cycle.ErrorCode =
      NodeFiles(node).Put(kMessageFileNumber, number, Messages(node).MessageRecordBuffer.bytes());
  return node.cycle.ErrorCode == 0;
}

bool ReadCheckpointRecord(Node& node) {
  MessageState& m = Messages(node);
  if (!ReadMessageRecord(node, 1)) return false;
  Checkpoint c = DecodeCheckpoint(m.MessageRecordBuffer);
  m.HighestMessageNumber = c.HighestMessageNumber;
  m.ConferenceMinSecurity = c.ConferenceMinSecurity;
  m.CallerCounter = c.CallerCounter;
  m.NextUserRecord = c.NextUserRecord;
  m.FirstHeaderRecord = c.FirstHeaderRecord;
  m.NextFreeRecord = c.NextFreeRecord;
  m.LastMessageRecord = c.LastMessageRecord;
  m.MaxActiveMessages = c.MaxActiveMessages;
  if (m.MessageFileName == m.MainMessageFileName) {
    node.config.NodeCount = static_cast<int16_t>(c.NodeCount);
  }
  // Records 2 to node count + 1 are the node records: the first free record after them is
  // node count + 2. (Moving it to node count + 1 would put the next message over the last
  // node's record.)
  const int32_t firstAfterNodes = node.config.NodeCount + 2;
  // With 2 nodes, records 2 and 3 are theirs, so a stored value of 3 becomes 4.
  if (m.NextFreeRecord < firstAfterNodes) m.NextFreeRecord = firstAfterNodes;
  m.PrivacyLetters =
      PrivacyLettersFor(c, node.cycle.caller.CallerSecurity, node.config.KillAnySecurity);
  return true;
}

// The node count, the message limit and the conference's security are not set here: the encoder
// leaves the first two as the buffer has them, which is one more reason why it must hold record 1.
void WriteCheckpointRecord(Node& node) {
  MessageState& m = Messages(node);
  Checkpoint c;
  c.HighestMessageNumber = m.HighestMessageNumber;
  c.CallerCounter = m.CallerCounter;
  c.NextUserRecord = m.NextUserRecord;
  c.FirstHeaderRecord = m.FirstHeaderRecord;
  c.NextFreeRecord = m.NextFreeRecord;
  c.LastMessageRecord = m.LastMessageRecord;
  EncodeCheckpoint(c, m.MessageRecordBuffer);
  WriteMessageRecord(node, 1);
}

// Changes only the values in memory. With a highest number of 5 and a free area at 40, a header
// numbered 6 that covers 3 records moves them to 6 and 43. The buffer ends up with the last record
// tried, so record 1 has to be read again with ReadMessageRecord before WriteCheckpointRecord;
// ReadCheckpointRecord would bring the old values back.
void RepairCheckpointRecord(Node& node, MessageDialogue& dialogue) {
  MessageState& m = Messages(node);
  // Each step moves on by at least 2 records and needs a higher number, so the walk ends.
  while (ReadMessageRecord(node, m.NextFreeRecord)) {
    const Record& header = m.MessageRecordBuffer;
    // One column is weak proof, as a text record may have a colon there too; the count and the
    // number must also fit before anything is moved.
    if (header.Text(61, 1) != ":") break;
    std::optional<int32_t> count = ParseStoredNumber(header.Text(117, 4));
    if (!count || *count <= 1 || *count >= 100) break;
    std::optional<int32_t> number = ParseStoredNumber(header.Text(2, 4));
    if (!number || *number <= m.HighestMessageNumber) break;
    m.HighestMessageNumber = *number;
    m.NextFreeRecord += *count;
    dialogue.SendLine(node, "Fixing Msg Header");
    if (node.gone()) break;
  }
}

void CheckHeaderRecord(Node& node) {
  node.cycle.CheckResult =
      IsHeaderRecord(Messages(node).MessageRecordBuffer) ? TrueValue : FalseValue;
}

// Columns 6 and 37 are where the sender and receiver fields begin. A sender can also be the
// receiver, so both results may be true.
MessageParties CheckMessageParties(const Record& header, const MessageCaller& caller) {
  MessageParties parties;
  if (!caller.CallerIsSysopByName) {
    const std::string alternative = caller.SysopFlag ? "SYSOP" : "";
    const std::string& name = caller.AliasesActive ? caller.CallerName : caller.LogonCallerName;
    parties.fromCaller = MatchHeaderName(header, name, alternative, 6);
    parties.toCaller = MatchHeaderName(header, name, alternative, 37);
  } else {
    // The sysop is matched by title, full name or logon name; the alias in force is not looked at
    // here.
    parties.fromCaller = MatchHeaderName(header, "SYSOP", caller.SysopFullName, 6) ||
                         MatchHeaderName(header, caller.LogonCallerName, "", 6);
    parties.toCaller = MatchHeaderName(header, "SYSOP", caller.SysopFullName, 37) ||
                       MatchHeaderName(header, caller.LogonCallerName, "", 37);
  }
  return parties;
}

bool AddressedToNewCaller(const Record& header, const MessageCaller& caller) {
  return caller.IsNewCaller && MatchHeaderName(header, "NEWUSER", "", 37);
}

ChosenHeader ChooseCallerHeader(Node& node, int32_t firstHeader, const MessageCaller& caller) {
  MessageState& m = Messages(node);
  ChosenHeader chosen;
  chosen.record = firstHeader;
  if (!ReadMessageRecord(node, firstHeader)) return chosen;
  // A count byte of 0 still stands for one header.
  const int count = std::max(1, HeaderCountByte(m.MessageRecordBuffer));
  const bool killAny = caller.CallerSecurity >= node.config.KillAnySecurity;

  // Copies are kept because each read replaces the buffer, and the choice needs the whole run.
  std::vector<Record> headers;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !ReadMessageRecord(node, firstHeader + i)) break;
    // The count byte may promise more headers than there are, so the first record of another kind
    // ends the run.
    if (!IsHeaderRecord(m.MessageRecordBuffer)) break;
    headers.push_back(m.MessageRecordBuffer);
  }
  chosen.headers = static_cast<int>(headers.size());

  auto partiesOf = [&](const Record& header) {
    MessageParties parties = CheckMessageParties(header, caller);
    if (AddressedToNewCaller(header, caller)) parties.toCaller = true;
    return parties;
  };
  auto active = [](const Record& header) { return header.Byte(116) == kActiveMark; };

  int pick = -1;
  // Say the first header is active for someone else, the second killed for the caller, the third
  // active for the caller: the third is picked, but at the kill-any level the second is.
  for (int i = 0; i < chosen.headers && pick < 0; ++i) {
    if (partiesOf(headers[i]).toCaller && (active(headers[i]) || killAny)) pick = i;
  }
  for (int i = 0; i < chosen.headers && pick < 0; ++i) {
    if (active(headers[i])) pick = i;
  }
  if (pick < 0) pick = 0;

  if (chosen.headers == 0) {
    // Not a header at all: the record itself stands for the message.
    ReadMessageRecord(node, firstHeader);
  } else {
    m.MessageRecordBuffer = headers[pick];
  }
  chosen.record = firstHeader + pick;
  chosen.parties = partiesOf(m.MessageRecordBuffer);
  return chosen;
}

// The limits on messages come before those on space, so a full board is reported as full even when
// the disk is full too.
MessageRoom CheckMessageRoom(const MessageRoomFacts& f) {
  // The test for at least one message keeps an empty board with a limit of 0 open. The number
  // field has four columns, so nothing can follow 9999.
  const bool full = (f.messageCount >= 1 && f.messageCount >= f.maxActiveMessages) ||
                    f.highestMessageNumber >= 9999;
  if (full) {
    return (f.mainFile && f.messageCount == 1) ? MessageRoom::kJoinConference
                                               : MessageRoom::kNoMoreMessages;
  }
  if (f.measureDisk) {
    return f.freeDiskBytes >= 2000 ? MessageRoom::kRoom : MessageRoom::kNoRoomOnDisk;
  }
  // Widened to 64 bits so that adding 5 cannot overflow. With a last record of 100, a free area at
  // 94 has room and one at 95 has not.
  return static_cast<int64_t>(f.nextFreeRecord) + 5 < f.lastMessageRecord
             ? MessageRoom::kRoom
             : MessageRoom::kNoRoomInFile;
}

std::string MessageRoomText(MessageRoom room, bool comment) {
  const std::string what = comment ? "comment" : "message";
  switch (room) {
    case MessageRoom::kNoMoreMessages:
      return "No more messages allowed!  Try tomorrow";
    case MessageRoom::kNoRoomOnDisk:
      return "No room on disk for " + what;
    case MessageRoom::kNoRoomInFile:
      return "No room in file for " + what;
    case MessageRoom::kRoom:
    case MessageRoom::kJoinConference:
      break;
  }
  return "";
}

// The order matters: the kill-any level is tested before the password field, so such a caller is
// only asked to confirm, even for a message with a password.
KillDecision DecideKill(const Record& header, const MessageCaller& caller,
                        int16_t killAnySecurity) {
  KillDecision decision;
  if (caller.CallerSecurity >= killAnySecurity) return decision;  // kConfirm
  std::string password = HeaderPasswordField(header);
  if (password.empty()) {
    decision.right = KillRight::kKillAtOnce;
  } else if (password == "^READ^" || password == "^KILL^") {
    // The name in force only: neither the logon name nor the sysop's names count here.
    bool party = MatchHeaderName(header, caller.CallerName, "", 6) ||
                 MatchHeaderName(header, caller.CallerName, "", 37);
    decision.right = party ? KillRight::kConfirm : KillRight::kNotParty;
  } else {
    // The leading mark is not part of the password to be typed: "!ABC" is stored as "ABC" and 12
    // blanks.
    if (password[0] == '!') password.erase(0, 1);
    decision.right = KillRight::kPassword;
    decision.storedPassword = PaddedTo15(password);
  }
  return decision;
}

void KillMessage(Node& node, int32_t number, int32_t count, const MessageCaller& caller,
                 MessageDialogue& dialogue) {
  MessageState& m = Messages(node);
  const std::string numberText = IntegerText(number);
  const int32_t rows = std::min<int32_t>(count, static_cast<int32_t>(m.MessageIndex.size()));
  int32_t first = 0;
  for (int32_t i = 0; i < rows && first == 0; ++i) {
    // Rows with a number of 0 or below can never be matched, and record 0 serves as "not found"
    // because records count from 1.
    if (number >= 1 && m.MessageIndex[i].number == number) first = m.MessageIndex[i].record;
  }
  if (first == 0) {
    dialogue.SendLine(node, "No such msg #" + numberText);
    return;
  }
  if (!ReadMessageRecord(node, first)) return;
  const int16_t killAny = node.config.KillAnySecurity;
  const int headers = std::max(1, HeaderCountByte(m.MessageRecordBuffer));

  for (int i = 0; i < headers; ++i) {
    const int32_t record = first + i;
    if (!ReadMessageRecord(node, record)) return;
    if (!IsHeaderRecord(m.MessageRecordBuffer)) return;
    if (m.MessageRecordBuffer.Byte(116) == kKilledMark) continue;

    const bool moreFollow = i + 1 < headers;
    const std::string receiver = HeaderReceiver(m.MessageRecordBuffer);
    KillDecision decision = DecideKill(m.MessageRecordBuffer, caller, killAny);
    if (decision.right == KillRight::kNotParty) {
      // A later header may still be addressed to the caller, so the refusal is held back until the
      // last one.
      if (moreFollow) continue;
      dialogue.SendLine(node, "Only sender & receiver can kill");
      return;
    }
    if (decision.right == KillRight::kPassword) {
      bool passed = dialogue.CheckPassword(node, decision.storedPassword);
      if (node.gone() || !passed) return;
    }
    // A right password does not replace the question. Experts skip it only when there is a single
    // header, as with several they must be able to choose which copies go.
    if (decision.right != KillRight::kKillAtOnce && !(headers == 1 && caller.ExpertMode)) {
      bool yes = dialogue.AskYesDefault(
          node, "Really kill msg#" + numberText + " to " + receiver + " ([Y],N)");
      if (node.gone()) return;
      if (!yes) continue;
    }

    // A lock not had leaves ModeWord -1: the header stays as it is and the call ends.
    if (NodeLock(node, LockAction::LockMessageFile) != LockOutcome::Done) return;
    // Read again under the lock: the questions took time, and writing the earlier copy could undo
    // another node's change to this header.
    bool written = ReadMessageRecord(node, record);
    if (written) {
      m.MessageRecordBuffer.SetByte(116, kKilledMark);
      written = WriteMessageRecord(node, record);
    }
    // Kept across the release, which may set its own code, so that the caller sees how the write
    // ended.
    const int error = node.cycle.ErrorCode;
    NodeLock(node, LockAction::ReleaseMessageFile);
    node.cycle.ErrorCode = error;
    if (!written) return;
    const std::string line = "Killed Msg #" + numberText + " to " + receiver;
    dialogue.WriteCallersLog(node, line, LogKind::TimedIfAllEvents);
    dialogue.SendLine(node, line);

    // A receiver removes only the copy addressed to him; the sender and the kill-any level
    // go on through every header.
    if (caller.CallerSecurity < killAny &&
        !MatchHeaderName(m.MessageRecordBuffer, caller.CallerName, "", 6)) {
      return;
    }
  }
}

// Walks the file itself and not the index, stepping by each message's record count: from 4, counts
// of 3 and 5 lead to 7 and 12. A failed read or write ends the call without a line to the sysop
// and leaves restored false.
void RestoreMessage(Node& node, int32_t number, bool& restored, MessageDialogue& dialogue) {
  MessageState& m = Messages(node);
  restored = false;
  const std::string numberText = IntegerText(number);
  // The walk reads the record counts as the file has them; a count below 1 ends it, so it
  // always moves on and stops at the free area.
  int64_t record = m.FirstHeaderRecord;
  while (record < m.NextFreeRecord) {
    if (!ReadMessageRecord(node, static_cast<int32_t>(record))) return;
    const int32_t recordCount = HeaderRecordCount(m.MessageRecordBuffer);
    if (recordCount < 1) break;
    if (HeaderNumber(m.MessageRecordBuffer) == number) {
      // Only the status column says whether the message is dead: the byte 226 elsewhere
      // (a "Γ" in a name, a security level of 226) does not.
      if (m.MessageRecordBuffer.Byte(116) == kKilledMark) {
        m.MessageRecordBuffer.SetByte(116, kActiveMark);
        if (!WriteMessageRecord(node, static_cast<int32_t>(record))) return;
        restored = true;
        dialogue.SendLine(node, "Restored Msg #" + numberText);
      } else {
        dialogue.SendLine(node, "Msg #" + numberText + " not Dead");
      }
      return;
    }
    record += recordCount;
  }
  dialogue.SendLine(node, "No Msg #" + numberText);
}

// The file name, the open file and the buffer all stay switched after the call, so a caller
// working in a conference must open its own file again. An empty text means that the open or the
// read failed.
std::string DescribeNodeUser(Node& node, bool sysopFlag) {
  MessageState& m = Messages(node);
  m.MessageFileName = m.MainMessageFileName;
  OpenMessageFile(node);
  if (node.cycle.ErrorCode != 0) return "";
  if (!ReadMessageRecord(node, node.cycle.core.NodeRecordNumber)) return "";
  NodeRecord record(m.MessageRecordBuffer);
  std::string text = (record.SysopOut() && !sysopFlag) ? "SysOp" : record.ShownName();
  if (!record.NoCityShown()) text += " from " + record.ShownCity();
  return text;
}

}  // namespace morv
