// Modem lines over a pseudo-terminal.
//
// A pseudo-terminal has no carrier-detect or ring-indicator line. A peer on its master side
// that stands in for a modem (the scripted test modem, a bridge to a network modem) raises
// them through the window size, which the master sets and the slave reads: ws_xpixel holds
// the mark below and ws_ypixel the modem-status bits as a UART gives them (80h carrier
// detect, 40h ring indicator). A peer that never sets the mark has no lines to report; the
// node then takes "the peer still holds the line open" as its carrier.
#pragma once

#include <optional>

namespace morv {

constexpr unsigned short PtyModemLinesMark = 0x4D53;  // "MS"
constexpr unsigned PtyCarrierBit = 0x80;
constexpr unsigned PtyRingBit = 0x40;

struct PtyModemLines {
  bool carrier = false;
  bool ring = false;
};

// Master side: sets the lines the slave sees. False when the descriptor refuses it.
bool SetPtyModemLines(int masterFd, PtyModemLines lines);
// Slave side: the lines the peer set; no value when it never marked the line (or the
// descriptor is no terminal).
std::optional<PtyModemLines> ReadPtyModemLines(int slaveFd);

}  // namespace morv
