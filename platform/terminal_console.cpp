#include "platform/terminal_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/stop_signal.h"

namespace morv {
namespace {

// What a second stop signal writes before the process ends: colours, scroll region, cursor.
constexpr char kEmergencyReset[] = "\x1b[0m\x1b[r\x1b[?25h\r\n";

}  // namespace

void ReportToSysop(const Console* console, std::string_view text) {
  if (console != nullptr && console->IsTerminal()) return;
  std::string line = "morv-pc: ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      // An escape sequence (a colour) is for a screen.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      }
      continue;
    }
    if (c < 0x20 || c == 0x7f) continue;
    line += static_cast<char>(c);
  }
  if (line.size() == 9) return;
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (!(n < 0 && errno == EINTR)) return;
  }
}

TerminalConsole::TerminalConsole(int inputFd, int outputFd, int statusRow)
    : in_(inputFd),
      out_(outputFd),
      statusRow_(std::clamp(statusRow, 2, static_cast<int>(ScreenFilter::StatusRow))),
      window_(false, statusRow_ - 1) {
  active_ = isatty(in_) && isatty(out_) && tcgetattr(in_, &saved_) == 0;
  if (active_) Resume();
}

TerminalConsole::~TerminalConsole() { Restore(); }

int64_t TerminalConsole::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TerminalConsole::Resume() {
  if (!active_ || raw_) return;
  termios raw = saved_;
  // No echo, no line editing, no flow control, no output processing: every key reaches the
  // node, and the node's bytes reach the screen as sent. Ctrl-C alone still makes a signal,
  // the sysop's way to stop the node; the quit and suspend keys are plain keys.
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = 3;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_, TCSANOW, &raw) != 0) {
    active_ = false;
    return;
  }
  raw_ = true;
  SetTerminalToRestore(in_, out_, &saved_, kEmergencyReset);
  // The window's rows scroll, the status line stays below them.
  window_.MoveTo(window_.windowRows(), 1);
  Emit("\x1b[0m\x1b[2J\x1b[1;" + std::to_string(window_.windowRows()) + "r" +
       ScreenFilter::CursorTo(window_.row(), window_.column()));
  if (!status_.empty()) WriteStatusLine(std::string(status_));
}

void TerminalConsole::Restore() {
  if (!raw_) return;
  Emit("\x1b[0m\x1b[r\x1b[?25h" + ScreenFilter::CursorTo(ScreenFilter::StatusRow, 1) + "\r\n");
  SetTerminalToRestore(in_, out_, nullptr, nullptr);
  tcsetattr(in_, TCSANOW, &saved_);
  raw_ = false;
}

void TerminalConsole::Emit(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) return;  // a terminal that takes nothing loses the text
    } else {
      return;
    }
  }
}

void TerminalConsole::Write(std::string_view text) {
  if (!raw_) return;
  Emit(window_.Filter(text));
}

void TerminalConsole::WriteStatusLine(std::string_view text) {
  if (!active_) return;
  status_.assign(text);
  if (!raw_) return;
  ScreenFilter row(true, statusRow_ - 1);
  Emit(ScreenFilter::CursorTo(statusRow_, 1) + "\x1b[0m" + row.Filter(text) +
       "\x1b[0K\x1b[0m" + window_.colour() + ScreenFilter::CursorTo(window_.row(), window_.column()));
}

void TerminalConsole::ShowCursor(bool shown) {
  if (!raw_) return;
  Emit(shown ? "\x1b[?25h" : "\x1b[?25l");
}

void TerminalConsole::Clear() {
  if (!raw_) return;
  Emit(window_.ClearWindow());
}

void TerminalConsole::ReadAvailable(int timeoutMillis) {
  pollfd p{in_, POLLIN, 0};
  if (poll(&p, 1, timeoutMillis) <= 0 || !(p.revents & POLLIN)) return;
  char buffer[256];
  ssize_t n = ::read(in_, buffer, sizeof buffer);
  if (n > 0) keys_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), Now());
}

std::string TerminalConsole::ReadKey() {
  if (!raw_) return {};
  ReadAvailable(0);
  std::string key = keys_.Next(Now());
  if (!key.empty()) return key;
  // An Esc or a sequence still coming: wait the short while that tells them apart.
  for (int64_t wait = keys_.WaitNeeded(Now()); wait > 0; wait = keys_.WaitNeeded(Now())) {
    ReadAvailable(static_cast<int>(wait));
    key = keys_.Next(Now());
    if (!key.empty()) return key;
  }
  return keys_.Next(Now());
}

}  // namespace morv
