// Writes an empty main message file as the operator's configuration program leaves it for a
// new board: the checkpoint record and one idle node record per node, no messages.
//
//   make_sample_messages OUTPUT [NODES [NEXT_USER_RECORD]]
//
// NODES defaults to 4; NEXT_USER_RECORD (one more than the user records in use) to 1, for
// the sample board's user file, which holds no callers yet.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace morv

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT [NODES [NEXT_USER_RECORD]]\n", argv[0]);
    return 2;
  }
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 4;
  const int nextUser = argc > 3 ? std::atoi(argv[3]) : 1;
  if (nodes < 1 || nodes > 99 || nextUser < 1) {
    std::fprintf(stderr, "%s: NODES must be 1-99 and NEXT_USER_RECORD at least 1\n", argv[0]);
    return 2;
  }
  std::string bytes = morv::SampleCheckpoint(nodes, nextUser).bytes();
  for (int i = 0; i < nodes; ++i) bytes += morv::IdleNodeRecord().record().bytes();

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
