/*
 * Turns a configured port name into a line object and carries a session's raw bytes, rates and
 * carrier state over it. The port is picked once by UseConfiguredLine, opened by OpenCallerPort
 * and given its working rate by SetPortSpeed after connect. Reads, writes and DTR changes reach it
 * through LinePort, whose null result makes a local logon a no-op. Loss of the caller travels
 * through the shared ModeWord: TestCarrierAndLog sets it to -1, and the read routines save and
 * restore it around a test that finds the caller still there.
 */
#include "terminal/serial_line.h"

#include <algorithm>
#include <vector>

#include "callers/security.h"
#include "core/callers_log.h"
#include "core/error_handler.h"
#include "core/node.h"
#include "core/node_stop.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/network_line.h"
#include "platform/numbers.h"
#include "platform/serial_port.h"
#include "platform/text.h"
#include "terminal/modem.h"
#include "terminal/modem_text.h"
#include "terminal/output.h"

namespace morv {

namespace {

struct DivisorRow {
  long speed;
  int divisor;  // of the 1.8432 MHz UART clock (115200 bps at divisor 1)
};

// A slower UART clock (the second computer type) had its own divisors for the same nominal
// rates; a host serial driver sets the rate itself, so one column serves both.
constexpr DivisorRow kDivisors[] = {
    {300, 384},  {450, 256},  {1200, 96},  {2400, 48},  {4800, 24},  {7200, 16},
    {9600, 12},  {12000, 10}, {14400, 8},  {16800, 7},  {19200, 6},  {21600, 5},
    {24000, 4},  {26400, 4},  {28800, 4},  {38400, 3},  {57600, 2},
};

// The error number shown when the line cannot be opened: the device is unavailable.
constexpr int kPortUnavailable = 68;

// Idle step of a wait for the line.
constexpr int64_t kLineSliceMillis = 20;

// The CTS wait of a write: a line that takes nothing for this long is given up.
constexpr int64_t kCtsWaitMillis = 26600;

int64_t Now(Node& node) { return node.platform.clock->MonotonicMillis(); }

// The pointer is borrowed; node.platform.port keeps ownership, so don't hold it across a call that
// may replace the port.
Port* LinePort(Node& node) {
  if (IsLocalLogon(node)) return nullptr;
  return node.platform.port.get();
}

}  // namespace

// ---- The port for a port name ---------------------------------------------------------------

bool IsLocalPortName(std::string_view portName) {
  return portName.empty() || static_cast<unsigned char>(portName.back()) < '1';
}

// A trailing colon is accepted, so "com2:" and "COM2" give the same device. The text after COM
// must be all digits.
std::string PortDevicePath(const DosNames* names, std::string_view portName) {
  if (IsLocalPortName(portName)) return "";
  std::string upper = UpperCase(TrimBlanks(std::string(portName)));
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0) return "";
  int number = 0;
  // The limit is tested before each multiplication, so number never passes 9999 (999 * 10 + 9) and
  // a long run of digits cannot overflow it.
  for (std::size_t i = 3; i < upper.size(); ++i) {
    if (upper[i] < '0' || upper[i] > '9' || number > 999) return "";
    number = number * 10 + (upper[i] - '0');
  }
  if (number < 1) return "";
  if (names == nullptr) return "/dev/ttyS" + std::to_string(number - 1);
  std::string path = names->DevicePath({DosDevice::Com, number});
  // A network value is no file path, so it must not get the start directory put in front of it.
  if (!path.empty() && path[0] != '/' && !IsNetworkLineValue(path)) {
    path = names->startDirectory() + "/" + path;
  }
  return path;
}

std::unique_ptr<Port> MakeCallerPort(const DosNames* names, std::string_view portName) {
  if (IsLocalPortName(portName)) return std::make_unique<LocalPort>();
  std::string path = PortDevicePath(names, portName);
  // A network value that does not parse opens nothing, and the node reports the port.
  if (IsNetworkLineValue(path)) {
    if (std::optional<NetworkAddress> address = ParseNetworkAddress(path)) {
      return std::make_unique<NetworkLine>(*address);
    }
  }
  return std::make_unique<SerialPort>(path);
}

// Clearing the flag makes the choice happen once: a later call keeps the existing port object,
// with whatever state it has. The assignment destroys the port held before.
void UseConfiguredLine(Node& node) {
  if (!node.platform.portFromConfiguration) return;
  node.platform.port = MakeCallerPort(node.platform.names.get(), node.config.PortName);
  node.platform.portFromConfiguration = false;
}

// ---- Rates -----------------------------------------------------------------------------------

LineSettings LineSettingsFromText(std::string_view settings) {
  return settings == ",E,7,1" ? LineSettings::SevenEvenOne : LineSettings::EightNoneOne;
}

// The result is only a request and still goes through FossilDriverRate. "19200" stays 19200 and is
// found there; "24000" becomes 24200, which is not in that table, so OpenCallerPort passes speed
// 0.
long FossilOpenSpeedWord(std::string_view speedText) {
  std::string text = TrimBlanks(std::string(speedText));
  if (text == "24000") return 24200;
  for (long rate : {12000L, 14400L, 16800L, 19200L, 21600L, 26400L, 28800L, 38400L, 57600L}) {
    if (text == std::to_string(rate)) return rate;
  }
  return static_cast<long>(RoundHalfEven(Val(text)));
}

long FossilConnectSpeedWord(Single rate) {
  if (rate == 12000) return 11776;
  if (rate == 24000) return 24200;
  return static_cast<long>(RoundHalfEven(rate));
}

std::optional<long> FossilDriverRate(long speedWord) {
  for (long rate : {300L, 600L, 1200L, 2400L, 4800L, 9600L, 19200L, 38400L}) {
    if (speedWord == rate) return rate;
  }
  return std::nullopt;
}

// The match is exact, and this table differs from the driver's: 600 has no row here, while 14400
// has one here and none there.
std::optional<long> UartLineRate(long speed) {
  for (const DivisorRow& row : kDivisors) {
    if (row.speed == speed) return 115200 / row.divisor;
  }
  return std::nullopt;
}

// ---- Procedures ------------------------------------------------------------------------------

void OpenCallerPort(Node& node, std::string_view speedText, std::string_view settings) {
  if (node.cycle.core.LocalSession) return;
  // Must come before the dereference below, since it may replace the port object.
  UseConfiguredLine(node);
  Port& port = *node.platform.port;
  if (port.IsLocal()) return;

  PortSettings wanted;
  wanted.line = LineSettingsFromText(settings);
  wanted.hardwareHandshake = node.config.HardwareHandshake == "YES";
  if (node.config.FossilInUse) {
    // The driver takes only the rates of its table; any other leaves it at its rate.
    wanted.speed = FossilDriverRate(FossilOpenSpeedWord(speedText)).value_or(0);
  } else {
    long speed = static_cast<long>(RoundHalfEven(Val(speedText)));
    // A direct open is held to 0 through 19200, so "38400" opens at 19200. SetPortSpeed applies no
    // such ceiling after connect.
    wanted.speed = std::clamp(speed, 0L, 19200L);
  }
  RunGuardedStep(node, step::OpenCallerPort,
                 [&] { return port.Open(wanted) ? 0 : kPortUnavailable; });
}

void WaitForInput(Node& node, int64_t millis, bool watchLine, bool watchKeys,
                  int64_t sliceMillis) {
  Clock& clock = *node.platform.clock;
  if (!clock.WatchesDescriptors()) {
    clock.SleepMillis(std::min(millis, sliceMillis));
    return;
  }
  std::vector<int> fds;
  Port* port = watchLine ? LinePort(node) : nullptr;
  if (port != nullptr) {
    fds = port->WaitDescriptors();
    millis = std::min(millis, CarrierCheckMillis);
  }
  if (watchKeys && node.platform.console) fds.push_back(node.platform.console->WaitDescriptor());
  // A zero or negative remaining time becomes 1 ms, so the clock is never handed a timeout without
  // a positive length.
  clock.WaitForInput(fds, std::max<int64_t>(millis, 1));
}

int ReadCallerChar(Node& node) {
  Port* port = LinePort(node);
  if (port == nullptr) return -1;
  for (;;) {
    // Reading comes before the carrier test, so bytes that had already arrived are still delivered
    // after the carrier drops.
    int c = port->ReadByte(0);
    if (c >= 0) return c;
    // Waiting for a character must not outlast the caller, nor the node.
    NoticeStopSignal(node);
    if (node.gone()) return -1;
    if (port->DeviceGone() || !port->Carrier()) {
      // The test overwrites ModeWord with 0 when the carrier is back, so the mode at entry is put
      // back unless the caller is gone.
      int16_t entry = node.cycle.ModeWord;
      TestCarrierAndLog(node);
      if (node.gone()) return -1;
      node.cycle.ModeWord = entry;
    }
    WaitForInput(node, CarrierCheckMillis, true, false, kLineSliceMillis);
  }
}

void DrainPort(Port& port, std::string& into, std::size_t limit) {
  for (std::size_t taken = 0; taken < limit; ++taken) {
    int c = port.ReadByte(0);
    if (c < 0) return;
    into += static_cast<char>(c);
  }
}

std::string ReadPendingInput(Node& node) {
  Port* port = LinePort(node);
  if (port == nullptr) return "";
  std::string text;
  // Draining first keeps the last bytes of a device that has gone; they are returned even when the
  // test below ends the call.
  DrainPort(*port, text, ReadChunkLimit);
  if (port->DeviceGone() && !node.gone()) {
    int16_t entry = node.cycle.ModeWord;
    TestCarrierAndLog(node);
    if (!node.gone()) node.cycle.ModeWord = entry;
  }
  return text;
}

int PeekCallerInput(Node& node) {
  Port* port = LinePort(node);
  if (port == nullptr) return -1;
  int c = port->Peek();
  if (c < 0) return -1;
  // Without the driver a waiting byte shows as 0, so callers must test for a negative result, not
  // for zero.
  return node.config.FossilInUse ? c : 0;
}

void WriteCallerRaw(Node& node, std::string_view text) {
  Port* port = LinePort(node);
  if (port == nullptr) return;
  int64_t deadline = Now(node) + kCtsWaitMillis;
  while (!text.empty()) {
    WriteResult result = port->Write(text);
    text.remove_prefix(std::min(result.written, text.size()));
    if (text.empty() || result.status == WriteStatus::Failed) return;
    // Progress renews the deadline, so the limit applies to a stall and not to the whole text. A
    // slow line may take far longer than 26.6 seconds in total.
    if (result.written > 0) deadline = Now(node) + kCtsWaitMillis;
    if (Now(node) >= deadline) return;
    node.platform.clock->SleepMillis(kLineSliceMillis);
  }
}

bool CarrierNow(Node& node) {
  Port* port = LinePort(node);
  return port == nullptr || port->Carrier();
}

void TestCarrierAndLog(Node& node) {
  // Once set, -1 stays: further tests return here without another wait or log entry.
  if (node.cycle.ModeWord == -1) return;
  const int16_t entry = node.cycle.ModeWord;
  node.cycle.ModeWord = 0;
  Port* port = LinePort(node);
  if (port == nullptr || port->Carrier()) return;
  // A short drop is not believed: look again after the grace time. A device that is gone
  // does not come back by waiting.
  if (entry != -10 && !port->DeviceGone()) {
    WaitSeconds(node, node.config.DtrDropDelay);
    if (port->Carrier()) return;
  }
  node.cycle.ModeWord = -1;
  TerminalState& t = node.cycle.terminal;
  // An entry of -9 still gets the grace wait and -10 does not, but both end with ModeWord -1 and
  // no log, modem command or count.
  if (entry < -8 || t.CarrierDropLogged) return;
  // Both flags and ModeWord are set before the steps below, so a carrier test made during them
  // returns at once and the drop is not reported twice.
  t.CarrierDropLogged = true;
  t.ModemResetAfterDrop = true;
  SendModemCommandAndWait(node);
  WriteCallersLog(node, "Carrier dropped", LogKind::TimedIfAllEvents);
  WriteLocalLine(node, "", 1);
  WriteLocalLine(node, "Carrier Dropped!", 1);
  CountDroppedCarrier(node);
}

// Blocks for twice DtrDropDelay and leaves DTR high.
void DropDtr(Node& node) {
  Port* port = LinePort(node);
  if (port == nullptr) return;
  port->SetDtr(false);
  WaitSeconds(node, node.config.DtrDropDelay);
  port->SetDtr(true);
  WaitSeconds(node, node.config.DtrDropDelay);
}

void SetPortSpeed(Node& node) {
  TerminalState& t = node.cycle.terminal;
  // Text already present is kept, so a value left from before decides the speed index below.
  if (t.CallerSpeedText.empty()) {
    t.CallerSpeedText = node.cycle.core.HandedOverCall
                            ? TrimBlanks(NumberText(t.ConnectSpeed))
                            : TrimBlanks(SpeedTableEntry(t.SpeedCode));
  }
  std::string speedText = TrimBlanks(t.CallerSpeedText);
  Single callerSpeed = static_cast<Single>(Val(speedText));
  bool isNumber = !speedText.empty() && speedText[0] >= '0' && speedText[0] <= '9';
  int16_t callerCode = GetSpeedCode(callerSpeed);
  // Text that doesn't start with a digit, or a speed with no code, falls back to the connect's own
  // SpeedCode. This is done before the line check, so a local logon gets its index too.
  t.TransferSpeedIndex = (callerCode == 0 || !isNumber) ? t.SpeedCode : callerCode;

  Port* port = LinePort(node);
  if (port == nullptr) return;
  // With KeepPortSpeed the port stays at its configured rate whatever the caller connected at;
  // otherwise it follows the connect speed.
  Single target = node.config.KeepPortSpeed
                     ? static_cast<Single>(Val(node.config.PortSpeedText))
                     : static_cast<Single>(Val(SpeedTableEntry(t.SpeedCode)));
  // The rate the port runs at, as the drop files and the node record show it.
  node.cycle.core.PortRateText = TrimBlanks(NumberText(target));
  if (node.config.FossilInUse) {
    if (target <= 9600) {  // the driver stays at the rate it was opened with
      node.cycle.core.PortRateText = TrimBlanks(node.config.PortSpeedText);
      return;
    }
    if (std::optional<long> rate = FossilDriverRate(FossilConnectSpeedWord(target))) {
      port->SetSpeed(*rate);
    }
    return;
  }
  // PortRateText keeps the nominal figure while the port gets the divisor's rate: for 12000 the
  // text says 12000 and the line is set to 115200 / 10 = 11520.
  if (std::optional<long> rate = UartLineRate(static_cast<long>(RoundHalfEven(target)))) {
    port->SetSpeed(*rate);
  }
}

}  // namespace morv
