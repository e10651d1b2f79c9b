// The caller's line as the rest of the node uses it: open it, read and peek, write raw
// text, test the carrier with its grace wait, drop DTR, and set the connect speed.
//
// A local logon uses no line: every procedure returns at once then. The port itself (a
// serial device, a pseudo-terminal, or COM0 for none) lives in node.platform.port.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/port.h"
#include "platform/real.h"

namespace morv {

struct Node;
class DosNames;

// ---- The port for a port name ---------------------------------------------------------------

// True for a port name that means "no line" (its last character sorts below "1": "COM0").
bool IsLocalPortName(std::string_view portName);
// The host device of a port name: the DOS name map's COMn (a relative path counts from the
// start directory), or /dev/ttyS(n-1). "" for COM0 and names that are no COM port.
std::string PortDevicePath(const DosNames* names, std::string_view portName);
// COM0: the local line; any other name: a serial line on its host device.
std::unique_ptr<Port> MakeCallerPort(const DosNames* names, std::string_view portName);
// The real node's line is chosen when it is first opened or waited on, from the
// configuration then read (see Platform::portFromConfiguration); a line given stays.
void UseConfiguredLine(Node& node);

// ---- Rates -----------------------------------------------------------------------------------

// ",E,7,1" is 7 data bits, even parity; anything else 8 data bits, no parity.
LineSettings LineSettingsFromText(std::string_view settings);
// The speed word an open asks a FOSSIL-style driver for ("24000" asks 24200).
long FossilOpenSpeedWord(std::string_view speedText);
// The speed word of the after-connect rate request (12000 asks 11776, 24000 asks 24200).
long FossilConnectSpeedWord(Single rate);
// The rate the driver's table knows for a speed word (300 ... 38400); none for any other
// word, so the driver keeps the rate it runs at.
std::optional<long> FossilDriverRate(long speedWord);
// The rate a directly driven line runs at for a connect speed: what the UART's divisor for
// that speed gave (115200 / divisor: 12000 runs at 11520, 16800 at 16457, 21600 at 23040,
// 24000 to 28800 at 28800); none for a speed without a divisor, which keeps the rate.
std::optional<long> UartLineRate(long speed);

// ---- Procedures ------------------------------------------------------------------------------

// Opens (or opens again) the line at a speed text with ",N,8,1" or ",E,7,1". A port that
// cannot be opened is the error handler's step 200: PortName + " does not exist/not
// responding- Error" + the error number, and the program ends.
void OpenCallerPort(Node& node, std::string_view speedText, std::string_view settings);
// One character from the caller, waiting for it; -1 in a local logon and when the caller
// is gone while it waits (carrier lost, device gone: ModeWord -1, logged once).
int ReadCallerChar(Node& node);
// Everything that arrived and was not read yet; "" in a local logon. A device that turns
// out to be gone is a lost carrier.
std::string ReadPendingInput(Node& node);
// -1 when nothing waits. Otherwise, with the FOSSIL-style driver, the next character (it
// stays waiting); without it 0.
int PeekCallerInput(Node& node);
// Writes as is: no carrier test, no XOFF wait, no conversion. A line that takes nothing
// for the CTS wait (26.6 s) or fails is given up.
void WriteCallerRaw(Node& node, std::string_view text);
// The carrier test with the grace wait of DtrDropDelay seconds (none when entered with
// ModeWord -10, or when the device is gone); ModeWord -1 when the caller is gone, else 0.
// On the first loss of a call (entry ModeWord -8 and above): the after-call modem command,
// "Carrier dropped" in the callers log, a line end, "Carrier Dropped!" on the local screen
// and the dropped-carrier count.
void TestCarrierAndLog(Node& node);
inline void CheckCarrier(Node& node) { TestCarrierAndLog(node); }
// DTR low for DtrDropDelay seconds, then high for as long: hang-up and modem reset.
void DropDtr(Node& node);
// After connect: CallerSpeedText, TransferSpeedIndex and the port's rate.
void SetPortSpeed(Node& node);

// ---- Shared with the wait for a call ----------------------------------------------------------

// True when a caller's line carries a carrier now (no grace); true in a local logon.
bool CarrierNow(Node& node);
// Appends what has arrived to `into`, at most `limit` bytes.
void DrainPort(Port& port, std::string& into, std::size_t limit);
// The quiet wait of every loop that waits for the caller, a ring or a local key: sleeps in
// poll until the line (`watchLine`) or the local keyboard (`watchKeys`) has something,
// `millis` pass, or a stop signal arrives. Watching a line, it looks again after
// CarrierCheckMillis at the latest: a serial line's carrier and ring wake no poll. On a clock
// that watches no descriptors (a test's) it sleeps `sliceMillis` instead, as those loops
// always did.
void WaitForInput(Node& node, int64_t millis, bool watchLine, bool watchKeys,
                  int64_t sliceMillis);
constexpr int64_t CarrierCheckMillis = 1000;

// Cap on the bytes taken from the line at one time.
constexpr std::size_t ReadChunkLimit = 65536;

}  // namespace morv
