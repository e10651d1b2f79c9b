#include "platform/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace morv {
namespace {

volatile std::sig_atomic_t g_signal = 0;
int g_wakeRead = -1;
int g_wakeWrite = -1;

// What a second signal gives back. Written only outside the handler, with the handler's view
// switched off around the change.
std::atomic<bool> g_terminalSet{false};
int g_terminalIn = -1;
int g_terminalOut = -1;
termios g_terminalModes{};
const char* g_terminalReset = nullptr;

void OnStopSignal(int signal) {
  const int saved = errno;
  if (g_signal != 0) {
    // Asked twice: the node is not to finish its ending. Only async-signal-safe calls here.
    if (g_terminalSet.load()) {
      if (g_terminalReset) {
        ssize_t ignored = ::write(g_terminalOut, g_terminalReset, std::strlen(g_terminalReset));
        (void)ignored;
      }
      tcsetattr(g_terminalIn, TCSANOW, &g_terminalModes);
    }
    _exit(0);
  }
  g_signal = signal;
  if (g_wakeWrite >= 0) {
    char byte = 1;
    ssize_t ignored = ::write(g_wakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void InstallStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns at once and looks at the flag.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int StopSignalReceived() { return g_signal; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

int StopWakeDescriptor() { return g_wakeRead; }

void SetTerminalToRestore(int inputFd, int outputFd, const termios* modes, const char* resetText) {
  g_terminalSet.store(false);
  if (modes == nullptr) return;
  g_terminalIn = inputFd;
  g_terminalOut = outputFd;
  g_terminalModes = *modes;
  g_terminalReset = resetText;
  g_terminalSet.store(true);
}

void ClearStopSignalForTest() {
  g_signal = 0;
  if (g_wakeRead >= 0) {
    char drain[64];
    while (::read(g_wakeRead, drain, sizeof drain) > 0) {
    }
  }
}

}  // namespace morv
