// Benchmark of the message index: the walk that builds `MessageIndex` over a message file
// of 9,999 messages (each with a header and two text records), and the reading of 1,000
// messages' texts as the text search does it (records read, split into lines, upper-cased
// and searched for a word none of them holds).
//
//   bench-messages [directory]     (default: a fresh directory under /tmp)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/message_commands.h"
#include "messages/message_file.h"
#include "messages/message_reader.h"
#include "messages/message_records.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/numbers.h"
#include "platform/terminal_console.h"
#include "platform/text.h"

// Returns 1 when the directory cannot be made or the index comes out incomplete, so no times are
// printed for a partial run.
int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. The directory is left in place afterwards.
    char pattern[] = "/tmp/bench-messages-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  }
  constexpr int kMessages = 9999;
  constexpr int kNodes = 4;
  const std::vector<std::string> lines = {
      "A line of an ordinary message, long enough to fill most of a record or so.",
      "Another line of it, with a few words more than the first one had in it.",
      "And a short last line."};
  // Encoded once and shared by all messages, so each message takes the same number of records and
  // the positions below can be calculated.
  const std::vector<morv::Record> text = morv::EncodeMessageText(lines);

  std::string bytes;
  morv::Record checkpoint(128);
  morv::Checkpoint c;
  c.HighestMessageNumber = kMessages;
  // Records count from 1: the checkpoint is record 1, the four node records are 2 to 5, and the
  // first header is record 6.
  c.FirstHeaderRecord = kNodes + 2;
  // With two text records a message takes three, so the next free record is 6 + 9999 * 3 = 30003.
  // The number must agree with what the loop below writes.
  c.NextFreeRecord = kNodes + 2 + kMessages * static_cast<int32_t>(1 + text.size());
  c.LastMessageRecord = c.NextFreeRecord + 1000;
  c.NextUserRecord = 1;
  morv::EncodeCheckpoint(c, checkpoint);
  morv::PutNumberText(checkpoint, 89, 7, morv::IntegerText(32000));
  checkpoint.SetText(127, 2, " 4");
  bytes += checkpoint.bytes();
  // Blank records of the same 128 bytes as the checkpoint; a different size would shift all the
  // headers after them.
  for (int i = 0; i < kNodes; ++i) bytes += std::string(128, ' ');
  for (int n = 1; n <= kMessages; ++n) {
    morv::MessageHeader h;
    h.Number = n;
    h.Sender = "SENDER " + std::to_string(n % 97);
    // Every tenth message, 999 in all, goes to the name the node is given as its caller further
    // down.
    h.Receiver = n % 10 == 0 ? "JOHN SMITH" : "ALL";
    h.TimeText = "12:00:00";
    h.DateText = "12-01-26";
    h.Subject = "SUBJECT " + std::to_string(n);
    // The header counts itself, which gives 3 here.
    h.RecordCount = static_cast<int32_t>(1 + text.size());
    bytes += morv::EncodeHeader(h).bytes();
    for (const morv::Record& r : text) bytes += r.bytes();
  }
  {
    // The stream lives in its own block so that it is flushed and closed before the node reads the
    // file.
    std::ofstream out(dir + "/MESSAGES", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // No screen and no line: the benchmark only reads the message file.
  morv::Node node(morv::Platform(
      std::make_unique<morv::SystemClock>(), std::make_unique<morv::TerminalConsole>(-1, -1),
      std::make_unique<morv::LocalPort>(), std::make_unique<morv::DosNames>(dir)));
  node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName = "MESSAGES";
  node.cycle.caller.CallerName = node.cycle.caller.LogonCallerName = "JOHN SMITH";
  node.cycle.caller.CallerSecurity = 10;

  const auto indexStart = std::chrono::steady_clock::now();
  // The index is built as a side effect of this call; MessageCount is compared below to prove that
  // the walk covered the whole file.
  const int16_t code = morv::CheckPersonalMail(node, true, false);
  const double indexMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - indexStart)
          .count();
  if (code != 0 || node.cycle.messages.MessageCount != kMessages) {
    std::fprintf(stderr, "bench-messages: index build failed (code %d, %d rows)\n", code,
                 node.cycle.messages.MessageCount);
    return 1;
  }

  const auto searchStart = std::chrono::steady_clock::now();
  int hits = 0;
  for (int row = 0; row < 1000; ++row) {
    // The row holds the number of the header's record and the text follows directly: for a header
    // in record 6, records 7 and 8 are read.
    const int32_t first = node.cycle.messages.MessageIndex[row].record;
    std::vector<morv::Record> records;
    for (int32_t r = first + 1; r < first + 1 + static_cast<int32_t>(text.size()); ++r) {
      morv::ReadMessageRecord(node, r);
      // Copied out at once, because the next read puts its record into the same buffer.
      records.push_back(node.cycle.messages.MessageRecordBuffer);
    }
    for (const std::string& line : morv::MessageTextLines(records, "")) {
      // None of the sample lines holds the word, so each line is searched to its end and the
      // printed count should be 0.
      if (morv::UpperCase(line).find("ZEBRA") != std::string::npos) ++hits;
    }
  }
  const double searchMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - searchStart)
          .count();
  std::printf("index build over %d messages: %.1f ms\n", kMessages, indexMs);
  std::printf("text search through 1000 messages: %.1f ms (%d hits)\n", searchMs, hits);
  return 0;
}
