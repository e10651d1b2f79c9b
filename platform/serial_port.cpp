#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/pty_lines.h"
#include "platform/serial_custom_speed.h"

namespace morv {

namespace {

struct SpeedConstant {
  long rate;
  speed_t constant;
};

constexpr SpeedConstant kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

bool SpeedConstantFor(long rate, speed_t* constant) {
  for (const SpeedConstant& s : kSpeeds) {
    if (s.rate == rate) {
      *constant = s.constant;
      return true;
    }
  }
  return false;
}

// Errors that mean the device itself is gone, not that one transfer failed.
bool MeansDeviceGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF ||
         error == EPIPE;
}

}  // namespace

bool IsStandardLineSpeed(long speed) {
  speed_t unused;
  return SpeedConstantFor(speed, &unused);
}

SerialPort::SerialPort(std::string devicePath) : path_(std::move(devicePath)) {}

SerialPort::SerialPort(int descriptor, std::string devicePath)
    : path_(std::move(devicePath)), fd_(descriptor) {
  if (fd_ < 0) return;
  // The same terms as a line this port opens: no blocking, not handed to children.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  int lines = 0;
  pty_ = ioctl(fd_, TIOCMGET, &lines) != 0;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const PortSettings& settings) {
  settings_ = settings;
  // Opening a line that is open sets it anew and keeps it: closing a pseudo-terminal would
  // hang up its peer. A line that refuses (its device went away) is opened afresh.
  if (fd_ < 0 || gone_ || !ApplySettings()) {
    Close();
    if (!OpenDevice()) return false;
  }
  if (!pty_) {
    // DTR and RTS come back with every open, as after a drop.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &lines);
  }
  return true;
}

bool SerialPort::OpenDevice() {
  lastError_.clear();
  buffer_.clear();
  head_ = 0;
  gone_ = false;
  dtrDropped_ = false;
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    lastError_ = std::strerror(errno);
    return false;
  }
  termios probe{};
  if (tcgetattr(fd_, &probe) != 0) {
    lastError_ = "not a serial line";
    close(fd_);
    fd_ = -1;
    return false;
  }
  int lines = 0;
  pty_ = ioctl(fd_, TIOCMGET, &lines) != 0;
  if (!ApplySettings()) {
    lastError_ = std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void SerialPort::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  head_ = 0;
  dtrDropped_ = false;
}

bool SerialPort::ApplySettings() {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  // A pseudo-terminal has no wire to frame: the kernel keeps it at 8 bits, no parity.
  if (settings_.line == LineSettings::SevenEvenOne && !pty_) {
    t.c_cflag |= CS7 | PARENB;
  } else {
    t.c_cflag |= CS8;
  }
  if (settings_.hardwareHandshake) t.c_cflag |= CRTSCTS;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  speed_t constant;
  bool standard = settings_.speed > 0 && SpeedConstantFor(settings_.speed, &constant);
  if (standard) {
    cfsetispeed(&t, constant);
    cfsetospeed(&t, constant);
  }
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  if (settings_.speed > 0 && !standard) {
    // A rate the device refuses leaves the line at the rate it had, as a locked port does.
    SetCustomLineSpeed(fd_, settings_.speed);
  }
  speed_ = ReadLineSpeed(fd_);
  return true;
}

bool SerialPort::ApplySpeed(long speed) {
  if (fd_ < 0 || speed <= 0) return false;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  speed_t constant;
  bool done;
  if (SpeedConstantFor(speed, &constant)) {
    cfsetispeed(&t, constant);
    cfsetospeed(&t, constant);
    done = tcsetattr(fd_, TCSANOW, &t) == 0;
  } else {
    done = SetCustomLineSpeed(fd_, speed);
  }
  speed_ = ReadLineSpeed(fd_);
  return done && speed_ == speed;
}

void SerialPort::MarkGone() { gone_ = true; }

void SerialPort::Fill(int timeoutMillis) {
  if (fd_ < 0 || gone_) return;
  if (head_ > 0 && head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  pollfd p{fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeoutMillis < 0 ? 0 : timeoutMillis);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof chunk) return;
      continue;
    }
    if (n == 0) {
      // Readable yet nothing to read: the other end has hung up.
      MarkGone();
      return;
    }
    if (errno == EINTR) continue;
    if (MeansDeviceGone(errno)) MarkGone();
    return;  // EAGAIN and passing line errors: nothing now, reading goes on later
  }
}

int SerialPort::ReadByte(int timeoutMillis) {
  if (head_ >= buffer_.size()) Fill(timeoutMillis);
  if (head_ >= buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[head_++]);
}

std::vector<int> SerialPort::WaitDescriptors() {
  // A line that is gone, or closed for a DTR drop, has nothing to watch: a hung-up
  // descriptor would end every wait at once.
  if (fd_ < 0 || gone_) return {};
  return {fd_};
}

std::size_t SerialPort::Pending() {
  std::size_t pending = buffer_.size() - head_;
  if (fd_ >= 0 && !gone_) {
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
      pending += static_cast<std::size_t>(waiting);
    }
  }
  return pending;
}

int SerialPort::Peek() {
  if (head_ >= buffer_.size()) Fill(0);
  if (head_ >= buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[head_]);
}

WriteResult SerialPort::Write(std::string_view bytes) {
  WriteResult result;
  if (fd_ < 0 || gone_) {
    result.status = WriteStatus::Failed;
    return result;
  }
  while (result.written < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + result.written, bytes.size() - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      result.status = WriteStatus::Refused;
      if (settings_.hardwareHandshake && !pty_) {
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) == 0 && (lines & TIOCM_CTS) == 0) {
          result.status = WriteStatus::CtsTimeout;
        }
      }
      return result;
    }
    if (n < 0 && MeansDeviceGone(errno)) MarkGone();
    result.status = WriteStatus::Failed;
    return result;
  }
  return result;
}

bool SerialPort::Carrier() {
  if (fd_ < 0 || gone_) return false;
  if (pty_) {
    pollfd p{fd_, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
      MarkGone();  // the peer closed its side: this pair of terminals is over for good
      return false;
    }
    std::optional<PtyModemLines> lines = ReadPtyModemLines(fd_);
    return lines ? lines->carrier : true;
  }
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) {
    if (MeansDeviceGone(errno)) MarkGone();
    return false;
  }
  return (lines & TIOCM_CAR) != 0;
}

bool SerialPort::Ring() {
  if (fd_ < 0 || gone_) return false;
  if (pty_) {
    std::optional<PtyModemLines> lines = ReadPtyModemLines(fd_);
    return lines && lines->ring;
  }
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
  return (lines & TIOCM_RNG) != 0;
}

void SerialPort::SetDtr(bool high) {
  if (pty_) {
    if (!high && fd_ >= 0) {
      Close();
      dtrDropped_ = true;
    } else if (high && dtrDropped_) {
      // The peer learns of the drop by the close; the line comes back as it was set.
      if (!OpenDevice()) MarkGone();
    }
    return;
  }
  if (fd_ < 0) return;
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &lines) != 0 && MeansDeviceGone(errno)) MarkGone();
}

bool SerialPort::SetSpeed(long speed) {
  if (!ApplySpeed(speed)) return false;
  settings_.speed = speed;
  return true;
}

bool SerialPort::SetLine(LineSettings line) {
  settings_.line = line;
  if (fd_ < 0) return false;
  return ApplySettings();
}

void SerialPort::PurgeOutput() {
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

void SerialPort::PurgeInput() {
  buffer_.clear();
  head_ = 0;
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

}  // namespace morv
