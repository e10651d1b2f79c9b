/*
 * Runs the node's Xmodem send and receive engines in process against scripted peers. The fixture
 * puts a PeerPort on the line: what the node writes goes to the port's peer callable, and the
 * string that returns becomes the caller's input. One scripted peer plays the receiver and records
 * the blocks it gets; another plays the sender and hands out prepared blocks, then EOT. A test
 * sets the work file and the engine letter and installs the peer before it starts the engine,
 * because the engine call returns only when the transfer is over. The checks then look at the
 * transfer state, the console text, the raw bytes written and the file on disk.
 */
#include "transfers/xmodem.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/port.h"
#include "tests/support/peer_port.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A node with a scripted line, ready for either engine. The send tests also need StartWith, since
// a peer speaks only in reply to the node and a sending node waits for the receiver's first
// character.
struct EngineFixture : TerminalFixture {
  // Not owned: the node's platform holds the port, so the pointer is good as long as the node
  // keeps it.
  PeerPort* line;
  // The receiver's first character arrives once the node waits for it (the node drops what
  // came before it starts).
  void StartWith(char c) {
    // The clock calls a copy of its hook, so the flag lives outside it.
    auto sent = std::make_shared<bool>(false);
    // The hook fires when the node sleeps on the fake clock, which is the moment it is waiting for
    // input. Later sleeps find the flag set and add nothing.
    clock->SetSleepHook([this, c, sent] {
      if (!*sent) {
        *sent = true;
        line->inbox += c;
      }
    });
  }
  EngineFixture() {
    auto p = std::make_unique<PeerPort>();
    // Taken before the move, which leaves p empty.
    line = p.get();
    node.platform.port = std::move(p);
    // The engine steps return at once when this result has gone past "done", so it has to be set
    // before a transfer.
    node.cycle.core.FileSectionCode = FileResultDone;
    node.cycle.terminal.WorkFileName = "FILE.DAT";
    // An 8-bit line needs no switch to 8N1, which keeps the line settings out of these tests.
    node.cycle.terminal.EightBitLine = true;
    node.config.KeyboardTimeout = 60;
  }
  TransferState& x() { return node.cycle.library.transfer; }
};

// Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, and i / 256 shifts
// each further run by one. Bytes 0, 128 and 256 are 0, 128 and 1, so neighbouring blocks differ
// and a lost, doubled or swapped one shows in the file.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// Builds a block as it stands on the wire: header, number, complement, padded data, check. The
// data's length picks the size: up to 128 bytes give an SOH block, more gives an STX block of
// 1024.
std::string MakeBlock(int number, std::string data, bool crc) {
  const std::size_t size = data.size() > 128 ? 1024 : 128;
  // Padding comes before the check is computed, because the check covers the Ctrl-Z bytes too.
  data.resize(size, 26);
  std::string b;
  b += size == 1024 ? kStx : kSoh;
  // Numbers are modulo 256: block 256 goes out as 0 with complement 255, block 257 as 1 with
  // complement 254.
  b += static_cast<char>(number & 0xFF);
  b += static_cast<char>(255 - (number & 0xFF));
  b += data;
  BlockCheck c = ComputeBlockCheck(data);
  if (crc) {
    // The high byte goes first, so that a CRC run over the data and these two bytes ends at 0.
    b += static_cast<char>(c.crcHigh);
    b += static_cast<char>(c.crcLow);
  } else {
    b += static_cast<char>(c.sum);
  }
  return b;
}

// The search goes on one character after each hit, so overlapping hits would count as well.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BlockCheck, SumAndCrcOfAbc) {
  BlockCheck c = ComputeBlockCheck("abc");
  // 61h + 62h + 63h is 126h, of which the low byte stays.
  EXPECT_EQ(c.sum, 0x26);
  EXPECT_EQ(c.crc, 0x9DD6);
  EXPECT_EQ(c.crcHigh, 0x9D);
  EXPECT_EQ(c.crcLow, 0xD6);
  // Data followed by its own CRC, high byte first, leaves 0. A received block can be checked this
  // way in one pass, 1026 bytes for a 1024-byte block.
  EXPECT_EQ(ComputeBlockCheck(std::string("abc\x9D\xD6", 5)).crc, 0);
}

// A receiver that starts with `start` and answers each block by the script (default ACK).
struct ScriptedReceiver {
  explicit ScriptedReceiver(char s) : start(s) {}
  char start;
  std::vector<std::string> blocks;  // every block seen, retransmissions included
  // The index starts at 1 and counts retransmissions: a block refused once is seen as 1 and then
  // as 2. An empty function means ACK.
  std::function<std::string(int blockIndex)> answer;
  bool started = false;
  std::string operator()(std::string_view bytes) {
    // A lone EOT is acknowledged without being recorded, so the block counts in the tests leave it
    // out.
    if (bytes.size() == 1 && bytes[0] == kEot) return std::string(1, kAck);
    // The shortest block is 132 bytes; shorter writes, such as a cancel, get no answer.
    if (bytes.size() > 100) {
      blocks.emplace_back(bytes);
      return answer ? answer(static_cast<int>(blocks.size())) : std::string(1, kAck);
    }
    return "";
  }
};

TEST(SendXmodem, BlocksFollowTheLetterAndTheReceiversCheck) {
  // 1000 bytes need 8 blocks of 128 or one of 1024. The lengths are 3 header bytes, the data and
  // the check: 3 + 128 + 1 = 132, 3 + 128 + 2 = 133, 3 + 1024 + 2 = 1029.
  struct Case {
    char letter;
    char start;
    std::size_t blocks;
    char header;
    std::size_t blockLength;
  } cases[] = {{'X', kNak, 8, kSoh, 132}, {'C', 'C', 8, kSoh, 133}, {'Y', 'C', 1, kStx, 1029}};
  for (const Case& c : cases) {
    EngineFixture f;
    f.dir.Write("FILE.DAT", Pattern(1000));
    SetEngineForLetter(f.node, c.letter);
    ScriptedReceiver receiver{c.start};
    // By reference, so that the blocks are collected in the test's own object and not in a copy
    // inside the port.
    f.line->peer = std::ref(receiver);
    f.StartWith(c.start);
    SendXmodem(f.node);
    EXPECT_TRUE(f.x().TransferSucceeded) << c.letter;
    ASSERT_EQ(receiver.blocks.size(), c.blocks) << c.letter;
    std::string data;
    for (const std::string& b : receiver.blocks) {
      EXPECT_EQ(b[0], c.header);
      EXPECT_EQ(b.size(), c.blockLength);
      data += b.substr(3, c.header == kStx ? 1024 : 128);
    }
    EXPECT_EQ(data.substr(0, 1000), Pattern(1000));
    EXPECT_EQ(data.substr(1000), std::string(data.size() - 1000, 26)) << "padded with Ctrl-Z";
  }
}

TEST(SendXmodem, TwoNaksThenAckSendTheSameBlockThreeTimes) {
  EngineFixture f;
  f.dir.Write("FILE.DAT", Pattern(100));
  SetEngineForLetter(f.node, 'C');
  ScriptedReceiver receiver{'C'};
  receiver.answer = [](int i) { return std::string(1, i <= 2 ? kNak : kAck); };
  f.line->peer = std::ref(receiver);
  f.StartWith('C');
  SendXmodem(f.node);
  EXPECT_TRUE(f.x().TransferSucceeded);
  ASSERT_EQ(receiver.blocks.size(), 3u);
  EXPECT_EQ(receiver.blocks[0], receiver.blocks[2]);
  EXPECT_EQ(receiver.blocks[2][1], 1);
  // The three copies count as one good block.
  EXPECT_EQ(f.x().GoodBlocks, 1);
  EXPECT_EQ(Count(f.console->text(), "Error -> retrans #"), 2);
  EXPECT_NE(f.console->text().find("OK Sent Blk # 1"), std::string::npos);
}

TEST(SendXmodem, EndsAndAbortsByTheReceiversAnswers) {
  // CAN CAN after the last block: the file went out. A receiver that refuses every copy of a
  // block: given up after ten tries, with three CANs.
  EngineFixture done;
  done.dir.Write("FILE.DAT", Pattern(300));
  SetEngineForLetter(done.node, 'C');
  ScriptedReceiver cancelsAtEnd{'C'};
  // 300 bytes make three blocks, so the cancel answers the last one, when no data is left to send.
  cancelsAtEnd.answer = [](int i) { return i == 3 ? std::string(2, kCan) : std::string(1, kAck); };
  done.line->peer = std::ref(cancelsAtEnd);
  done.StartWith('C');
  SendXmodem(done.node);
  EXPECT_TRUE(done.x().TransferSucceeded);

  EngineFixture refused;
  refused.dir.Write("FILE.DAT", Pattern(300));
  SetEngineForLetter(refused.node, 'C');
  ScriptedReceiver naks{'C'};
  naks.answer = [](int) { return std::string(1, kNak); };
  refused.line->peer = std::ref(naks);
  refused.StartWith('C');
  SendXmodem(refused.node);
  EXPECT_FALSE(refused.x().TransferSucceeded);
  // The first copy is among the ten: the limit counts the NAKs, and the tenth NAK ends the
  // transfer without another copy.
  EXPECT_EQ(naks.blocks.size(), static_cast<std::size_t>(kMaxRetriesPerBlock));
  EXPECT_EQ(refused.line->written.substr(refused.line->written.size() - 3), std::string(3, kCan));

  EngineFixture cancelled;
  cancelled.dir.Write("FILE.DAT", Pattern(300));
  SetEngineForLetter(cancelled.node, 'X');
  ScriptedReceiver midway{kNak};
  // The same two CANs as above, but after block 2 of 3, so the file is incomplete and the transfer
  // has failed.
  midway.answer = [](int i) { return i == 2 ? std::string(2, kCan) : std::string(1, kAck); };
  cancelled.line->peer = std::ref(midway);
  cancelled.StartWith(kNak);
  SendXmodem(cancelled.node);
  EXPECT_FALSE(cancelled.x().TransferSucceeded);
  EXPECT_NE(cancelled.console->text().find("Caller aborted trans"), std::string::npos);
}

TEST(SendXmodem, AFirstBlockTheReceiverMissedIsSentAgainAndAnUnansweredOneFails) {
  // A CRC receiver that asks with "C" again after the first block never saw it.
  EngineFixture missed;
  missed.dir.Write("FILE.DAT", Pattern(1));
  SetEngineForLetter(missed.node, 'Y');
  ScriptedReceiver asksAgain{'C'};
  asksAgain.answer = [](int i) { return std::string(1, i == 1 ? 'C' : kAck); };
  missed.line->peer = std::ref(asksAgain);
  missed.StartWith('C');
  SendXmodem(missed.node);
  EXPECT_TRUE(missed.x().TransferSucceeded);
  ASSERT_EQ(asksAgain.blocks.size(), 2u);
  EXPECT_EQ(asksAgain.blocks[0], asksAgain.blocks[1]);

  // The last block sent and no answer until the time-out: the caller has nothing.
  EngineFixture silent;
  silent.dir.Write("FILE.DAT", Pattern(1));
  // Shortens the wait for an answer that never comes.
  silent.node.config.KeyboardTimeout = 5;
  SetEngineForLetter(silent.node, 'C');
  ScriptedReceiver quiet{'C'};
  quiet.answer = [](int) { return std::string(); };
  silent.line->peer = std::ref(quiet);
  silent.StartWith('C');
  SendXmodem(silent.node);
  EXPECT_FALSE(silent.x().TransferSucceeded);
  // Silence is not taken as a NAK: the block is not sent a second time.
  EXPECT_EQ(quiet.blocks.size(), 1u);
  EXPECT_EQ(silent.line->written.substr(silent.line->written.size() - 3), std::string(3, kCan));
}

// A sender that feeds the node's receive engine the given blocks in order, one per request
// or ACK, then EOT.
struct ScriptedSender {
  ScriptedSender() = default;
  explicit ScriptedSender(std::vector<std::string> b) : blocks(std::move(b)) {}
  std::vector<std::string> blocks;
  std::size_t next = 0;
  std::vector<std::string> answers;  // what the node sent after each block
  std::function<void(std::size_t acked)> onAck;
  std::size_t acks = 0;
  std::string operator()(std::string_view bytes) {
    // The node's opening request comes before any block and is not recorded, so answers[i] is the
    // reply to blocks[i].
    if (next > 0) answers.emplace_back(bytes);
    if (bytes.find(kAck) != std::string_view::npos) {
      ++acks;
      if (onAck) onAck(acks);
    }
    if (next < blocks.size()) return blocks[next++];
    // Stepping next past the end makes EOT go out once; after that the sender is silent.
    if (next == blocks.size()) {
      ++next;
      return std::string(1, kEot);
    }
    return "";
  }
};

TEST(ReceiveXmodem, KeepsTheGoodBlocksOnce) {
  // 300 bytes in three 128-byte blocks arrive as 384; a repeated block is acknowledged and
  // written once; a damaged one is asked for again.
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  const std::string data = Pattern(300);
  std::string damaged = MakeBlock(2, data.substr(128, 128), true);
  // Byte 40 of the block is data byte 37, behind the three header bytes. Header and stored CRC
  // stay intact, so the CRC alone reveals the damage.
  damaged[40] ^= 0x10;
  ScriptedSender sender{{MakeBlock(1, data.substr(0, 128), true), MakeBlock(1, data.substr(0, 128), true),
                         damaged, MakeBlock(2, data.substr(128, 128), true),
                         MakeBlock(3, data.substr(256), true)}};
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_TRUE(f.x().ReceiveSucceeded);
  std::string got = f.dir.Read("FILE.DAT");
  // Three whole blocks: the last 84 bytes are padding, since the protocol carries no file length.
  ASSERT_EQ(got.size(), 384u);
  EXPECT_EQ(got.substr(0, 300), data);
  EXPECT_EQ(f.x().GoodBlocks, 3);
  EXPECT_NE(f.console->text().find("CRC Error 2"), std::string::npos);
}

TEST(ReceiveXmodem, ChecksumModeAndBlockErrors) {
  struct Case {
    std::string block;
    std::string status;
  };
  const std::string d = Pattern(128);
  std::string badSum = MakeBlock(1, d, false);
  // The last byte of a checksum block is the sum itself.
  badSum.back() ^= 1;
  std::string badComplement = MakeBlock(1, d, false);
  // The complement of 1 is 254. The sum covers the data only and still matches, so this case fails
  // on the complement alone.
  badComplement[2] = 0;
  Case cases[] = {{badSum, "Chksum Error # 1"},
                  {badComplement, "Complement Error in # 1"},
                  {MakeBlock(5, d, false), "Blk # Error in # 1"},
                  {MakeBlock(1, d, false) + "xx", "Long Blk # 1"}};
  for (const Case& c : cases) {
    EngineFixture f;
    SetEngineForLetter(f.node, 'X');
    // The good block 1 follows the bad one, so the upload can still succeed and the file must hold
    // the data once.
    ScriptedSender sender{{c.block, MakeBlock(1, d, false)}};
    f.line->peer = std::ref(sender);
    ReceiveXmodem(f.node);
    EXPECT_TRUE(f.x().ReceiveSucceeded) << c.status;
    EXPECT_NE(f.console->text().find(c.status), std::string::npos) << c.status;
    ASSERT_FALSE(sender.answers.empty());
    EXPECT_EQ(sender.answers[0], std::string(1, kNak)) << c.status;
    EXPECT_EQ(f.dir.Read("FILE.DAT"), d);
  }
}

TEST(ReceiveXmodem, BatchHeaderOnlyBeforeTheFirstBlock) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'Y');
  const std::string d = Pattern(1024);
  // The header block is a 128-byte one in front of a 1024-byte one: the size is read from each
  // block's first byte.
  ScriptedSender sender{{MakeBlock(0, "NAME", true), MakeBlock(1, d, true)}};
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_TRUE(f.x().ReceiveSucceeded);
  // The header block is acknowledged and data is asked for with a new "C". Its contents stay out
  // of the file.
  EXPECT_EQ(sender.answers[0], std::string("C") + kAck);
  EXPECT_EQ(f.dir.Read("FILE.DAT"), d);
}

TEST(ReceiveXmodem, BlockNumbersWrapAndAResentZeroIsARepeat) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  const std::string data = Pattern(257 * 128);
  ScriptedSender sender;
  for (int i = 1; i <= 257; ++i) {
    sender.blocks.push_back(MakeBlock(i, data.substr((i - 1) * 128, 128), true));
    if (i == 256) sender.blocks.push_back(sender.blocks.back());  // block 0 once more
  }
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_TRUE(f.x().ReceiveSucceeded);
  EXPECT_EQ(f.dir.Read("FILE.DAT"), data);
  ASSERT_GT(sender.answers.size(), 256u);
  // blocks[0] to blocks[255] are numbers 1 to 256, so index 256 is the second copy of block 256,
  // numbered 0 on the wire. A plain ACK without "C" shows it was not taken for a batch header.
  EXPECT_EQ(sender.answers[256], std::string(1, kAck)) << "the resent block 0 is a repeat";
}

TEST(ReceiveXmodem, FiveEmptyReadsWarnTenCancel) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  ScriptedSender sender{{MakeBlock(1, Pattern(128), true)}};
  sender.next = 0;
  bool silent = false;
  // Delivers one good block and then nothing, so the empty reads that follow are all in a row.
  f.line->peer = [&](std::string_view bytes) -> std::string {
    if (silent) return "";
    silent = true;
    return sender(bytes);
  };
  ReceiveXmodem(f.node);
  EXPECT_FALSE(f.x().ReceiveSucceeded);
  // One warning after the fifth empty read and one after the tenth, which also cancels.
  EXPECT_EQ(Count(f.console->text(), "Upload Timeout"), 2);
  EXPECT_EQ(Count(f.console->text(), "Transfer Aborted"), 1);
  EXPECT_GE(f.Elapsed(), 63000);
  EXPECT_EQ(f.line->written.substr(f.line->written.size() - 2), std::string(2, kCan));
}

TEST(ReceiveXmodem, TenBadBlocksInARowCancel) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  std::string bad = MakeBlock(1, Pattern(128), true);
  bad[10] ^= 1;
  // Twenty copies are more than the limit of ten, so the sender never gets as far as its EOT.
  ScriptedSender sender{std::vector<std::string>(20, bad)};
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_FALSE(f.x().ReceiveSucceeded);
  EXPECT_EQ(Count(f.console->text(), "CRC Error"), kMaxBadBlocksInRow);
}

TEST(ReceiveXmodem, LargeBufferWritesFirstAtBlock33) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  f.node.config.UploadBufferSize = 4096;
  const std::string data = Pattern(40 * 128);
  ScriptedSender sender;
  for (int i = 1; i <= 40; ++i) sender.blocks.push_back(MakeBlock(i, data.substr((i - 1) * 128, 128), true));
  // Indexed by the number of ACKs. 64 entries leave room for 40 blocks and the answer to EOT; -1
  // means not sampled or no file.
  std::vector<long> sizes(64, -1);
  const std::string path = f.dir / "FILE.DAT";
  sender.onAck = [&](std::size_t acked) {
    struct stat st {};
    sizes[acked] = ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  };
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_TRUE(f.x().ReceiveSucceeded);
  // The size seen at the ACK of block n is what was written before block n arrived.
  EXPECT_EQ(sizes[33], 0);
  // 4096 bytes hold 32 blocks of 128. The full buffer is written after block 33 has been
  // acknowledged, and the ACK of block 34 is the first to see it on disk.
  EXPECT_EQ(sizes[34], 4096);
  EXPECT_EQ(f.dir.Read("FILE.DAT"), data);
}

TEST(ReceiveXmodem, CancelFromTheSender) {
  EngineFixture f;
  SetEngineForLetter(f.node, 'C');
  ScriptedSender sender{{std::string(2, kCan)}};
  f.line->peer = std::ref(sender);
  ReceiveXmodem(f.node);
  EXPECT_FALSE(f.x().ReceiveSucceeded);
  EXPECT_NE(f.console->text().find("Transfer Aborted"), std::string::npos);
}

}  // namespace
}  // namespace morv
