// The node's own block protocols: Xmodem with the 8-bit sum, Xmodem with CRC-16, and
// 1024-byte blocks, sending and receiving over the caller's line.
//
// The engines show their progress on the local screen only. Each step returns at once when
// the file section's result has gone past "done" (the caller lost, an untrapped error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

constexpr char kSoh = 1;
constexpr char kStx = 2;
constexpr char kEot = 4;
constexpr char kAck = 6;
constexpr char kNak = 21;
constexpr char kCan = 24;

struct BlockCheck {
  uint8_t crcLow = 0;
  uint8_t crcHigh = 0;
  uint16_t crc = 0;  // CRC-16, polynomial 1021h, start 0, no final inversion
  uint8_t sum = 0;   // arithmetic sum modulo 256
};
// One pass over at most 1026 bytes.
BlockCheck ComputeBlockCheck(std::string_view data);

// Sets the engine for a protocol letter: X checksum, others CRC; 1024-byte blocks for Y.
void SetEngineForLetter(Node& node, char letter);
// The banner and the 7-bit warning before either engine; `action` is "SEND" or "RECEIVE".
void PrepareBinaryTransfer(Node& node, std::string_view action);
// The first step of each engine: a 7-bit line is switched to 8N1 (remembered for the
// restore after the transfer); the good-block count is cleared.
void PrepareTransferLine(Node& node);
// Puts a switched line back to 7 bits when the configuration asks for it.
void RestoreTransferLine(Node& node);

// Receives into WorkFileName (created); the outcome in the transfer's ReceiveSucceeded.
void ReceiveXmodem(Node& node);
// Sends WorkFileName; the outcome in TransferSucceeded.
void SendXmodem(Node& node);

// Waits up to `seconds` for the caller's input and returns everything waiting ("" when none
// came in time).
std::string ReadPortWithWait(Node& node, int seconds = 6);
// Reads and drops the caller's input until none is waiting (bounded against a peer that
// never stops).
void PurgePortInput(Node& node);

// Bounds that keep a misbehaving peer from holding the node.
constexpr int kMaxRetriesPerBlock = 10;     // NAKs of one sent block
constexpr int kMaxBadBlocksInRow = 10;      // bad or repeated received blocks in a row
constexpr int kQuietWaitRounds = 30;        // seconds the cancel waits for a quiet line

}  // namespace morv
