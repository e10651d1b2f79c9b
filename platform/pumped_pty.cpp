/*
 * Relays bytes between a network call and a child's pseudo-terminal, one round per Pump call, with
 * a pending string for each direction. Open comes first, then the child's start, ReleaseChildSide,
 * and Pump for as long as it returns Running.
 */
#include "platform/pumped_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/network_line.h"
#include "platform/pty_lines.h"

namespace morv {

namespace {

constexpr std::size_t kChunk = 4096;

}  // namespace

PumpedPty::~PumpedPty() {
  if (node_ >= 0) close(node_);
  if (child_ >= 0) close(child_);
}

bool PumpedPty::Open() {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (openpty(&node_, &child_, nullptr, &raw, &size) != 0) return false;
  fcntl(node_, F_SETFD, FD_CLOEXEC);
  fcntl(child_, F_SETFD, FD_CLOEXEC);
  // Pump reads and writes without looking at poll's results, so an idle or full terminal must give
  // EAGAIN rather than block the round.
  fcntl(node_, F_SETFL, fcntl(node_, F_GETFL) | O_NONBLOCK);
  SetPtyModemLines(node_, {true, false});
  return true;
}

// While this copy stays open, the read in Pump cannot see the end of the child's side, and
// ChildDone would never come.
void PumpedPty::ReleaseChildSide() {
  if (child_ >= 0) close(child_);
  child_ = -1;
}

void PumpedPty::HangUpChild() {
  if (node_ < 0) return;
  // The lines drop before the close, while the descriptor can still carry them.
  SetPtyModemLines(node_, {false, false});
  close(node_);
  node_ = -1;
}

PumpedPty::State PumpedPty::Pump(NetworkLine& line, int timeoutMillis) {
  if (node_ < 0) return State::CallerGone;
  if (!line.Carrier()) {
    HangUpChild();
    return State::CallerGone;
  }
  std::vector<pollfd> watch;
  short events = 0;
  // Nothing more is read from the child until toCaller_ has drained, so a slow caller holds the
  // child back and at most one chunk waits.
  if (!childDone_ && toCaller_.empty()) events |= POLLIN;
  if (!toChild_.empty()) events |= POLLOUT;
  watch.push_back({node_, events, 0});
  if (line.connection() >= 0) watch.push_back({line.connection(), POLLIN, 0});
  int ready;
  do {
    ready = poll(watch.data(), watch.size(), timeoutMillis < 0 ? 0 : timeoutMillis);
  } while (ready < 0 && errno == EINTR);

  // The child's bytes for the caller; the line takes what it can, the rest waits here.
  if (!childDone_ && toCaller_.empty()) {
    char buffer[kChunk];
    ssize_t n = read(node_, buffer, sizeof buffer);
    if (n > 0) {
      toCaller_.assign(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      childDone_ = true;  // EIO: every holder of the child's side has closed it
    }
  }
  if (!toCaller_.empty()) toCaller_.erase(0, line.Write(toCaller_).written);

  // The caller's bytes for the child, as much as its terminal takes.
  for (int c; toChild_.size() < kChunk && (c = line.ReadByte(0)) >= 0;) {
    // The size is tested before ReadByte, so no byte is taken from the line without room for it.
    toChild_ += static_cast<char>(c);
  }
  if (!toChild_.empty() && !childDone_) {
    ssize_t n = write(node_, toChild_.data(), toChild_.size());
    if (n > 0) toChild_.erase(0, static_cast<std::size_t>(n));
  } else if (childDone_) {
    toChild_.clear();
  }

  if (childDone_ && toCaller_.empty()) return State::ChildDone;
  if (!line.Carrier()) {
    HangUpChild();
    return State::CallerGone;
  }
  return State::Running;
}

}  // namespace morv
