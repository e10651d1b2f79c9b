// wait-for-call: one node's wait for a call on a real line, for measuring what an idle node
// costs. The line is a serial device or a pseudo-terminal (the scripted modem's link);
// the wait runs with the real clock and console until a call or `minutes` without one.
//
//   wait-for-call DEVICE [MINUTES]
//
// Prints the wait's result and the process's CPU time and peak resident memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/node.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/terminal_console.h"
#include "terminal/modem.h"
#include "terminal/output.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wait-for-call DEVICE [MINUTES]\n");
    return 2;
  }
  morv::Node node;
  node.platform.clock = std::make_unique<morv::SystemClock>();
  node.platform.port = std::make_unique<morv::SerialPort>(argv[1]);
  node.platform.console = std::make_unique<morv::TerminalConsole>();
  morv::NodeConfig& c = node.config;
  c.PortName = "COM1";
  c.PortSpeedText = "19200";
  c.RingsToAnswer = 2;
  c.ModemResetCommand = "ATZ";
  c.ModemInitCommand = "ATS0=0";
  c.ModemRingCountCommand = "ATS1?";
  c.ModemAnswerCommand = "ATA";
  c.ModemCommandDelay = 1;
  c.DtrDropDelay = 1;
  c.ConnectTimeout = 30;
  c.WaitMinutes = static_cast<int16_t>(argc > 2 ? std::atoi(argv[2]) : 1);
  morv::BuildLineEnd(node);

  node.cycle.ModeWord = 1;
  morv::WaitForCall(node);
  int result = node.cycle.ModeWord;
  node.platform.console.reset();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
  std::printf("result %d\ncpu_seconds %.3f\nmax_rss_kb %ld\n", result, cpu, usage.ru_maxrss);
  return 0;
}
