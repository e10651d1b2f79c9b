// Writes the sample board's main message file: the checkpoint record, one idle node record
// per node and a few messages that show what the reader does (a message to ALL, a
// receiver-only one, a passworded one, a reply and one with three receivers).
//
//   make_sample_messages OUTPUT [NODES [NEXT_USER_RECORD]]
//
// NODES defaults to 4 (0: a conference's message file, which has no node records);
// NEXT_USER_RECORD (one more than the user records in use) to 6, for the sample board's user
// file, whose four callers and one deleted slot make-sample-users places.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/node_record.h"
#include "messages/message_records.h"
#include "platform/numbers.h"

namespace morv {
namespace {

constexpr int32_t kLastMessageRecord = 5000;
constexpr int32_t kMaxActiveMessages = 500;

Record SampleCheckpoint(int nodes, int32_t nextUserRecord) {
  Record record(kMessageRecordLength);
  Checkpoint c;
  c.HighestMessageNumber = 0;
  c.CallerCounter = 0;
  c.NextUserRecord = nextUserRecord;
  c.FirstHeaderRecord = nodes + 2;
  c.NextFreeRecord = nodes + 2;
  c.LastMessageRecord = kLastMessageRecord;
  EncodeCheckpoint(c, record);
  record.SetInt16(9, 0);  // no conference security: this is the main board
  PutNumberText(record, 89, 7, IntegerText(kMaxActiveMessages));
  // The node count fills columns 127-128: " 4", or "12" without its blank.
  std::string count = IntegerText(nodes);
  record.SetText(127, 2, count.substr(count.size() - 2));
  return record;
}

NodeRecord IdleNodeRecord() {
  NodeRecord node;
  node.SetSysopAvailable(TrueValue);
  node.SetPageAlertOn(FalseValue);
  node.SetSysopNext(FalseValue);
  node.SetPrinterLogOn(FalseValue);
  node.SetResumeMarker(FalseValue);
  node.SetEightBitLine(TrueValue);
  node.SetUpperCaseOnly(FalseValue);
  node.SetRequestBytes(0);
  node.SetGraphicsMode(0);
  node.SetSysopFlag(FalseValue);
  node.SetNodeState(NodeRecord::kIdle);
  node.SetLocalDisplayOn(TrueValue);
  node.SetMainLogonTime({0, 0, 0});
  node.SetExternalTransferPending(FalseValue);
  node.record().SetInt16(77, 0);  // the scheduled event has never run
  node.SetErrorCorrectingLink(FalseValue);
  node.SetConsoleSession(false);  // " 0": no city to show yet
  return node;
}

struct SampleMessage {
  std::string sender;
  std::vector<std::string> receivers;
  std::string subject;
  std::string password;
  std::vector<std::string> lines;
};

const std::vector<SampleMessage>& SampleMessages() {
  static const std::vector<SampleMessage> messages = {
      {"SYSOP", {"ALL"}, "WELCOME TO THE BOARD", "",
       {"Welcome to the MORV-PC sample board.", "",
        "R reads messages, S scans them, T lists their subjects.",
        "P lists your mail; K kills the messages you no longer need."}},
      {"SYSOP", {"JANE ROE"}, "YOUR ACCOUNT", "^READ^",
       {"Jane, your account is set up.", "Only you and I can read this message."}},
      {"SYSOP", {"ALL"}, "BOARD PASSWORD NEWS", "!MORV",
       {"Callers who know the password MORV read this one."}},
      {"JANE ROE", {"SYSOP"}, "(R)YOUR ACCOUNT", "",
       {"Thank you!", "", " SY> Jane, your account is set up."}},
      {"SYSOP", {"JANE ROE", "TOM SAWYER", "HUCK FINN"}, "MEETING ON FRIDAY", "",
       {"One message, three receivers: each gets a header of his own."}},
  };
  return messages;
}

// The messages after the node records; returns the checkpoint's new values.
std::string SampleMessageRecords(int32_t firstRecord, int32_t& nextFree, int32_t& highest) {
  std::string bytes;
  nextFree = firstRecord;
  highest = 0;
  for (const SampleMessage& m : SampleMessages()) {
    const std::vector<Record> text = EncodeMessageText(m.lines);
    MessageHeader h;
    h.ReceiverOnly = m.password == "^READ^";
    h.Number = ++highest;
    h.Sender = m.sender;
    h.TimeText = "09:00:00";
    h.HeaderCount = static_cast<uint8_t>(m.receivers.size());
    h.DateText = "12-01-26";
    h.Subject = m.subject;
    h.Password = m.password;
    h.RecordCount = static_cast<int32_t>(m.receivers.size() + text.size());
    for (const std::string& receiver : m.receivers) {
      h.Receiver = receiver;
      bytes += EncodeHeader(h).bytes();
    }
    for (const Record& record : text) bytes += record.bytes();
    nextFree += h.RecordCount;
  }
  return bytes;
}

}  // namespace
}  // namespace morv

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT [NODES [NEXT_USER_RECORD]]\n", argv[0]);
    return 2;
  }
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 4;
  const int nextUser = argc > 3 ? std::atoi(argv[3]) : 6;
  if (nodes < 0 || nodes > 99 || nextUser < 1) {
    std::fprintf(stderr, "%s: NODES must be 0-99 and NEXT_USER_RECORD at least 1\n", argv[0]);
    return 2;
  }
  morv::Record checkpoint = morv::SampleCheckpoint(nodes, nextUser);
  int32_t nextFree = 0;
  int32_t highest = 0;
  const std::string messages = morv::SampleMessageRecords(nodes + 2, nextFree, highest);
  morv::Checkpoint values = morv::DecodeCheckpoint(checkpoint);
  values.HighestMessageNumber = highest;
  values.NextFreeRecord = nextFree;
  morv::EncodeCheckpoint(values, checkpoint);
  std::string bytes = checkpoint.bytes();
  for (int i = 0; i < nodes; ++i) bytes += morv::IdleNodeRecord().record().bytes();
  bytes += messages;

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
