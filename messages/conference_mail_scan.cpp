/*
 * Walks the sysop's list of user file and message file pairs and shows the caller the new messages
 * in each conference whose user file holds his record. ScanConferencesForMail does the walk and
 * handles the answers; the two entry points at the end choose its mode from flags kept in
 * ConferenceState. A scan that stops early leaves its place there for the next one, and a
 * conference chosen with J is only noted, to be joined later through JoinLinkedPending.
 */
#include "messages/conference_mail_scan.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/command_lookup.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "messages/conferences.h"
#include "messages/message_records.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {
namespace {

constexpr int ListFile = 7;
// A mail list names the board's conferences: more pairs than this are no mail list.
constexpr std::size_t MaxPairs = 4096;

struct Pair {
  std::string userFile;
  std::string messageFile;
};

// A list that cannot be opened gives no pairs, and the error code is cleared so that it does not
// outlive this call.
std::vector<Pair> ReadMailList(Node& node, const std::string& name) {
  std::vector<Pair> pairs;
  OpenTextFile(node, ListFile, name, 0);
  if (node.cycle.ErrorCode != 0) {
    node.cycle.ErrorCode = 0;
    return pairs;
  }
  FileTable& files = NodeFiles(node);
  Pair pair;
  // Both names must be read before a pair is kept, so a user file name without a message file at
  // the end of the list is dropped.
  while (pairs.size() < MaxPairs && files.ReadItem(ListFile, pair.userFile) == 0 &&
         files.ReadItem(ListFile, pair.messageFile) == 0) {
    pair.userFile = TrimBlanks(pair.userFile);
    pair.messageFile = TrimBlanks(pair.messageFile);
    pairs.push_back(pair);
  }
  files.Close(ListFile);
  return pairs;
}

// The highest message number of a message file's checkpoint; false when it cannot be read.
bool HighestMessageOf(Node& node, const std::string& name, int32_t& highest) {
  const ResolvedName file = NodeNames(node).Resolve(name);
  if (!file.ok() || file.isDevice()) return false;
  std::ifstream in(file.hostPath, std::ios::binary);
  std::string bytes(kMessageRecordLength, '\0');
  // A file shorter than one record has no whole checkpoint and counts as unreadable.
  if (!in || !in.read(bytes.data(), kMessageRecordLength)) return false;
  highest = DecodeCheckpoint(Record(bytes)).HighestMessageNumber;
  return true;
}

// The conference a member file stands for: its name without the last character, "MAIN"
// for the main board's "USERS".
std::string ConferenceOf(const std::string& userFile) {
  std::string name = UpperCase(DosFileNamePart(userFile));
  if (name == "USERS") return "MAIN";
  // find gives npos for a name without a dot, and erase would throw on that; the minimum turns it
  // into the name's length, which erases nothing.
  name.erase(std::min(name.size(), name.find('.')));
  if (!name.empty()) name.pop_back();
  return name;
}

// Compares the spellings first and then the resolved host paths, so two ways of writing one file
// still match. Empty names match nothing, not even each other.
bool SameHostFile(Node& node, const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (UpperCase(a) == UpperCase(b)) return true;
  const ResolvedName x = NodeNames(node).Resolve(a);
  const ResolvedName y = NodeNames(node).Resolve(b);
  return x.ok() && y.ok() && !x.hostPath.empty() && x.hostPath == y.hostPath;
}

// The caller's record in another user file marked deleted, under that file's user-file lock.
bool OmitCaller(Node& node, const std::string& userFile, int16_t number) {
  CallerState& caller = node.cycle.caller;
  const std::string current = caller.CurrentUserFileName;
  // NodeLock is given no file name, so the other file is made the current one while the lock is
  // held.
  caller.CurrentUserFileName = userFile;
  bool done = false;
  if (NodeLock(node, LockAction::LockUserFile) != LockOutcome::NotHad) {
    UserRecord again;
    // Read again under the lock: only the caller's own record is marked.
    if (FindNameInUserFile(node, userFile, caller.LogonCallerName, &again) == number) {
      const ResolvedName file = NodeNames(node).Resolve(userFile);
      std::fstream out(file.hostPath, std::ios::binary | std::ios::in | std::ios::out);
      // The zero byte is built separately because a literal beginning with it would be taken as an
      // empty string. Padding to the full length overwrites all of the old record.
      std::string deleted = std::string(1, '\0') + "deleted user";
      deleted.resize(UserRecordLength, ' ');
      // Record numbers start at 1, so record 3 begins at 2 * UserRecordLength.
      out.seekp(static_cast<std::streamoff>(number - 1) * UserRecordLength);
      done = static_cast<bool>(out.write(deleted.data(), UserRecordLength));
    }
    NodeLock(node, LockAction::ReleaseUserFile);
  }
  // Restored only after the release, so that locking and releasing see the same file name.
  caller.CurrentUserFileName = current;
  return done;
}

}  // namespace

// Keeps the columns aligned: the name is padded to 8, the count or "  No" takes 4, and the mail
// note takes 11 even when blank. "SALES", linked, with 12 new messages and mail gives "*SALES   :
// 12 new message(s) Some to you". A longer name is not cut.
std::string MailScanLine(const std::string& name, bool linked, int32_t newMessages,
                         bool mailToCaller, bool personalFile) {
  std::string padded = name;
  padded.resize(std::max<std::size_t>(8, padded.size()), ' ');
  char count[16];
  std::snprintf(count, sizeof count, "%4ld", static_cast<long>(newMessages));
  std::string line = std::string(linked ? "*" : " ") + padded + ": " +
                     (newMessages > 0 ? std::string(count) : std::string("  No")) +
                     " new message(s) " + (mailToCaller ? "Some to you" : std::string(11, ' '));
  if (personalFile) line += std::string(" - ") + "Personal file(s)";
  return line;
}

// `since` links the conferences with new messages and `personal` those with new mail for the
// caller; either one turns off the question after each line.
void ScanConferencesForMail(Node& node, bool ask, bool since, bool personal) {
  const NodeConfig& c = node.config;
  CallerState& caller = node.cycle.caller;
  MessageState& m = node.cycle.messages;
  TerminalState& t = node.cycle.terminal;
  ConferenceState& conf = node.cycle.conference;
  if (c.HashFieldStart != 1 || caller.CallerRecordNumber < 1 || c.ConfMailList.empty() ||
      !FileExists(node, c.ConfMailList)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  if (ask) {
    const bool yes = AskYesNo(node, "Check conferences for mail/uploads ([Y]" + std::string(",N)"),
                              true, true);
    if (!yes || node.gone()) return;
  }
  SendLineEnds(node, 1);
  SendLine(node, "Checking Message Bases... (* = linked)");
  // In these modes the scan builds the list of linked conferences afresh, so earlier links are
  // dropped first.
  if (since || personal) m.LinkedConferences.clear();
  const std::vector<Pair> pairs = ReadMailList(node, c.ConfMailList);
  const std::size_t count = pairs.size();
  // Where the last scan of this list stopped; a list now shorter starts at its top.
  std::size_t start = 0;
  // The saved place counts only for the same list, compared without regard to case, and only while
  // it lies inside it.
  if (conf.ScanResumeList == UpperCase(c.ConfMailList) && conf.ScanResumePair > 0 &&
      static_cast<std::size_t>(conf.ScanResumePair) < count) {
    start = static_cast<std::size_t>(conf.ScanResumePair);
  }
  const bool savedJump = t.JumpAllowed;
  // Put back after the loop, which is left only by break, so the restore is also reached when the
  // caller is gone.
  t.JumpAllowed = false;
  bool matched = false;
  bool shown = false;
  bool reachedEnd = true;
  std::size_t stopAt = start;
  const std::string logonName =
      caller.LogonCallerName.empty() ? caller.CallerName : caller.LogonCallerName;
  for (std::size_t done = 0; done < count; ++done) {
    // Goes round the list once from the starting place: with 5 pairs and a start of 3 the order is
    // 3, 4, 0, 1, 2.
    const std::size_t at = (start + done) % count;
    const Pair& pair = pairs[at];
    UserRecord record;
    const int16_t number = FindNameInUserFile(node, pair.userFile, logonName, &record);
    int32_t highest = 0;
    // The message file is read before membership is looked at, so an unreadable one ends the scan
    // even for a conference the caller is not in. The next scan begins again at this same pair.
    if (number < 0 || !HighestMessageOf(node, pair.messageFile, highest)) {
      reachedEnd = false;
      stopAt = at;
      break;  // a missing file ends the scan
    }
    if (number == 0) continue;
    matched = true;
    const std::string name = ConferenceOf(pair.userFile);
    const bool current = SameHostFile(node, pair.messageFile, m.MessageFileName);
    const UserOptions options = record.Options();
    bool mail = (options.UserFlagsWord & user_flags::MailWaiting) != 0;
    bool file = (options.UserFlagsWord & user_flags::PersonalFileWaiting) != 0;
    int32_t lastRead = options.LastMessageRead;
    // For the conference the caller is in, the values held in memory replace those read from the
    // user file.
    if (current) {
      mail = caller.MailWaiting;
      file = caller.PersonalFileWaiting;
      lastRead = caller.LastMessageRead;
    }
    int32_t fresh = highest - lastRead;
    // A last-read number beyond the highest message makes all of them new: highest 30 and last
    // read 100 gives 30, not -70.
    if (fresh < 0) fresh = highest;
    if (fresh <= 0) mail = false;
    if (!current && ((since && fresh > 0) || (personal && mail))) {
      AddConferenceToList(m.LinkedConferences, name);
    }
    const bool interactive = !(since || personal || t.NonStopOutput);
    // `matched` is already set here, so a conference passed over for having nothing new still
    // counts as joined in the closing message.
    if (!(node.cycle.core.CommandNumber == 16 || fresh > 0 || file)) continue;
    bool again = true;
    bool endScan = false;
    // L and D come round again to show the line with its changed "*"; the other answers leave
    // after one pass.
    while (again && !node.gone()) {
      again = false;
      shown = true;
      SendLine(node, MailScanLine(name, ConferenceInList(m.LinkedConferences, name), fresh, mail,
                                  file));
      if (t.OutputInterrupted) {
        endScan = true;
        break;
      }
      if (!interactive) {
        PauseForMore(node, "", false, true, false);
        break;
      }
      PauseForMore(node, ",J)oin,U)njoin,L)ink,D)elink", false, false, false);
      if (node.gone()) break;
      const std::string answer =
          t.InputWordCount > 0 ? UpperCase(TrimBlanks(CurrentAnswer(node))) : std::string();
      const char first = answer.empty() ? ' ' : answer[0];
      if (first == 'J') {
        // Only the name is kept; the calling function turns it into a pending join once the scan
        // has returned.
        conf.NextLinkedConference = name;
        endScan = true;
      } else if (first == 'D') {
        RemoveConferenceFromList(m.LinkedConferences, name);
        again = true;
      } else if (first == 'L') {
        AddConferenceToList(m.LinkedConferences, name);
        again = true;
      } else if (first == 'U') {
        // The main user file falls back to the configured one when none was saved. It, the current
        // conference and the active user file are all refused, so the caller's record in use is
        // not marked deleted.
        const bool mainBoard = SameHostFile(node, pair.userFile, conf.MainUserFileName.empty()
                                                                     ? c.UsersFileName
                                                                     : conf.MainUserFileName);
        if (mainBoard || current ||
            SameHostFile(node, pair.userFile, ActiveUserFileName(node))) {
          SendLine(node, "Can't omit yourself from the board or conference you're in");
        } else if (OmitCaller(node, pair.userFile, number)) {
          SendLine(node, "Omitted you from " + name);
        }
      } else if (t.OutputStopped) {
        endScan = true;
      }
    }
    if (node.gone()) break;
    if (endScan) {
      reachedEnd = false;
      // The pair just shown is done with, so the next scan starts after it; after the last pair
      // this wraps to 0, the top.
      stopAt = (at + 1) % count;
      break;
    }
  }
  t.JumpAllowed = savedJump;
  // Leaves before the place is saved, so a lost caller does not change where the next scan starts.
  if (node.gone()) return;
  if (!matched) {
    SendLine(node, " You have not joined any conferences");
  } else if (!shown) {
    SendLine(node, " There is no new mail");
  }
  // Set anew from the page length, so a choice of non-stop output made at a pause ends with the
  // scan.
  t.NonStopOutput = t.PageLength < 1;
  if (t.WordIndex < t.WordLimit && t.WordIndex + 1 < static_cast<int>(t.InputWords.size()) &&
      UpperCase(TrimBlanks(t.InputWords[t.WordIndex + 1])) == "C") {
    t.WordIndex += 1;
  }
  // A scan that went all the way round starts the next one at the top.
  conf.ScanResumeList = UpperCase(c.ConfMailList);
  conf.ScanResumePair = reachedEnd ? 0 : static_cast<int32_t>(stopAt);
}

Entry ConferenceMailScanCommand(Node& node) {
  ConferenceState& conf = node.cycle.conference;
  // After a logon scan, which sets both LogonScanRan and SinceScanRan, the command asks no
  // question and links the conferences with new messages instead of pausing for J, U, L or D.
  ScanConferencesForMail(node, !conf.LogonScanRan, conf.SinceScanRan, conf.PersonalScanRan);
  if (node.gone()) return Entry::NegativeModeDispatch;
  node.cycle.conference.JoinLinkedPending = !node.cycle.conference.NextLinkedConference.empty();
  return Entry::CommandLoopTop;
}

void LogonConferenceScan(Node& node) {
  ConferenceState& conf = node.cycle.conference;
  // With `since` and `personal` both false the caller gets the full choice at each conference,
  // unless output is non-stop.
  ScanConferencesForMail(node, node.cycle.caller.Limits.ConferenceScanNoAsk == 0, false, false);
  conf.LogonScanRan = true;
  conf.SinceScanRan = true;
  if (node.gone()) return;
  node.cycle.conference.JoinLinkedPending = !node.cycle.conference.NextLinkedConference.empty();
}

}  // namespace morv
