/*
 * Checks the message file module against files written into a scratch directory. The file tests
 * build an image with MessageFileFixture, write and open it through MessageFileTest, call the
 * function under test, and then compare the node's state, the lines caught by FakeDialogue or the
 * 128-byte records read back from disk. Records count from 1: the checkpoint is record 1, one
 * record for each node follows, and the messages come after them, each as its headers and then its
 * text. With two nodes the first header is therefore record 4. Rules that need no file, such as
 * who a message is addressed to, are tested on plain values.
 */
#include "messages/message_file.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "tests/support/fake_platform.h"
#include "tests/support/lock_peer.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;
using fixtures::MessageFileFixture;

// Stands in for the caller's terminal and keeps what the module said and asked, in order, so a
// test can compare whole conversations. Assigning a new FakeDialogue clears the record between
// cases.
class FakeDialogue : public MessageDialogue {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> log;
  std::vector<std::string> prompts;
  std::vector<std::string> passwords;
  std::deque<bool> answers;  // when empty, every question is answered with the default (yes)
  bool passwordRight = true;

  void SendLine(Node&, const std::string& text) override { lines.push_back(text); }
  bool AskYesDefault(Node&, const std::string& prompt) override {
    // The question is recorded before the answer is chosen, so prompts counts defaulted answers as
    // well as scripted ones.
    prompts.push_back(prompt);
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool CheckPassword(Node&, const std::string& stored) override {
    passwords.push_back(stored);
    return passwordRight;
  }
  void WriteCallersLog(Node&, const std::string& text, LogKind kind) override {
    // A log line of another kind fails the running test here, so the tests need to compare only
    // the text.
    EXPECT_EQ(kind, LogKind::TimedIfAllEvents);
    log.push_back(text);
  }
};

// Builds a message whose two short lines fit into one text record. Its record count is thus the
// number of receivers plus one: 2 for one receiver, 3 for two. The record numbers expected in the
// tests rest on this.
FixtureMessage Message(int32_t number, std::string sender, std::vector<std::string> receivers,
                       std::string password) {
  FixtureMessage m;
  m.number = number;
  m.sender = std::move(sender);
  m.receivers = std::move(receivers);
  m.password = std::move(password);
  m.lines = {"First line.", "Second line."};
  return m;
}

// Both names start out equal. The alias cases change CallerName alone, which leaves
// LogonCallerName as the name the caller logged on with.
MessageCaller Caller(std::string name, int16_t security = 10) {
  MessageCaller caller;
  caller.LogonCallerName = name;
  caller.CallerName = name;
  caller.CallerSecurity = security;
  return caller;
}

class MessageFileTest : public ::testing::Test {
 protected:
  // Callers built by Caller() have security 10, well below this level, so a case gets the kill-any
  // right only by asking for it.
  static constexpr int16_t kKillAny = 100;

  void SetUp() override {
    node.config.KillAnySecurity = kKillAny;
  }

  // Writes the fixture as the main board's file, opens it and indexes every message in it.
  void Open(const MessageFileFixture& file, const std::string& name = "MESSAGES") {
    OpenIn(node, file, name);
  }
  void OpenIn(Node& n, const MessageFileFixture& file, const std::string& name = "MESSAGES") {
    file.WriteTo(dir / name);
    // Set again here because SetUp covers only the fixture's own node, while KillMatrix opens the
    // file in a node of its own.
    n.config.KillAnySecurity = kKillAny;
    n.cycle.messages.MainMessageFileName = "MESSAGES";
    // The main file's name stays MESSAGES whatever is opened, so passing another name makes the
    // opened file a conference's file.
    n.cycle.messages.MessageFileName = name;
    OpenMessageFile(n);
    // A failed ASSERT leaves this helper but not the test that called it, so a test goes on after
    // a failed open, with the failure already reported.
    ASSERT_EQ(n.cycle.ErrorCode, 0);
  }
  // Appends one row that ties a header's record to its message number and keeps MessageCount equal
  // to the number of rows. KillMessage looks messages up in these rows, so the kill tests add them
  // by hand.
  static void Index(Node& n, int32_t record, int32_t number) {
    n.cycle.messages.MessageIndex.push_back({record, number});
    n.cycle.messages.MessageCount = static_cast<int32_t>(n.cycle.messages.MessageIndex.size());
  }
  std::string OnDisk(int32_t record, const std::string& name = "MESSAGES") {
    // Record numbers start at 1 and file offsets at 0: record 4 begins at byte 3 * 128 = 384.
    return dir.Read(name).substr(static_cast<std::size_t>(record - 1) * 128, 128);
  }
  // Index 115 counts from 0, so this is column 116 of the header, the one that holds the active or
  // killed mark.
  uint8_t StatusOnDisk(int32_t record) { return static_cast<uint8_t>(OnDisk(record)[115]); }

  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
  FakeDialogue dialogue;
};

// --- Checkpoint -------------------------------------------------------------------------

TEST_F(MessageFileTest, ReadCheckpointSetsTheValuesAndPrivacyLetters) {
  // Four nodes take records 2 to 5, so the message's header is record 6, its text record 7 and the
  // next free record 8. The values 900 and 120 come back below as the last message record and the
  // active message limit.
  MessageFileFixture file(4, 900, 120);
  fixtures::PutAt(file.checkpoint(), 22, "/");
  file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
  Open(file);

  node.cycle.caller.CallerSecurity = 10;
  ReadCheckpointRecord(node);
  // This is a reference, so the last check below sees the letters set by the second read.
  const MessageState& m = node.cycle.messages;
  EXPECT_EQ(node.cycle.ErrorCode, 0);
  EXPECT_EQ(m.HighestMessageNumber, 1);
  EXPECT_EQ(m.FirstHeaderRecord, 6);
  EXPECT_EQ(m.NextFreeRecord, 8);
  EXPECT_EQ(m.LastMessageRecord, 900);
  EXPECT_EQ(m.MaxActiveMessages, 120);
  EXPECT_EQ(m.NextUserRecord, 2);
  EXPECT_EQ(node.config.NodeCount, 4);
  EXPECT_EQ(m.PrivacyLetters, "UPEH");
  EXPECT_EQ(m.MessageRecordBuffer.bytes(), file.checkpoint());

  // At the kill-any level the same checkpoint gives one more letter, R. The letters depend on the
  // caller as well as on the file, so a change of security takes effect with the next read.
  node.cycle.caller.CallerSecurity = kKillAny;
  ReadCheckpointRecord(node);
  EXPECT_EQ(m.PrivacyLetters, "URPEH");
}

// The conference file carries a 9 in the columns at 127, yet the node keeps its 3. Taking the
// count from a conference file would give the node a wrong idea of how many node records the main
// file has.
TEST_F(MessageFileTest, NodeCountComesOnlyFromTheMainFile) {
  MessageFileFixture conference(0);
  fixtures::PutAt(conference.checkpoint(), 127, " 9");
  node.config.NodeCount = 3;
  Open(conference, "GAMESM.DEF");
  ReadCheckpointRecord(node);
  EXPECT_EQ(node.config.NodeCount, 3);
}

TEST_F(MessageFileTest, NextFreeRecordNeverLandsOnANodeRecord) {
  // Four nodes: records 2-5 are theirs, the first free record is 6.
  struct Case {
    // The stored values 2, 3 and 5 are raised to 6, while 6 and 9 stay as they are: the rule is a
    // lower bound of node count plus two. Without it a save would write a header over a node's
    // record.
    int32_t stored;
    int32_t used;
  } cases[] = {{2, 6}, {3, 6}, {5, 6}, {6, 6}, {9, 9}};
  for (const Case& c : cases) {
    MessageFileFixture file(4);
    file.SetNextFree(c.stored);
    Open(file);
    ReadCheckpointRecord(node);
    EXPECT_EQ(node.cycle.messages.NextFreeRecord, c.used) << c.stored;
  }
}

// Changes three values in memory and expects just their columns to differ in record 1. Text kept
// elsewhere in the checkpoint must survive, as must the bytes after the first 128.
TEST_F(MessageFileTest, WriteCheckpointRewritesRecordOneOnly) {
  MessageFileFixture file(2);
  fixtures::PutAt(file.checkpoint(), 30, "KEPT BY THE OPERATOR");
  file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
  Open(file);
  const std::string before = dir.Read("MESSAGES");

  ReadCheckpointRecord(node);
  MessageState& m = node.cycle.messages;
  m.HighestMessageNumber = 2;
  m.NextFreeRecord = 9;
  m.CallerCounter = 31;
  WriteCheckpointRecord(node);
  ASSERT_EQ(node.cycle.ErrorCode, 0);

  // The expected record is the old one with the new numbers laid over it, at columns counted from
  // 1. Comparing all 128 bytes also catches a write that blanks a column it does not own.
  std::string want = file.checkpoint();
  fixtures::PutAt(want, 1, " 2");
  fixtures::PutAt(want, 11, " 31");
  fixtures::PutAt(want, 75, " 9");
  std::string after = dir.Read("MESSAGES");
  EXPECT_EQ(after.substr(0, 128), want);
  EXPECT_EQ(after.substr(128), before.substr(128));
}

// The checkpoint still describes message 1 alone, although two more messages lie behind it. Repair
// must walk on from the free record, header by header, until there is nothing newer.
TEST_F(MessageFileTest, RepairCatchesUpWithSavesWhoseCheckpointWasLost) {
  MessageFileFixture file(2);
  file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
  file.AddWithoutCheckpoint(Message(2, "BOB RAY", {"ALL", "ANN LEE"}, ""));
  file.AddWithoutCheckpoint(Message(3, "CY TWO", {"ALL"}, ""));
  Open(file);

  ReadCheckpointRecord(node);
  EXPECT_EQ(node.cycle.messages.NextFreeRecord, 6);
  RepairCheckpointRecord(node, dialogue);
  EXPECT_EQ(node.cycle.messages.HighestMessageNumber, 3);
  // Message 2 has two headers and one text record, message 3 has one of each: 6 + 3 + 2 = 11. The
  // notice is sent once for each message picked up, hence two lines.
  EXPECT_EQ(node.cycle.messages.NextFreeRecord, 6 + 3 + 2);
  EXPECT_EQ(dialogue.lines, std::vector<std::string>(2, "Fixing Msg Header"));
}

TEST_F(MessageFileTest, RepairPicksUpAnotherNodesSave) {
  MessageFileFixture file(2);
  file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
  Open(file);

  // Node 2 saves message 2 at the free record and loses its checkpoint update.
  Node other(FakePlatform(dir.path()));
  // Both names are the same, so the second node works on the main file just as the first one does.
  other.cycle.messages.MessageFileName = other.cycle.messages.MainMessageFileName = "MESSAGES";
  OpenMessageFile(other);
  ReadCheckpointRecord(other);
  // Record 4 is the header of message 1. It serves as a valid template in which only the number
  // and the record count need to change.
  MessageHeader header = DecodeHeader(Record(OnDisk(4)));
  header.Number = 2;
  header.RecordCount = 2;
  other.cycle.messages.MessageRecordBuffer = EncodeHeader(header);
  // WriteMessageRecord writes whatever MessageRecordBuffer holds, so the buffer is filled anew
  // before each call. The header goes to record 6 and the text to record 7, and the checkpoint is
  // left alone.
  ASSERT_TRUE(WriteMessageRecord(other, other.cycle.messages.NextFreeRecord));
  other.cycle.messages.MessageRecordBuffer = EncodeMessageText({"Hi."})[0];
  ASSERT_TRUE(WriteMessageRecord(other, other.cycle.messages.NextFreeRecord + 1));

  ReadCheckpointRecord(node);
  RepairCheckpointRecord(node, dialogue);
  EXPECT_EQ(node.cycle.messages.HighestMessageNumber, 2);
  EXPECT_EQ(node.cycle.messages.NextFreeRecord, 8);
  EXPECT_EQ(dialogue.lines.size(), 1u);
}

// Each case spoils one field of a header that repair would otherwise accept. A leftover record
// taken for a message would move the free record and the highest number to wrong values, so any
// one bad field must stop the walk.
TEST_F(MessageFileTest, RepairStopsAtWhatIsNotANewerMessage) {
  struct Case {
    const char* what;
    int column;
    std::string text;
  } cases[] = {
      {"no time field", 61, " "},
      {"record count XX", 117, "XX  "},
      {"record count 1", 117, " 1  "},
      {"record count 100", 117, " 100"},
      {"number not above the highest", 2, "1   "},
      {"number XX", 2, "XX  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFileFixture file(2);
    file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
    long lost = file.AddWithoutCheckpoint(Message(2, "BOB RAY", {"ALL"}, ""));
    // Columns count from 1. Only the header behind the checkpoint is changed; message 1 stays
    // valid, so the expected state is the one the checkpoint gives: highest number 1, free record
    // 6.
    fixtures::PutAt(file.record(lost), c.column, c.text);
    Open(file);
    dialogue.lines.clear();
    ReadCheckpointRecord(node);
    RepairCheckpointRecord(node, dialogue);
    EXPECT_EQ(node.cycle.messages.HighestMessageNumber, 1);
    EXPECT_EQ(node.cycle.messages.NextFreeRecord, 6);
    EXPECT_TRUE(dialogue.lines.empty());
  }
}

// --- Headers and parties ----------------------------------------------------------------

TEST_F(MessageFileTest, CheckHeaderRecordSetsCheckResult) {
  // The same call is made on a header and on the text record after it. Both results are needed,
  // because CheckResult would otherwise pass with a value left over from before.
  MessageFileFixture file(1);
  long first = file.Add(Message(1, "ANN LEE", {"ALL"}, ""));
  Open(file);
  ASSERT_TRUE(ReadMessageRecord(node, first));
  CheckHeaderRecord(node);
  EXPECT_EQ(node.cycle.CheckResult, TrueValue);
  ASSERT_TRUE(ReadMessageRecord(node, first + 1));  // its text
  CheckHeaderRecord(node);
  EXPECT_EQ(node.cycle.CheckResult, FalseValue);
}

// Pins how names in a header are matched with the caller. An address after "@" does not prevent a
// match, nor do trailing blanks in SysopFullName, and with aliases active the alias is matched.
// SYSOP means the caller when the call has the sysop flag or the caller is sysop by name.
TEST(MessagePartiesTest, SenderAndReceiverForTheCallerOnLine) {
  struct Case {
    const char* what;
    const char* sender;
    const char* receiver;
    MessageCaller caller;
    bool from;
    bool to;
  };
  MessageCaller ann = Caller("ANN LEE");
  MessageCaller sysopCall = Caller("BOB RAY");
  sysopCall.SysopFlag = true;
  MessageCaller alias = Caller("ANN LEE");
  alias.AliasesActive = true;
  alias.CallerName = "STARDUST";
  MessageCaller sysopByName = Caller("JOHN SMITH");
  sysopByName.CallerIsSysopByName = true;
  sysopByName.SysopFullName = "JOHN SMITH  ";
  const Case cases[] = {
      {"own message", "ANN LEE", "BOB RAY", ann, true, false},
      {"to her", "BOB RAY", "ANN LEE", ann, false, true},
      {"to her at a network address", "BOB RAY", "ANN LEE@FIDO", ann, false, true},
      {"sysop's call gets SYSOP mail", "ANN LEE", "SYSOP", sysopCall, false, true},
      {"others do not", "BOB RAY", "SYSOP", ann, false, false},
      {"the alias decides", "ANN LEE", "STARDUST", alias, false, true},
      {"sysop by name: SYSOP", "ANN LEE", "SYSOP", sysopByName, false, true},
      {"sysop by name: full name", "JOHN SMITH", "ALL", sysopByName, true, false},
  };
  for (const Case& c : cases) {
    FixtureMessage m = Message(1, c.sender, {c.receiver}, "");
    // The header is built in memory, so the matching is tested without a file or a node.
    Record header(MessageFileFixture::HeaderBytes(m, 0, 2));
    MessageParties parties = CheckMessageParties(header, c.caller);
    EXPECT_EQ(parties.fromCaller, c.from) << c.what;
    EXPECT_EQ(parties.toCaller, c.to) << c.what;
  }
}

// NEWUSER counts only in the receiver's field and only while the caller is new. Finding the word
// elsewhere in the header must not make a new caller a party to a message between two other
// people.
TEST(MessagePartiesTest, NewUserAddressesANewCallerOnlyAsTheReceiver) {
  struct Case {
    const char* what;
    const char* sender;
    const char* receiver;
    const char* subject;
    bool newCaller;
    bool addressed;
  } cases[] = {
      {"to NEWUSER", "SYSOP", "NEWUSER", "WELCOME", true, true},
      {"to NEWUSER, old caller", "SYSOP", "NEWUSER", "WELCOME", false, false},
      {"NEWUSER in the subject", "ANN LEE", "BOB RAY", "NEWUSER TIPS", true, false},
      {"NEWUSER as sender", "NEWUSER", "BOB RAY", "HI", true, false},
  };
  for (const Case& c : cases) {
    FixtureMessage m = Message(1, c.sender, {c.receiver}, "^READ^");
    m.subject = c.subject;
    Record header(MessageFileFixture::HeaderBytes(m, 0, 2));
    MessageCaller caller = Caller("DAN NEW");
    caller.IsNewCaller = c.newCaller;
    EXPECT_EQ(AddressedToNewCaller(header, caller), c.addressed) << c.what;
  }
}

// One message with several receivers has one header for each of them, side by side. The choice
// goes to the caller's own header if he may see it, then to the first active one, and to the first
// of all when every copy is killed.
TEST_F(MessageFileTest, ChooseCallerHeader) {
  struct Case {
    const char* what;
    std::vector<bool> killed;
    MessageCaller caller;
    // Counted from 0 within the message's headers, so 1 means the header of the second receiver,
    // CY TWO.
    int pick;  // header index chosen
    bool to;
  };
  const Case cases[] = {
      {"the header addressed to him", {}, Caller("CY TWO"), 1, true},
      {"a stranger gets the first", {}, Caller("EVE X"), 0, false},
      {"his copy killed: first active", {false, true, false}, Caller("CY TWO"), 0, false},
      {"his copy killed, kill-any level", {false, true, false}, Caller("CY TWO", kKillAny), 1,
       true},
      {"first two killed: the active one", {true, true, false}, Caller("EVE X"), 2, false},
      {"all killed: the first", {true, true, true}, Caller("EVE X"), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFileFixture file(1);
    FixtureMessage m = Message(5, "ANN LEE", {"BOB RAY", "CY TWO", "DEE FOUR"}, "^READ^");
    m.killed = c.killed;
    long first = file.Add(m);
    Open(file);
    ChosenHeader chosen = ChooseCallerHeader(node, static_cast<int32_t>(first), c.caller);
    EXPECT_EQ(chosen.headers, 3);
    EXPECT_EQ(chosen.record, first + c.pick);
    EXPECT_EQ(chosen.parties.toCaller, c.to);
    // The chosen header must be the one left in the record buffer. The message reader takes it
    // from there right after the call, and another header would show the wrong receiver.
    EXPECT_EQ(node.cycle.messages.MessageRecordBuffer.bytes(), OnDisk(chosen.record));
  }
}

TEST_F(MessageFileTest, ChooseCallerHeaderCutsTheRunAtANonHeader) {
  MessageFileFixture file(1);
  long first = file.Add(Message(5, "ANN LEE", {"BOB RAY"}, ""));
  // Index 66 is column 67. The claim of three headers is false, because the record after the first
  // is text; counting it as a header would read names and marks out of the message's words.
  file.record(first)[66] = 3;  // claims three headers; its text record follows
  Open(file);
  ChosenHeader chosen = ChooseCallerHeader(node, static_cast<int32_t>(first), Caller("X Y"));
  EXPECT_EQ(chosen.headers, 1);
  EXPECT_EQ(chosen.record, first);
}

// The caller is new and the word NEWUSER stands in the subject, but the receiver is someone else.
// If toCaller became true here, a ^READ^ message would open to a stranger.
TEST_F(MessageFileTest, NewUserInTheSubjectDoesNotOpenAReceiverOnlyMessage) {
  MessageFileFixture file(1);
  FixtureMessage m = Message(5, "ANN LEE", {"BOB RAY"}, "^READ^");
  m.subject = "NEWUSER QUESTION";
  long first = file.Add(m);
  Open(file);
  MessageCaller newCaller = Caller("DAN NEW");
  newCaller.IsNewCaller = true;
  ChosenHeader chosen = ChooseCallerHeader(node, static_cast<int32_t>(first), newCaller);
  EXPECT_FALSE(chosen.parties.toCaller);
}

// --- Room -------------------------------------------------------------------------------

TEST(MessageRoomTest, RoomRule) {
  // The cases come in pairs around each limit. With the next free record at 100, a last record of
  // 106 leaves room and 105 does not, so six records must fit. When the disk is measured the
  // record limit no longer counts and 2000 free bytes are enough, while 1999 are not.
  struct Case {
    const char* what;
    MessageRoomFacts facts;
    MessageRoom room;
  };
  // The arguments follow the order of the assignments below, which keeps each case on one line.
  // The two flags are main file first, then measured disk.
  auto facts = [](int32_t count, int32_t max, int32_t highest, bool main, bool disk,
                  int64_t free, int32_t next, int32_t last) {
    MessageRoomFacts f;
    f.messageCount = count;
    f.maxActiveMessages = max;
    f.highestMessageNumber = highest;
    f.mainFile = main;
    f.measureDisk = disk;
    f.freeDiskBytes = free;
    f.nextFreeRecord = next;
    f.lastMessageRecord = last;
    return f;
  };
  const Case cases[] = {
      {"room", facts(3, 10, 40, true, false, 0, 100, 106), MessageRoom::kRoom},
      {"record limit", facts(3, 10, 40, true, false, 0, 100, 105), MessageRoom::kNoRoomInFile},
      {"index full", facts(10, 10, 40, false, false, 0, 100, 900), MessageRoom::kNoMoreMessages},
      {"empty file, limit 0", facts(0, 0, 0, false, false, 0, 6, 900), MessageRoom::kRoom},
      {"numbers used up", facts(0, 10, 9999, false, false, 0, 6, 900),
       MessageRoom::kNoMoreMessages},
      {"main board closed to messages", facts(1, 1, 3, true, false, 0, 9, 900),
       MessageRoom::kJoinConference},
      {"conference closed", facts(1, 1, 3, false, false, 0, 9, 900),
       MessageRoom::kNoMoreMessages},
      {"disk measured", facts(3, 10, 40, true, true, 2000, 900, 900), MessageRoom::kRoom},
      {"disk full", facts(3, 10, 40, true, true, 1999, 6, 900), MessageRoom::kNoRoomOnDisk},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckMessageRoom(c.facts), c.room) << c.what;
  EXPECT_EQ(MessageRoomText(MessageRoom::kNoRoomOnDisk, true), "No room on disk for comment");
  EXPECT_EQ(MessageRoomText(MessageRoom::kNoRoomInFile, false), "No room in file for message");
  EXPECT_EQ(MessageRoomText(MessageRoom::kNoMoreMessages, false),
            "No more messages allowed!  Try tomorrow");
}

// --- Kill -------------------------------------------------------------------------------

TEST_F(MessageFileTest, KillMatrix) {
  // Messages 1-5 from ANN LEE to BOB RAY with each kind of password field; message 6 a
  // receiver-only message to three receivers.
  struct Case {
    // The cases cover who may kill, how often he is asked, and what is left on disk. An expert is
    // not asked about a message with one receiver but still is when there are several. Someone who
    // may kill all copies is asked about each copy, and one "no" spares that copy alone.
    const char* what;
    int32_t number;
    MessageCaller caller;
    std::vector<bool> answers;
    bool passwordRight;
    std::vector<bool> killed;  // per header, afterwards
    int prompts;
    std::string lastLine;
  };
  MessageCaller expertBob = Caller("BOB RAY");
  expertBob.ExpertMode = true;
  MessageCaller aliasBob = Caller("BOB RAY");
  aliasBob.AliasesActive = true;
  aliasBob.CallerName = "BOBBY";
  // A caller who is neither sender nor receiver and lacks the kill-any level gets this line and no
  // question.
  const std::string only = "Only sender & receiver can kill";
  const Case cases[] = {
      {"blank field: anyone, no question", 1, Caller("EVE X"), {}, true, {true}, 0,
       "Killed Msg # 1 to BOB RAY"},
      {"^KILL^: a stranger", 2, Caller("EVE X"), {}, true, {false}, 0, only},
      {"^KILL^: the receiver", 2, Caller("BOB RAY"), {}, true, {true}, 1,
       "Killed Msg # 2 to BOB RAY"},
      {"^KILL^: the receiver says no", 2, Caller("BOB RAY"), {false}, true, {false}, 1, ""},
      {"^KILL^: an expert is not asked", 2, expertBob, {}, true, {true}, 0,
       "Killed Msg # 2 to BOB RAY"},
      {"^KILL^: an alias is not the receiver", 2, aliasBob, {}, true, {false}, 0, only},
      {"^KILL^: kill-any level", 2, Caller("ZED", kKillAny), {}, true, {true}, 1,
       "Killed Msg # 2 to BOB RAY"},
      {"^READ^: the sender", 3, Caller("ANN LEE"), {}, true, {true}, 1,
       "Killed Msg # 3 to BOB RAY"},
      {"!password: right", 4, Caller("EVE X"), {}, true, {true}, 1,
       "Killed Msg # 4 to BOB RAY"},
      {"!password: wrong", 4, Caller("EVE X"), {}, false, {false}, 0, ""},
      {"kill password: right", 5, Caller("EVE X"), {}, true, {true}, 1,
       "Killed Msg # 5 to BOB RAY"},
      {"three receivers: the second", 6, Caller("CY TWO"), {}, true, {false, true, false}, 1,
       "Killed Msg # 6 to CY TWO"},
      {"three receivers: the third", 6, Caller("DEE FOUR"), {}, true, {false, false, true}, 1,
       "Killed Msg # 6 to DEE FOUR"},
      {"three receivers: the sender kills all", 6, Caller("ANN LEE"), {}, true,
       {true, true, true}, 3, "Killed Msg # 6 to DEE FOUR"},
      {"three receivers: the sender spares one", 6, Caller("ANN LEE"), {true, false, true},
       true, {true, false, true}, 3, "Killed Msg # 6 to DEE FOUR"},
      {"three receivers: a stranger", 6, Caller("EVE X"), {}, true, {false, false, false}, 0,
       only},
      {"three receivers: kill-any level", 6, Caller("ZED", kKillAny), {}, true,
       {true, true, true}, 3, "Killed Msg # 6 to DEE FOUR"},
      {"three receivers: an expert is still asked", 6, Caller("BOB RAY"), {}, true,
       {true, false, false}, 1, "Killed Msg # 6 to BOB RAY"},
      {"not in the index", 99, Caller("ZED", kKillAny), {}, true, {}, 0, "No such msg # 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFileFixture file(2);
    std::vector<long> first;
    first.push_back(file.Add(Message(1, "ANN LEE", {"BOB RAY"}, "")));
    first.push_back(file.Add(Message(2, "ANN LEE", {"BOB RAY"}, "^KILL^")));
    first.push_back(file.Add(Message(3, "ANN LEE", {"BOB RAY"}, "^READ^")));
    first.push_back(file.Add(Message(4, "ANN LEE", {"BOB RAY"}, "!SECRET")));
    first.push_back(file.Add(Message(5, "ANN LEE", {"BOB RAY"}, "OPENSESAME")));
    first.push_back(
        file.Add(Message(6, "ANN LEE", {"BOB RAY", "CY TWO", "DEE FOUR"}, "^READ^")));
    // Each case gets its own node and a newly written file, because a kill changes the disk and
    // the index rows would pile up from case to case.
    Node killer(FakePlatform(dir.path()));
    OpenIn(killer, file);
    for (std::size_t i = 0; i < first.size(); ++i) {
      Index(killer, static_cast<int32_t>(first[i]), static_cast<int32_t>(i + 1));
    }
    dialogue = FakeDialogue();
    // An empty list makes the fake answer yes to each question, so a case lists answers only where
    // a "no" matters. The list {true, false, true} spares the second of three copies.
    dialogue.answers.assign(c.answers.begin(), c.answers.end());
    dialogue.passwordRight = c.passwordRight;

    KillMessage(killer, c.number, killer.cycle.messages.MessageCount, c.caller, dialogue);

    // The headers of a message follow each other, so header h lies h records after the first. The
    // case for number 99 has an empty list, which keeps first[98] from being touched.
    for (std::size_t h = 0; h < c.killed.size(); ++h) {
      EXPECT_EQ(StatusOnDisk(static_cast<int32_t>(first[c.number - 1] + h)),
                c.killed[h] ? kKilledMark : kActiveMark)
          << "header " << h + 1;
    }
    EXPECT_EQ(static_cast<int>(dialogue.prompts.size()), c.prompts);
    EXPECT_EQ(dialogue.lines.empty() ? "" : dialogue.lines.back(), c.lastLine);
    // Every kill is logged with the same line the caller sees.
    std::vector<std::string> killedLines;
    // Lines such as a refusal are shown but not logged, so they are filtered out before the two
    // lists are compared.
    for (const std::string& line : dialogue.lines) {
      if (line.rfind("Killed", 0) == 0) killedLines.push_back(line);
    }
    EXPECT_EQ(dialogue.log, killedLines);
  }
}

// A field that starts with "!" takes two steps: the password first, then the usual question. The
// matrix checks only their outcome; here the exact texts are pinned.
TEST_F(MessageFileTest, KillAsksThePasswordAndThenConfirms) {
  MessageFileFixture file(1);
  long first = file.Add(Message(4, "ANN LEE", {"BOB RAY"}, "!SECRET"));
  Open(file);
  Index(node, static_cast<int32_t>(first), 4);
  KillMessage(node, 4, 1, Caller("EVE X"), dialogue);
  // The "!" is taken off and the rest is padded to 15 characters: six letters and nine blanks.
  EXPECT_EQ(dialogue.passwords, std::vector<std::string>{"SECRET         "});
  EXPECT_EQ(dialogue.prompts, std::vector<std::string>{"Really kill msg# 4 to BOB RAY ([Y],N)"});
}

// Two rows are in the index but the call is told to use one. Message 2 is then unknown, though its
// row exists, so the row count passed in bounds the search rather than the size of the index.
TEST_F(MessageFileTest, KillSearchesOnlyTheRowsItIsGiven) {
  MessageFileFixture file(1);
  long first = file.Add(Message(1, "ANN LEE", {"BOB RAY"}, ""));
  long second = file.Add(Message(2, "ANN LEE", {"BOB RAY"}, ""));
  Open(file);
  Index(node, static_cast<int32_t>(first), 1);
  Index(node, static_cast<int32_t>(second), 2);
  KillMessage(node, 2, 1, Caller("ANN LEE"), dialogue);
  EXPECT_EQ(dialogue.lines, std::vector<std::string>{"No such msg # 2"});
  EXPECT_EQ(StatusOnDisk(static_cast<int32_t>(second)), kActiveMark);
}

// Without the lock another node could be writing the same header, so the kill has to give up
// before it writes or logs anything. The failure is reported through ModeWord.
TEST_F(MessageFileTest, KillChangesNothingWithoutTheMessageFileLock) {
  MessageFileFixture file(1);
  long first = file.Add(Message(1, "ANN LEE", {"BOB RAY"}, ""));
  Open(file);
  Index(node, static_cast<int32_t>(first), 1);
  // The other node takes the lock before this one tries, so this node's own attempt meets a lock
  // that is already held.
  auto other = OtherLockingNode(dir.path());
  ASSERT_EQ(NodeLock(*other, LockAction::LockMessageFile), LockOutcome::Done);
  UseLocksOnTheFiles(node);

  KillMessage(node, 1, 1, Caller("ANN LEE"), dialogue);
  EXPECT_EQ(StatusOnDisk(static_cast<int32_t>(first)), kActiveMark);
  EXPECT_EQ(node.cycle.ModeWord, -1);
  EXPECT_TRUE(dialogue.log.empty());
}

// --- Restore ----------------------------------------------------------------------------

TEST_F(MessageFileTest, Restore) {
  struct Case {
    const char* what;
    // Only a killed message can come back. The numbers 4 and 0 lie past both ends of what the file
    // holds and get the same kind of refusal.
    int32_t number;
    bool restored;
    std::string line;
  } cases[] = {
      {"killed", 2, true, "Restored Msg # 2"},
      {"active", 1, false, "Msg # 1 not Dead"},
      // Security 226 puts the byte 226 into column 121: the message is still alive.
      {"active with the byte 226 elsewhere", 3, false, "Msg # 3 not Dead"},
      {"past the last message", 4, false, "No Msg # 4"},
      {"no such number", 0, false, "No Msg # 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFileFixture file(1);
    file.Add(Message(1, "ANN LEE", {"BOB RAY"}, ""));
    FixtureMessage killed = Message(2, "ANN LEE", {"BOB RAY", "CY TWO"}, "");
    killed.killed = {true, true};
    long second = file.Add(killed);
    // The string is split in two because a hex escape takes in each hex digit that follows:
    // written as one piece, the E of EORGE would become part of it. The byte 226 now stands in
    // both the sender and the security field, so a search of the whole header for it would find a
    // killed message that is not there.
    FixtureMessage gamma = Message(3, "\xE2" "EORGE", {"ALL"}, "");
    gamma.security = 226;
    file.Add(gamma);
    Open(file);
    ReadCheckpointRecord(node);
    dialogue = FakeDialogue();
    // Starts as true so that the refusing cases prove that the call sets it to false.
    bool restored = true;
    RestoreMessage(node, c.number, restored, dialogue);
    EXPECT_EQ(restored, c.restored);
    EXPECT_EQ(dialogue.lines, std::vector<std::string>{c.line});
    // Only the first header of a message comes back.
    EXPECT_EQ(StatusOnDisk(static_cast<int32_t>(second)), c.restored ? kActiveMark : kKilledMark);
    // The second receiver's copy stays killed even when the restore succeeds, since each header
    // has a mark of its own.
    EXPECT_EQ(StatusOnDisk(static_cast<int32_t>(second + 1)), kKilledMark);
  }
}

// A count of 0 gives no way on from the first header to the next one: a walk that adds it would
// stay on the same record for good. It has to stop there, so message 2 is reported as not found
// although it exists.
TEST_F(MessageFileTest, RestoreStopsAtARecordCountBelowOne) {
  MessageFileFixture file(1);
  long first = file.Add(Message(1, "ANN LEE", {"BOB RAY"}, ""));
  file.Add(Message(2, "ANN LEE", {"BOB RAY"}, ""));
  fixtures::PutAt(file.record(first), 117, " 0  ");
  Open(file);
  ReadCheckpointRecord(node);
  bool restored = true;
  RestoreMessage(node, 2, restored, dialogue);
  EXPECT_FALSE(restored);
  EXPECT_EQ(dialogue.lines, std::vector<std::string>{"No Msg # 2"});
}

// --- The waiting screen's last caller ---------------------------------------------------

TEST_F(MessageFileTest, DescribeNodeUser) {
  // Each case fills a node record through its setters and compares the finished text. A name of 30
  // characters is cut to 26 and a city of 24 to 22. The last caller shows as SysOp in one case,
  // but a sysop's own call sees the real name.
  struct Case {
    const char* what;
    std::function<void(NodeRecord&)> fill;
    bool sysopFlag;
    std::string text;
  };
  const Case cases[] = {
      {"caller and city",
       [](NodeRecord& r) {
         r.SetCallerName("JOHN DOE");
         r.SetCity("SALEM, OR");
       },
       false, "JOHN DOE from SALEM, OR"},
      {"sysop out in a door",
       [](NodeRecord& r) {
         r.SetSysopSessionName();
         r.SetSysopFlag(-1);
         r.SetConsoleSession(false);
       },
       false, "SysOp"},
      {"the sysop's own call sees the name",
       [](NodeRecord& r) {
         r.SetCallerName("JANE ROE");
         r.SetSysopFlag(-1);
         r.SetCity("PORTLAND");
       },
       true, "JANE ROE from PORTLAND"},
      {"a long name and city are cut",
       [](NodeRecord& r) {
         r.SetCallerName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
         r.SetCity("123456789012345678901234");
       },
       false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ from 1234567890123456789012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFileFixture file(3);
    NodeRecord record;
    // With three nodes the records 2 to 4 belong to them, so record 3 is one of theirs and the
    // node is pointed at it below.
    c.fill(record);
    file.record(3) = record.record().bytes();
    Open(file);
    node.cycle.core.NodeRecordNumber = 3;
    // Node records lie in the main file, so the function must switch to it whatever file was in
    // use. The name set here shows that the switch takes place and stays in force afterwards.
    node.cycle.messages.MessageFileName = "elsewhere";
    EXPECT_EQ(DescribeNodeUser(node, c.sysopFlag), c.text);
    EXPECT_EQ(node.cycle.messages.MessageFileName, node.cycle.messages.MainMessageFileName);
  }
}

}  // namespace
}  // namespace morv
