// An Xmodem upload (checksum, CRC or 1K blocks) from a caller whose line garbles it:
// - a sender that sends the file's blocks, but at the fuzzer's choice resends the last one,
//   damages a block (one bit), cuts it short, sends noise or nothing, or ends early: the
//   upload ends, and the file holds exactly the blocks the sender saw acknowledged, in order,
//   once each (a prefix of them when the node gave up);
// - any bytes at all as the caller's answers: the upload ends, and the file holds whole
//   blocks, as many as were counted good.
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "files/directory_listing.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/peer_port.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/transfer_state.h"
#include "transfers/xmodem.h"

namespace {

std::string MakeBlock(int number, std::string data, std::size_t size, bool checksum) {
  data.resize(size, 26);
  std::string b;
  b += size == 1024 ? morv::kStx : morv::kSoh;
  b += static_cast<char>(number & 0xFF);
  b += static_cast<char>(255 - (number & 0xFF));
  b += data;
  const morv::BlockCheck c = morv::ComputeBlockCheck(data);
  if (checksum) {
    b += static_cast<char>(c.sum);
  } else {
    b += static_cast<char>(c.crcHigh);
    b += static_cast<char>(c.crcLow);
  }
  return b;
}

// The sender's side, driven by the node's answers and the fuzzer's choices.
struct Sender {
  std::vector<std::string> blocks;
  morv::fuzz::FuzzInput* ops;
  std::size_t acknowledged = 0;  // blocks the sender saw acknowledged
  bool sentNext = false;         // the last thing sent was block `acknowledged`, whole

  std::string operator()(std::string_view bytes) {
    if (bytes.empty()) return "";
    const char last = bytes.back();
    if (last == morv::kAck && sentNext) ++acknowledged;
    sentNext = false;
    if (last != morv::kAck && last != morv::kNak && last != 'C') return "";  // a cancel
    const int op = ops->empty() ? 0 : ops->Byte() % 10;
    if (acknowledged >= blocks.size() || op == 9) return std::string(1, morv::kEot);
    const std::string& block = blocks[acknowledged];
    switch (op) {
      case 4:  // the last block again
        if (acknowledged > 0) return blocks[acknowledged - 1];
        break;
      case 5: {  // one bit damaged
        std::string damaged = block;
        damaged[ops->Word() % damaged.size()] ^= static_cast<char>(1 << (ops->Byte() % 8));
        return damaged;
      }
      case 6: {  // noise that cannot start a block, end or cancel
        std::string noise;
        for (char ch : ops->Take(ops->Byte() % 200)) {
          if (ch != morv::kSoh && ch != morv::kStx && ch != morv::kEot && ch != morv::kCan) noise += ch;
        }
        return noise;
      }
      case 7:  // nothing
        return "";
      case 8:  // cut short
        return block.substr(0, ops->Word() % block.size());
      default:
        break;
    }
    sentNext = true;
    return block;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  auto owned = std::make_unique<morv::PeerPort>();
  morv::PeerPort* line = owned.get();
  f.node.platform.port = std::move(owned);
  f.node.cycle.core.FileSectionCode = morv::FileResultDone;
  f.node.cycle.terminal.WorkFileName = "FILE.DAT";
  f.node.cycle.terminal.EightBitLine = true;
  f.node.config.KeyboardTimeout = 60;
  const char letter = "XCY"[mode % 3];
  morv::SetEngineForLetter(f.node, letter);
  const morv::TransferState& x = f.node.cycle.library.transfer;
  const std::size_t blockSize = letter == 'Y' ? 1024 : 128;

  if (mode & 128) {
    line->peer = [&](std::string_view) { return std::string(input.Part()); };
    morv::ReceiveXmodem(f.node);
    const std::string got = f.dir.Exists("FILE.DAT") ? f.dir.Read("FILE.DAT") : std::string();
    FUZZ_CHECK(got.size() % 128 == 0);
    FUZZ_CHECK(got.size() <= static_cast<std::size_t>(x.GoodBlocks) * 1024);
    if (x.ReceiveSucceeded) FUZZ_CHECK(got.size() >= static_cast<std::size_t>(x.GoodBlocks) * 128);
    return 0;
  }

  const std::string file(input.Take(input.Word() % 4096));
  Sender sender;
  sender.ops = &input;
  for (std::size_t at = 0, n = 1; at < file.size(); at += blockSize, ++n) {
    sender.blocks.push_back(MakeBlock(static_cast<int>(n), file.substr(at, blockSize), blockSize, letter == 'X'));
  }
  line->peer = std::ref(sender);
  morv::ReceiveXmodem(f.node);
  const std::string got = f.dir.Read("FILE.DAT");
  std::string sent;
  for (std::size_t i = 0; i < sender.acknowledged; ++i) sent += sender.blocks[i].substr(3, blockSize);
  if (x.ReceiveSucceeded) {
    FUZZ_CHECK(got == sent);
  } else {
    FUZZ_CHECK(got.size() % blockSize == 0 && sent.compare(0, got.size(), got) == 0);
  }
  FUZZ_CHECK(static_cast<std::size_t>(x.GoodBlocks) == sender.acknowledged);
  return 0;
}
