/*
 * Moves one file over the caller's line in numbered 128 or 1024 byte blocks, each confirmed by a
 * one-character answer. SetEngineForLetter picks block size and check, PrepareBinaryTransfer
 * announces the transfer, ReceiveXmodem or SendXmodem runs it, and RestoreTransferLine puts the
 * line back afterwards. The engines take the file name from the terminal state and leave their
 * outcome in the shared TransferState. A lost carrier or ended input is recorded in
 * FileSectionCode instead, so the loops test Stopped after each wait before they trust what they
 * got.
 */
#include "transfers/xmodem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/port.h"
#include "terminal/macros.h"
#include "terminal/output.h"
#include "terminal/voice.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

TransferState& Xfer(Node& node) { return node.cycle.library.transfer; }
int64_t NowMillis(Node& node) { return node.platform.clock->MonotonicMillis(); }

// True once the engine must stop: the section's result is past "done".
bool Stopped(Node& node) { return node.cycle.core.FileSectionCode > FileResultDone; }

// The carrier test of every wait: a lost caller ends the engine with result 7.
bool CarrierLost(Node& node) {
  // An earlier end of the section also answers true, and its result is kept rather than
  // overwritten with the carrier code.
  if (Stopped(node)) return true;
  if (!CallerGone(node)) return false;
  node.cycle.core.FileSectionCode = FileResultCarrierLost;
  return true;
}

// The sysop's keys; true when the sysop pressed Esc.
bool SysopEscape(Node& node) {
  PollSysopKeys(node);
  if (node.gone()) {
    // Ended input is reported through the section result, not the return value, so callers must
    // follow this test with Stopped.
    node.cycle.core.FileSectionCode = FileResultInputEnded;
    return false;
  }
  if (node.cycle.terminal.KeyPressed == "\x1b") {
    // The key is consumed here; left in place, it would count as a second Esc at the next poll.
    node.cycle.terminal.KeyPressed.clear();
    WriteLocalLine(node, "<Esc> by SysOp aborts", 1);
    return true;
  }
  return false;
}

void Send(Node& node, std::string_view bytes) { WriteCallerRaw(node, bytes); }
void SendChar(Node& node, char c) { WriteCallerRaw(node, std::string_view(&c, 1)); }

bool InputWaiting(Node& node) { return node.platform.port->Pending() > 0; }

// Sleeps until input arrives or `millis` pass.
void WaitALittle(Node& node, int64_t millis) { WaitForInput(node, millis, true, true, PollMillis); }

void Status(Node& node, std::string_view text) { WriteLocalLine(node, text, 1); }

// The quiet-wait of an abandoned transfer: waits for the caller's sender to stop (bounded),
// then two CANs.
void QuietThenCancel(Node& node) {
  // A sender in the middle of a block would take a CAN for data, so the line has to fall silent
  // first. Each round discards what came and waits a second.
  for (int round = 0; round < kQuietWaitRounds; ++round) {
    if (CarrierLost(node)) return;
    if (!InputWaiting(node)) break;
    PurgePortInput(node);
    node.platform.clock->SleepMillis(1000);
  }
  for (int round = 0; round < kQuietWaitRounds; ++round) {
    Send(node, std::string(2, kCan));
    node.platform.clock->SleepMillis(1000);
    // Silence after the CANs means the sender gave up; more input means it did not notice, and the
    // next round repeats them.
    if (CarrierLost(node) || !InputWaiting(node)) return;
    PurgePortInput(node);
  }
}

// The Esc path passes false for showText because SysopEscape has already told the sysop about the
// abort.
void CancelTransfer(Node& node, bool showText) {
  if (showText) WriteLocalLine(node, "\nTransfer Aborted", 1);
  QuietThenCancel(node);
  Xfer(node).ReceiveSucceeded = false;
}

std::string HostPathOf(Node& node, const std::string& dosName, bool create, int& error) {
  ResolvedName r = NodeNames(node).Resolve(
      dosName, create ? DosNames::Purpose::Create : DosNames::Purpose::Existing);
  error = r.error;
  // A device name still returns its path along with error 64, so callers must look at error before
  // they use the path.
  if (r.ok() && r.isDevice()) error = 64;
  return r.ok() ? r.hostPath : std::string();
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // A write may take only part of the data, so the loop goes on with the remainder, and a signal
    // that interrupts it is no failure.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int KeyboardTimeoutMillis(Node& node) {
  // A configuration without a keyboard time-out still gets a bounded wait.
  const int seconds = node.config.KeyboardTimeout > 0 ? node.config.KeyboardTimeout : 60;
  return seconds * 1000;
}

// A file error no step expects: logged, and the section ends with result 3.
void LogUntrappedFileError(Node& node, int error) {
  LogUntrappedError(node, error, node.cycle.LineMarker);
  node.cycle.core.FileSectionCode = FileResultTrapped;
}

// The code logged for a send the receiver turned to checksum mode: the code of the
// protocol mapped to X, or "X" when none is.
std::string ChecksumProtocolCode(Node& node) {
  const TransferState& x = Xfer(node);
  for (std::size_t i = 0; i < x.ProtocolLetters.size() && i < x.ProtocolCodes.size(); ++i) {
    if (x.ProtocolLetters[i] == 'X') return std::string(1, x.ProtocolCodes[i]);
  }
  return "X";
}

std::string BlockNumberText(long n) { return " " + std::to_string(n); }

}  // namespace

// Works out both checks in one pass, so the caller picks the one its mode needs. The cut at 1026
// bytes leaves room for a 1024-byte block plus its two CRC bytes, which the receiver includes in
// the sum.
BlockCheck ComputeBlockCheck(std::string_view data) {
  BlockCheck check;
  uint16_t crc = 0;
  uint8_t sum = 0;
  for (unsigned char b : data.substr(0, 1026)) {
    sum = static_cast<uint8_t>(sum + b);
    // The byte-wise form without a table: swap, fold the byte in, and spread its bits.
    crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
    // For the single byte 0x41 and a CRC of 0, this step gives 0x0041, the next 0x0045, then
    // 0x5045 and finally 0x58E5.
    crc ^= b;
    crc ^= static_cast<uint16_t>((crc & 0xFF) >> 4);
    crc ^= static_cast<uint16_t>(crc << 12);
    crc ^= static_cast<uint16_t>((crc & 0xFF) << 5);
  }
  check.crc = crc;
  check.crcLow = static_cast<uint8_t>(crc & 0xFF);
  check.crcHigh = static_cast<uint8_t>(crc >> 8);
  check.sum = sum;
  return check;
}

// X means checksum, 128-byte blocks and NAK as the request; Y means CRC, 1024-byte blocks and 'C'.
// Any other letter gets 128-byte blocks with CRC.
void SetEngineForLetter(Node& node, char letter) {
  TransferState& x = Xfer(node);
  x.ChecksumMode = letter == 'X';
  x.TransferBlockSize = letter == 'Y' ? 1024 : 128;
  x.BlockHeaderChar = letter == 'Y' ? kStx : kSoh;
  x.RequestChar = x.ChecksumMode ? kNak : 'C';
}

// Has to run before PrepareTransferLine, while the line still has the settings the caller can read
// the announcement with.
void PrepareBinaryTransfer(Node& node, std::string_view action) {
  TransferState& x = Xfer(node);
  TerminalState& t = node.cycle.terminal;
  if (!t.EightBitLine) {
    SendLine(node, "Please Switch to N,8,1 for binary transfer");
    node.platform.clock->SleepMillis(3000);
  }
  x.RequestChar = x.ChecksumMode ? kNak : 'C';
  if (!x.ProtocolMacroName.empty()) {
    StartMacro(node, x.ProtocolMacroName);
  }
  SendLine(node, t.HighlightColor[9] + x.ProtocolName + t.HighlightColor[10] + " " + std::string(action) +
                     t.HighlightColor[9] + " of " + t.HighlightColor[10] + x.RequestedName +
                     t.HighlightColor[9] + " ready.  <Ctrl X> aborts" + t.NormalColor);
  SpeakPhrase(node, action == "SEND" ? 8 : 9, "");
}

void PrepareTransferLine(Node& node) {
  TransferState& x = Xfer(node);
  WriteLocalLine(node, "<Esc> by SysOp aborts", 1);
  if (!node.cycle.terminal.EightBitLine && !IsLocalLogon(node)) {
    node.platform.clock->SleepMillis(3000);
    node.platform.port->SetLine(LineSettings::EightNoneOne);
    // Remembers that the switch was made here, so RestoreTransferLine leaves alone a line that had
    // eight bits from the start.
    x.LineSwitchedToEightBit = true;
  }
  x.GoodBlocks = 0;
}

void RestoreTransferLine(Node& node) {
  TransferState& x = Xfer(node);
  if (!x.LineSwitchedToEightBit) return;
  // Cleared before the configuration is consulted, so a second call does nothing whichever way
  // this one ends.
  x.LineSwitchedToEightBit = false;
  if (!node.config.RestoreSevenBitAfterTransfer || IsLocalLogon(node)) return;
  node.platform.port->SetLine(LineSettings::SevenEvenOne);
  node.platform.clock->SleepMillis(3000);
  node.cycle.terminal.EightBitLine = false;
}

std::string ReadPortWithWait(Node& node, int seconds) {
  const int64_t deadline = NowMillis(node) + seconds * 1000LL;
  for (;;) {
    if (InputWaiting(node)) return ReadPendingInput(node);
    const int64_t left = deadline - NowMillis(node);
    if (left <= 0) break;
    // Waits are cut into slices of at most a second so that a lost carrier is noticed long before
    // a long deadline; with 400 ms left, the slice is 400 ms.
    WaitALittle(node, left < 1000 ? left : 1000);
    if (!CarrierNow(node)) break;
  }
  // Records a lost carrier in the section result. An empty return therefore means either a
  // time-out or a stopped section, and callers tell them apart with Stopped.
  CarrierLost(node);
  return std::string();
}

void PurgePortInput(Node& node) {
  // The bound keeps a sender that never pauses from holding the node here for good.
  for (int round = 0; round < 256; ++round) {
    if (CarrierLost(node)) return;
    if (!InputWaiting(node)) return;
    ReadPendingInput(node);
  }
}

// ---- receive --------------------------------------------------------------------------------

namespace {

// Good data is stored, a Repeated block is only acknowledged again, a Header carries no file data,
// and a Bad block has been requested once more.
enum class BlockVerdict { Good, Repeated, Header, Bad };

// Holds the state of one receive across blocks. It has no destructor that closes fd; the finish
// step of ReceiveXmodem does that.
struct Receiver {
  Node& node;
  TransferState& x;
  int fd = -1;
  std::string buffer;        // good data not yet written
  std::size_t bufferSize = 0;
  // The block number expected next, kept within 0 to 255 as it travels in one byte; the first data
  // block is 1.
  int expected = 1;
  int badInRow = 0;
  int64_t deadline = 0;
  bool writeFailed = false;

  void Flush() {
    if (buffer.empty() || writeFailed) return;
    // The failure is only noted, and ReceiveXmodem tests it after each block and after the final
    // flush.
    if (!WriteAll(fd, buffer)) writeFailed = true;
    buffer.clear();
  }

  // Judges one collected block (header byte first); sends the answer.
  BlockVerdict Judge(const std::string& block) {
    const bool big = block[0] == kStx;
    const std::size_t dataLen = big ? 1024 : 128;
    // Header, number and complement take 3 bytes and the check 1 or 2, so a 1K CRC block is 1029
    // bytes and a 128-byte checksum block 132. The header byte sets the size, whatever block size
    // was configured.
    const std::size_t want = dataLen + 3 + (x.ChecksumMode ? 1 : 2);
    std::string error;
    const long shown = x.GoodBlocks + 1;
    if (block.size() > want) error = "Long Blk #";
    else if (block.size() < want) error = "Short Blk #";
    // A wrong length leaves the number at -1, and the tests below are skipped, so no byte beyond a
    // short block is read.
    int number = error.empty() ? static_cast<unsigned char>(block[1]) : -1;
    if (error.empty() && number != expected) {
      // The sender repeats a block when our ACK was lost. It must be acknowledged but not stored
      // twice. With 1 expected, the previous number is 0 both for block 256 and for a batch
      // header, and GoodBlocks above zero tells them apart.
      if (number == (expected + 255) % 256 && x.GoodBlocks > 0) {
        SendChar(node, kAck);
        return BlockVerdict::Repeated;
      }
      if (number == 0 && x.GoodBlocks == 0) {
        // A 1K sender's batch header: ask for the data blocks.
        Send(node, std::string("C") + kAck);
        return BlockVerdict::Header;
      }
      error = "Blk # Error in #";
    }
    if (error.empty() && static_cast<unsigned char>(block[2]) != 255 - expected) {
      error = "Complement Error in #";
    }
    if (error.empty()) {
      std::string_view data(block.data() + 3, dataLen);
      if (x.ChecksumMode) {
        if (ComputeBlockCheck(data).sum != static_cast<unsigned char>(block[3 + dataLen])) {
          error = "Chksum Error #";
        }
      } else if (ComputeBlockCheck(std::string_view(block.data() + 3, dataLen + 2)).crc != 0) {
        error = "CRC Error";
      }
    }
    if (!error.empty()) {
      SendChar(node, x.RequestChar);
      WriteLocalLine(node, "", 1);
      Status(node, error + BlockNumberText(shown));
      return BlockVerdict::Bad;
    }
    ++x.GoodBlocks;
    SendChar(node, kAck);
    // Writes out the older blocks when the new one would not fit. A 1K block arriving with a
    // 128-byte buffer is still held whole, because the string grows.
    if (buffer.size() + dataLen > bufferSize) Flush();
    buffer.append(block, 3, dataLen);
    expected = (number + 1) % 256;
    WriteLocalTextNumber(node, "OK Rec Blk #", x.GoodBlocks);
    return BlockVerdict::Good;
  }

  // Collects the rest of a block whose first bytes are in `block`.
  void Collect(std::string& block) {
    const std::size_t want = (block[0] == kStx ? 1024 : 128) + 3 + (x.ChecksumMode ? 1 : 2);
    while (block.size() < want) {
      std::string more = ReadPortWithWait(node);
      if (Stopped(node)) return;
      if (more.empty()) {
        // The incomplete block stays as it is; Judge finds it short and asks for it again.
        Status(node, "Upload Timeout");
        return;
      }
      block += more;
    }
  }
};

}  // namespace

void ReceiveXmodem(Node& node) {
  TransferState& x = Xfer(node);
  CoreState& core = node.cycle.core;
  x.ReceiveSucceeded = false;
  PrepareTransferLine(node);
  Receiver r{node, x, -1, {}, 0, 1, 0, 0, false};
  // Runs on every way out, because Receiver does not close its file itself.
  auto finish = [&] {
    if (r.fd >= 0) ::close(r.fd);
    node.cycle.terminal.EightBitLine = true;
  };
  if (!node.cycle.terminal.EightBitLine) PurgePortInput(node);
  if (Stopped(node)) return finish();
  const int configured = node.config.UploadBufferSize > 0 ? node.config.UploadBufferSize : 0;
  r.bufferSize = static_cast<std::size_t>(configured > x.TransferBlockSize ? configured : x.TransferBlockSize);
  r.buffer.reserve(r.bufferSize);

  int error = 0;
  const std::string host = HostPathOf(node, node.cycle.terminal.WorkFileName, true, error);
  if (error == 0) {
    r.fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A full disk or quota becomes 70, which also gets the caller a message; other open failures
    // become 75 and cancel with only the local text.
    if (r.fd < 0) error = (errno == ENOSPC || errno == EDQUOT) ? 70 : 75;
  }
  if (error == 70) {
    SendLine(node, node.cycle.terminal.EmphasisColor + "No room for uploads. Try tomorrow" +
                       node.cycle.terminal.NormalColor);
    CancelTransfer(node, true);
    return finish();
  }
  if (error == 75) {
    CancelTransfer(node, true);
    return finish();
  }
  if (error != 0) {
    LogUntrappedFileError(node, error);
    return finish();
  }

  r.deadline = NowMillis(node) + KeyboardTimeoutMillis(node);
  SendChar(node, x.RequestChar);
  int emptyReads = 1;
  for (;;) {
    if (CarrierLost(node)) return finish();
    if (SysopEscape(node)) {
      CancelTransfer(node, false);
      return finish();
    }
    if (Stopped(node)) return finish();
    std::string got = ReadPortWithWait(node);
    if (Stopped(node)) return finish();
    if (got.empty()) {
      // The count starts at 1 and the limit is 6, so the deadline is looked at after five empty
      // reads in a row, with the request character repeated after each.
      ++emptyReads;
      node.platform.clock->SleepMillis(1000);
      SendChar(node, x.RequestChar);
      if (emptyReads >= 6) {
        Status(node, "Upload Timeout");
        if (NowMillis(node) >= r.deadline) {
          CancelTransfer(node, true);
          return finish();
        }
        emptyReads = 1;
      }
      continue;
    }
    const char first = got[0];
    if (first == kSoh || first == kStx) {
      r.Collect(got);
      if (Stopped(node)) return finish();
      const BlockVerdict verdict = r.Judge(got);
      if (r.writeFailed) {
        CancelTransfer(node, true);
        return finish();
      }
      // A repeated block counts in the row as well, so a sender stuck on one block ends the
      // transfer instead of looping.
      r.badInRow = verdict == BlockVerdict::Good || verdict == BlockVerdict::Header ? 0 : r.badInRow + 1;
      if (r.badInRow >= kMaxBadBlocksInRow) {
        CancelTransfer(node, true);
        return finish();
      }
      r.deadline = NowMillis(node) + 45000;
      emptyReads = 1;
      continue;
    }
    if (first == kEot) {
      r.Flush();
      if (r.writeFailed) {
        CancelTransfer(node, true);
        return finish();
      }
      ::close(r.fd);
      // Keeps finish from closing the same descriptor a second time.
      r.fd = -1;
      SendChar(node, kAck);
      x.ReceiveSucceeded = true;
      return finish();
    }
    if (first == kCan) {
      CancelTransfer(node, true);
      return finish();
    }
    // Noise outside a block is discarded without an answer, and the deadline is not extended, so a
    // stream of it cannot keep the transfer alive.
    PurgePortInput(node);
    if (NowMillis(node) >= r.deadline) {
      CancelTransfer(node, true);
      return finish();
    }
    emptyReads = 1;
  }
  (void)core;
}

// ---- send -------------------------------------------------------------------------------------

void SendXmodem(Node& node) {
  TransferState& x = Xfer(node);
  x.TransferSucceeded = false;
  PrepareTransferLine(node);
  int fd = -1;
  auto finish = [&] {
    if (fd >= 0) ::close(fd);
    node.cycle.terminal.EightBitLine = true;
  };
  auto abort = [&] {
    x.TransferSucceeded = false;
    WriteLocalLine(node, "\nCaller aborted trans", 1);
    Send(node, std::string(3, kCan));
    finish();
  };
  PurgePortInput(node);
  if (Stopped(node)) return finish();
  int64_t deadline = NowMillis(node) + KeyboardTimeoutMillis(node);
  int error = 0;
  const std::string host = HostPathOf(node, node.cycle.terminal.WorkFileName, false, error);
  if (error == 0) {
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = 53;
  }
  if (error != 0) {
    LogUntrappedFileError(node, error);
    return finish();
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const int blockSize = x.TransferBlockSize;
  // Rounds up to whole blocks: 1000 bytes in blocks of 128 make 8, the last with 104 bytes of the
  // file and 24 of padding.
  const long records = static_cast<long>((size + blockSize - 1) / blockSize);

  // The receiver's first character chooses the check.
  for (;;) {
    if (CarrierLost(node)) return finish();
    if (SysopEscape(node)) return abort();
    if (Stopped(node)) return finish();
    if (!InputWaiting(node)) {
      if (NowMillis(node) >= deadline) {
        Status(node, "Download timeout");
        // GoodBlocks is still 0 here, so this counts as success only for an empty file, which has
        // no blocks to send.
        return x.GoodBlocks >= records ? (x.TransferSucceeded = true, finish()) : abort();
      }
      WaitALittle(node, 1000);
      continue;
    }
    std::string got = ReadPendingInput(node);
    bool chosen = false;
    // Characters other than these three are skipped, so noise before the request does not choose a
    // mode.
    for (char c : got) {
      if (c == kCan) return abort();
      if (c == kNak) {
        x.ChecksumMode = true;
        chosen = true;
        break;
      }
      if (c == 'C') {
        x.ChecksumMode = false;
        chosen = true;
        break;
      }
    }
    if (chosen) break;
  }
  // The receiver may have turned a CRC send into a checksum one, so the code is set after the
  // choice.
  if (x.ChecksumMode) node.cycle.library.UsedProtocolCode = ChecksumProtocolCode(node);

  long read = 0;
  int number = 0;
  std::string data(static_cast<std::size_t>(blockSize), '\0');
  std::string packet;
  while (read < records) {
    // The size test left the file position at the end; pread takes its offset from the block count
    // and does not depend on it.
    const ssize_t n = ::pread(fd, data.data(), data.size(), static_cast<off_t>(read) * blockSize);
    if (n < 0) {
      LogUntrappedFileError(node, 57);
      SendLine(node, "Error reading file.  Aborting download");
      x.TransferSucceeded = false;
      WriteLocalLine(node, "\nTransfer Aborted", 1);
      QuietThenCancel(node);
      return finish();
    }
    // Past the end of the file the block is filled with Ctrl-Z.
    for (std::size_t i = static_cast<std::size_t>(n); i < data.size(); ++i) data[i] = 26;
    ++read;
    // Wraps in one byte, so block 256 travels as number 0 with complement 255.
    number = (number + 1) % 256;
    // Counted before the answer arrives, so during the wait GoodBlocks is the number of the block
    // on the line, which the status texts show.
    ++x.GoodBlocks;
    packet.clear();
    packet += x.BlockHeaderChar;
    packet += static_cast<char>(number);
    packet += static_cast<char>(255 - number);
    packet += data;
    const BlockCheck check = ComputeBlockCheck(data);
    if (x.ChecksumMode) {
      packet += static_cast<char>(check.sum);
    } else {
      packet += static_cast<char>(check.crcHigh);
      packet += static_cast<char>(check.crcLow);
    }
    int naks = 0;
    // Lives as long as the block rather than a single read, so two CANs that arrive separately
    // still count as a pair, while one alone does not stop the send.
    bool canSeen = false;
    // Stale input (a doubled request) goes before the block, never after it: a fast
    // receiver's answer may already be on its way.
    PurgePortInput(node);
    Send(node, packet);
    deadline = NowMillis(node) + KeyboardTimeoutMillis(node);
    for (;;) {
      if (CarrierLost(node)) return finish();
      if (SysopEscape(node)) return abort();
      if (Stopped(node)) return finish();
      if (!InputWaiting(node)) {
        if (NowMillis(node) >= deadline) {
          // A block never acknowledged, the last one too: the caller does not have the
          // file, so the download has failed.
          Status(node, "Download timeout");
          return abort();
        }
        WaitALittle(node, 1000);
        continue;
      }
      std::string got = ReadPendingInput(node);
      int answer = 0;  // 1 ACK, 2 NAK, 3 double CAN
      for (char c : got) {
        if (c == kAck) { answer = 1; break; }
        if (c == kNak) { answer = 2; break; }
        // A CRC receiver that asks for the start again never saw the first block (it may
        // have cleared its input just as the block arrived): send it again.
        if (c == 'C' && !x.ChecksumMode && read == 1) { answer = 2; break; }
        if (c == kCan) {
          if (canSeen) { answer = 3; break; }
          canSeen = true;
        }
      }
      if (answer == 1) {
        WriteLocalTextNumber(node, "OK Sent Blk #", x.GoodBlocks);
        break;
      }
      if (answer == 3) {
        if (x.GoodBlocks >= records) {
          x.TransferSucceeded = true;
          return finish();
        }
        return abort();
      }
      if (answer == 2) {
        WriteLocalLine(node, "", 1);
        WriteLocalTextNumber(node, "Error -> retrans #", x.GoodBlocks);
        if (++naks >= kMaxRetriesPerBlock) return abort();
        // Further NAKs for the damaged copy may be queued, and each would cause another resend if
        // they were not dropped first.
        PurgePortInput(node);
        Send(node, packet);
        deadline = NowMillis(node) + KeyboardTimeoutMillis(node);
      }
    }
  }

  // End of file: EOT, and the receiver's ACK within ten reads. A receiver that asks to have
  // the EOT confirmed (NAK) gets it again.
  Send(node, std::string(1, kEot));
  for (int reads = 0; reads < 10; ++reads) {
    if (SysopEscape(node)) return abort();
    if (node.gone() || Stopped(node)) {
      // Ended input needs a result of its own here, but one already past done is left as it is.
      if (node.gone() && node.cycle.core.FileSectionCode <= FileResultDone) {
        node.cycle.core.FileSectionCode = FileResultInputEnded;
      }
      return finish();
    }
    std::string got = ReadPortWithWait(node);
    if (got.find(kAck) != std::string::npos) {
      x.TransferSucceeded = true;
      return finish();
    }
    if (got.find(kNak) != std::string::npos) Send(node, std::string(1, kEot));
  }
  x.TransferSucceeded = false;
  WriteLocalLine(node, "\nTransfer Aborted", 1);
  QuietThenCancel(node);
  finish();
}

}  // namespace morv
