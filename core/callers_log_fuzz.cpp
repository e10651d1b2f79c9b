// Any callers log found at the start (any length, free records anywhere), then events and
// call summaries written by two nodes of the board in any order, while the sysop may empty
// or cut the log: every record up to the last one in use stays as it was, and each write
// lands right after the last record in use (free space after it, a summary's fillers
// included, is written over).
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/node.h"
#include "platform/numbers.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr std::size_t kLength = 64;

bool Free(const std::string& log, std::size_t number) {
  const std::size_t at = (number - 1) * kLength;
  for (std::size_t i = at; i < at + 13 && i < log.size(); ++i) {
    if (log[i] != '\0') return false;
  }
  return true;
}

// The last record in use: a length that is not whole records counts to the nearest one.
std::size_t LastInUse(const std::string& log) {
  std::size_t number = static_cast<std::size_t>(
      morv::RoundHalfEven(static_cast<morv::Double>(static_cast<int64_t>(log.size())) / 64));
  while (number >= 1 && Free(log, number)) --number;
  return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::TerminalFixture a;
  a.dir.Write("CALLERS.LOG", input.Take(input.Word() % 4096));
  morv::TerminalFixture b(a.dir.path());  // a second node of the same board
  for (morv::Node* node : {&a.node, &b.node}) {
    node->config.CallersLogName = "C:\\CALLERS.LOG";
    morv::OpenCallersLog(*node);
  }

  for (int step = 0; step < 8 && !input.empty(); ++step) {
    const uint8_t what = input.Byte();
    const std::string before = a.dir.Read("CALLERS.LOG");
    const std::size_t last = LastInUse(before);
    std::size_t added = 1;
    std::string first;
    if (what % 4 == 3) {  // the sysop empties the log, or cuts it
      a.dir.Write("CALLERS.LOG", before.substr(0, input.Word() % (before.size() + 1)));
      continue;
    }
    const std::string text(input.Part().substr(0, 130));
    if (what % 4 == 2) {  // the other node's call summary: two records and two fillers
      b.node.cycle.core.CallSummaryText = text;
      morv::WriteCallSummary(b.node);
      added = 2;
      first = morv::CallSummaryRecords(text, 0, 0, 0)[0].substr(0, 55);
    } else {
      morv::WriteCallersLog(what % 4 == 0 ? a.node : b.node, text, morv::LogKind::Untimed);
      first = morv::EventRecord(text, morv::LogKind::Untimed, "");
    }
    const std::string after = a.dir.Read("CALLERS.LOG");
    const std::size_t kept = std::min(before.size(), last * kLength);
    FUZZ_CHECK(after.size() >= (last + added) * kLength);
    FUZZ_CHECK(after.compare(0, kept, before, 0, kept) == 0);
    FUZZ_CHECK(after.compare(last * kLength, first.size(), first) == 0);
    FUZZ_CHECK(LastInUse(after) == last + added);
  }
  return 0;
}
