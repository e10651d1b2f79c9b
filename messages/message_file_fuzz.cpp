// A message file of up to 64 records of any bytes: the record codecs read every record and
// give back what they read, and the file steps that walk it (the checkpoint and its repair,
// the header test, the choice of a caller's header, the waiting screen's line) end within
// the file's records and change nothing on disk.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/node.h"
#include "messages/message_file.h"
#include "messages/message_records.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

using morv::Record;

namespace {

class QuietDialogue : public morv::MessageDialogue {
 public:
  int lines = 0;
  void SendLine(morv::Node&, const std::string&) override { ++lines; }
  bool AskYesDefault(morv::Node&, const std::string&) override { return true; }
  bool CheckPassword(morv::Node&, const std::string&) override { return false; }
  void WriteCallersLog(morv::Node&, const std::string&, morv::LogKind) override {}
};

bool Fits(long long value, int width) {
  return static_cast<int>(morv::IntegerText(value).size()) <= width;
}

void CheckCodecs(const Record& record) {
  // Checkpoint: the six values the save keeps read back as written into blank fields, when
  // their texts fit. (A text replaces only its own columns: what stood after it stays.)
  const morv::Checkpoint c = morv::DecodeCheckpoint(record);
  Record written = record;
  for (const auto& [column, width] : {std::pair{1, 8}, {11, 10}, {57, 5}, {68, 7}, {75, 7}, {82, 7}}) {
    written.SetText(column, width, "");
  }
  morv::EncodeCheckpoint(c, written);
  const morv::Checkpoint again = morv::DecodeCheckpoint(written);
  if (Fits(c.HighestMessageNumber, 8)) FUZZ_CHECK(again.HighestMessageNumber == c.HighestMessageNumber);
  if (Fits(c.NextUserRecord, 5)) FUZZ_CHECK(again.NextUserRecord == c.NextUserRecord);
  if (Fits(c.FirstHeaderRecord, 7)) FUZZ_CHECK(again.FirstHeaderRecord == c.FirstHeaderRecord);
  if (Fits(c.NextFreeRecord, 7)) FUZZ_CHECK(again.NextFreeRecord == c.NextFreeRecord);
  if (Fits(c.LastMessageRecord, 7)) FUZZ_CHECK(again.LastMessageRecord == c.LastMessageRecord);
  FUZZ_CHECK(again.MaxActiveMessages == c.MaxActiveMessages);
  FUZZ_CHECK(again.NodeCount == c.NodeCount);
  FUZZ_CHECK(written.bytes().substr(88) == record.bytes().substr(88));

  // Header: what is decoded encodes to a header that decodes the same.
  const morv::MessageHeader h = morv::DecodeHeader(record);
  const morv::MessageHeader h2 = morv::DecodeHeader(morv::EncodeHeader(h));
  FUZZ_CHECK(h2.Sender == h.Sender && h2.Receiver == h.Receiver && h2.Subject == h.Subject);
  FUZZ_CHECK(h2.Password == h.Password && h2.Status == h.Status);
  FUZZ_CHECK(h2.HeaderCount == h.HeaderCount && h2.Security == h.Security);
  FUZZ_CHECK(h2.Received == h.Received);
  if (h.Number >= 0 && Fits(h.Number, 4)) FUZZ_CHECK(h2.Number == h.Number);
  if (h.RecordCount >= 0 && Fits(h.RecordCount, 3)) FUZZ_CHECK(h2.RecordCount == h.RecordCount);
  FUZZ_CHECK(morv::IsHeaderRecord(morv::EncodeHeader(h)) == morv::IsHeaderRecord(record) ||
             !morv::IsHeaderRecord(record));
  FUZZ_CHECK(morv::HeaderPasswordField(record).size() <= 15);
  FUZZ_CHECK(morv::HeaderReceiver(record).size() <= 22);
}

}  // namespace

// Input: a byte of node count and caller choices, a byte of this node's number, the caller's
// name, zero byte, then the records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const int nodeNumber = input.Byte() % 8;
  const std::string name(input.Part());

  std::vector<Record> records;
  std::string file;
  while (!input.empty() && records.size() < 64) {
    std::string bytes(input.Take(128));
    bytes.resize(128, ' ');
    file += bytes;
    records.emplace_back(bytes);
  }
  for (const Record& record : records) CheckCodecs(record);
  // Text records: the lines of the run, each ended by the line-end byte, read back the same.
  const std::vector<std::string> lines = morv::DecodeMessageText(records);
  FUZZ_CHECK(lines.size() <= file.size());
  const std::vector<Record> encoded = morv::EncodeMessageText(lines);
  FUZZ_CHECK(static_cast<int32_t>(encoded.size()) == morv::TextRecordCount(lines));
  FUZZ_CHECK(morv::DecodeMessageText(encoded) == lines);

  const std::string path = dir / "MESSAGES";
  dir.Write("MESSAGES", file);
  morv::Node node(morv::FakePlatform(dir.path()));
  morv::MessageState& m = node.cycle.messages;
  m.MainMessageFileName = "MESSAGES";
  m.MessageFileName = "MESSAGES";
  node.config.KillAnySecurity = 100;
  node.cycle.core.NodeRecordNumber = static_cast<int16_t>(nodeNumber + 1);
  morv::OpenMessageFile(node);
  FUZZ_CHECK(node.cycle.ErrorCode == 0);

  const int32_t total = static_cast<int32_t>(records.size());
  morv::ReadCheckpointRecord(node);
  if (node.cycle.ErrorCode == 0) {
    QuietDialogue dialogue;
    const int32_t before = m.NextFreeRecord;
    morv::RepairCheckpointRecord(node, dialogue);
    // Each repaired header covers at least two records of the file.
    FUZZ_CHECK(dialogue.lines <= total / 2 + 1);
    FUZZ_CHECK(m.NextFreeRecord >= before);
    if (dialogue.lines > 0) FUZZ_CHECK(m.NextFreeRecord - before <= static_cast<int64_t>(dialogue.lines) * 99);
  }

  morv::MessageCaller caller;
  caller.LogonCallerName = name;
  caller.CallerName = name;
  caller.AliasesActive = (choices & 1) != 0;
  caller.SysopFlag = (choices & 2) != 0;
  caller.CallerIsSysopByName = (choices & 4) != 0;
  caller.IsNewCaller = (choices & 8) != 0;
  caller.CallerSecurity = (choices & 16) ? 100 : 10;
  caller.SysopFullName = "SYSOP NAME";
  for (int32_t number = 1; number <= total + 1; ++number) {
    if (morv::ReadMessageRecord(node, number)) {
      morv::CheckHeaderRecord(node);
      FUZZ_CHECK(node.cycle.CheckResult == 0 || node.cycle.CheckResult == -1);
    }
    const morv::ChosenHeader chosen = morv::ChooseCallerHeader(node, number, caller);
    FUZZ_CHECK(chosen.headers >= 0 && chosen.headers <= 255);
    FUZZ_CHECK(chosen.headers <= std::max(0, total - number + 1));
    FUZZ_CHECK(chosen.record >= number && chosen.record < number + std::max(1, chosen.headers));
  }
  const std::string shown = morv::DescribeNodeUser(node, (choices & 32) != 0);
  FUZZ_CHECK(shown.size() <= 26 + 6 + 22);

  node.files.reset();  // closes the file
  FUZZ_CHECK(std::filesystem::file_size(path) == file.size());
  FUZZ_CHECK(dir.Read("MESSAGES") == file);
  return 0;
}
