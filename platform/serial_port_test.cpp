/*
 * Drives SerialPort over real pseudo-terminals: the port opens the slave side while the test plays
 * the modem on the master side, so no serial hardware is needed. What the peer sends comes out of
 * the port's reads, and what the port writes is collected at the peer; termios state and
 * descriptor flags are read straight from the port's descriptor. The master must exist before the
 * port opens its path, and closing it is how a test makes the line go away.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pty_lines.h"
#include "platform/serial_custom_speed.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// A pseudo-terminal whose master side the test holds, as a modem would.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave cannot be opened until it is granted and unlocked, so both calls come before a
    // test gets the path. ptsname returns a shared static buffer, which the string copies so that
    // two peers can live side by side.
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
  }
  ~PtyPeer() { CloseMaster(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Reads what the node sent, waiting for at least `count` bytes (bounded).
  std::string Receive(std::size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      // The wait of 5 seconds applies to each round. On a time-out the caller gets a short string,
      // so its comparison fails instead of the test hanging.
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[256];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when no one holds the slave side open.
  bool SlaveClosed() {
    pollfd p{master_, POLLIN, 0};
    // POLLHUP is reported without being asked for. The zero time-out makes this a look at the
    // present state, not a wait.
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    // The -1 keeps the destructor from closing the number a second time after a test has closed
    // the master itself.
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

termios SlaveSettings(const SerialPort& port) {
  termios t{};
  tcgetattr(port.descriptor(), &t);
  return t;
}

TEST(SerialPort, OpensRawWithoutHangUpOnClose) {
  PtyPeer peer;
  SerialPort port(peer.path());
  PortSettings settings;
  settings.speed = 2400;
  ASSERT_TRUE(port.Open(settings)) << port.lastError();
  EXPECT_TRUE(port.pseudoTerminal());
  termios t = SlaveSettings(port);
  // The character size is a field of several bits, so it is masked with CSIZE and compared as a
  // whole rather than tested as a flag.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_NE(fcntl(port.descriptor(), F_GETFD) & FD_CLOEXEC, 0);

  // The parity switch keeps the rate; a pseudo-terminal stays 8 bits (it has no wire).
  ASSERT_TRUE(port.SetLine(LineSettings::SevenEvenOne));
  EXPECT_EQ(SlaveSettings(port).c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(port.speed(), 2400);
}

TEST(SerialPort, AdoptsALineHandedOverAndKeepsItsSpeed) {
  PtyPeer peer;
  // Opened without O_CLOEXEC or O_NONBLOCK on purpose of the checks below: both flags can then
  // only have come from Open.
  int handed = open(peer.path().c_str(), O_RDWR | O_NOCTTY);  // as a parent hands it over
  ASSERT_GE(handed, 0);
  termios t{};
  tcgetattr(handed, &t);
  cfsetospeed(&t, B9600);
  cfsetispeed(&t, B9600);
  tcsetattr(handed, TCSANOW, &t);
  {
    SerialPort port(handed, peer.path());
    ASSERT_TRUE(port.Open({}));  // speed 0: the line keeps its rate
    EXPECT_EQ(port.descriptor(), handed);
    EXPECT_TRUE(port.pseudoTerminal());
    EXPECT_EQ(port.speed(), 9600);
    EXPECT_EQ(SlaveSettings(port).c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(fcntl(handed, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(handed, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(port.Carrier());
    port.Write("hi");
    EXPECT_EQ(peer.Receive(2), "hi");
  }
  // The inner scope has run the port's destructor. F_GETFD fails on a closed descriptor, and
  // nothing is opened in between that could take over the number.
  EXPECT_EQ(fcntl(handed, F_GETFD), -1);  // the port closed what it owned
}

TEST(SerialPort, RatesWithAndWithoutTermiosConstants) {
  PtyPeer peer;
  SerialPort port(peer.path());
  ASSERT_TRUE(port.Open({}));
  for (long rate : {300L, 9600L, 38400L, 57600L, 14400L, 7200L, 11520L, 28800L, 450L}) {
    EXPECT_TRUE(port.SetSpeed(rate)) << rate;
    // The rate is read back from the line, not from port.speed(), so a rate that was only
    // remembered would not pass. One port takes the whole list, so each rate has to replace the
    // one before.
    EXPECT_EQ(ReadLineSpeed(port.descriptor()), rate) << rate;
  }
  EXPECT_TRUE(IsStandardLineSpeed(19200));
  EXPECT_FALSE(IsStandardLineSpeed(14400));
}

TEST(SerialPort, ReadPeekPendingAndWrite) {
  PtyPeer peer;
  SerialPort port(peer.path());
  ASSERT_TRUE(port.Open({}));
  EXPECT_EQ(port.ReadByte(0), -1);
  EXPECT_EQ(port.Peek(), -1);
  peer.Send("ab\xE9");
  // The wait covers delivery from the master. The three bytes were sent in one write, so after 'a'
  // is taken two are left to count.
  EXPECT_EQ(port.ReadByte(5000), 'a');
  EXPECT_EQ(port.Pending(), 2u);
  EXPECT_EQ(port.Peek(), 'b');
  EXPECT_EQ(port.ReadByte(0), 'b');
  // A byte above 0x7F has to come back as 233, not sign-extended to a negative number that could
  // be confused with the -1 for "nothing there".
  EXPECT_EQ(port.ReadByte(0), 0xE9);
  EXPECT_EQ(port.ReadByte(0), -1);

  WriteResult written = port.Write("ATZ\r\x80");
  EXPECT_EQ(written.status, WriteStatus::Done);
  EXPECT_EQ(written.written, 5u);
  EXPECT_EQ(peer.Receive(5), "ATZ\r\x80");

  peer.Send("xyz");
  // Reading 'x' first makes sure the bytes have arrived, so the purge has "yz" to throw away.
  ASSERT_EQ(port.ReadByte(5000), 'x');
  port.PurgeInput();
  EXPECT_EQ(port.Pending(), 0u);
  EXPECT_FALSE(port.DeviceGone());
}

TEST(SerialPort, CarrierIsThePeerOrTheLinesItRaises) {
  PtyPeer peer;
  SerialPort port(peer.path());
  ASSERT_TRUE(port.Open({}));
  EXPECT_TRUE(port.Carrier());  // a plain peer: holding the line open is the carrier
  EXPECT_FALSE(port.Ring());
  // With lines raised explicitly, they decide: the carrier reads false although the peer still
  // holds the master open.
  ASSERT_TRUE(SetPtyModemLines(peer.master(), {false, true}));
  EXPECT_FALSE(port.Carrier());
  EXPECT_TRUE(port.Ring());
  ASSERT_TRUE(SetPtyModemLines(peer.master(), {true, false}));
  EXPECT_TRUE(port.Carrier());
  EXPECT_FALSE(port.Ring());

  peer.CloseMaster();
  EXPECT_FALSE(port.Carrier());
  EXPECT_TRUE(port.DeviceGone());  // the peer closed its side: gone, not an endless retry
  EXPECT_EQ(port.ReadByte(1000), -1);
  EXPECT_EQ(port.Write("x").status, WriteStatus::Failed);
}

TEST(SerialPort, DtrDropClosesAPseudoTerminalUntilDtrRises) {
  PtyPeer peer;
  SerialPort port(peer.path());
  PortSettings settings;
  settings.speed = 19200;
  ASSERT_TRUE(port.Open(settings));
  EXPECT_FALSE(peer.SlaveClosed());
  port.SetDtr(false);
  EXPECT_TRUE(peer.SlaveClosed());
  EXPECT_FALSE(port.Carrier());
  port.SetDtr(true);
  EXPECT_FALSE(peer.SlaveClosed());
  EXPECT_TRUE(port.Carrier());
  // The drop closed the descriptor, so the reopened line must have been given its rate again.
  EXPECT_EQ(port.speed(), 19200);
  peer.Send("k");
  EXPECT_EQ(port.ReadByte(5000), 'k');
}

TEST(SerialPort, OpeningAnOpenLineKeepsIt) {
  PtyPeer peer;
  SerialPort port(peer.path());
  ASSERT_TRUE(port.Open({}));
  int fd = port.descriptor();
  PortSettings faster;
  faster.speed = 38400;
  ASSERT_TRUE(port.Open(faster));
  EXPECT_EQ(port.descriptor(), fd);
  EXPECT_FALSE(peer.SlaveClosed());  // the peer saw no hang-up
  EXPECT_EQ(port.speed(), 38400);
}

TEST(SerialPort, OpeningALineWhosePeerWentAwayOpensTheDeviceAfresh) {
  ScratchDir dir;
  std::string link = dir / "line";
  // Held by pointer so that this peer can be destroyed in the middle of the test.
  auto first = std::make_unique<PtyPeer>();
  ASSERT_EQ(symlink(first->path().c_str(), link.c_str()), 0);
  SerialPort port(link);
  ASSERT_TRUE(port.Open({}));
  // The peer closes its side and a new line stands behind the same name.
  PtyPeer second;
  // The second pair was created while the first was still open, so the two cannot share a path.
  // The port is not closed here: the next Open must notice the dead line itself.
  first.reset();
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(second.path().c_str(), link.c_str()), 0);
  ASSERT_TRUE(port.Open({}));
  EXPECT_FALSE(port.DeviceGone());
  second.Send("x");
  EXPECT_EQ(port.ReadByte(5000), 'x');
}

TEST(SerialPort, MissingDeviceFailsToOpen) {
  SerialPort port("/nonexistent/ttyS9");
  EXPECT_FALSE(port.Open({}));
  EXPECT_FALSE(port.lastError().empty());
  EXPECT_FALSE(port.Carrier());
  EXPECT_EQ(port.ReadByte(0), -1);
  EXPECT_EQ(port.Write("x").status, WriteStatus::Failed);

  // This path does open, unlike the one above, so the failure has to come from it not being a
  // terminal.
  SerialPort notATerminal("/dev/null");
  EXPECT_FALSE(notATerminal.Open({}));
}

}  // namespace
}  // namespace morv
