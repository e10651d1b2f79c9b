#include "platform/pumped_pty.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/network_line.h"
#include "platform/pty_lines.h"
#include "platform/telnet_codec.h"
#include "tests/support/fake_clock.h"
#include "tests/support/socket_caller.h"

namespace morv {
namespace {

// Starts a program with the child's side of the pair as its standard input and output.
pid_t StartOn(int childSide, const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(childSide, 0);
    dup2(childSide, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The child's exit code, or -1 when it has not ended within `millis` (it is then killed).
int WaitChild(pid_t pid, int millis) {
  for (int waited = 0; waited < millis; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class PumpedPtyTest : public ::testing::Test {
 protected:
  PumpedPtyTest() : line(NetworkAddress{NetworkProtocol::Telnet, "127.0.0.1", 0}, &clock) {
    EXPECT_TRUE(line.Open(PortSettings{}));
    caller = std::make_unique<SocketCaller>(line.boundPort());
    // The line answers by itself at the first ring; the node's reading of CONNECT is skipped.
    while (line.ReadByte(0) >= 0) {
    }
    EXPECT_TRUE(line.Carrier());
    caller->Receive();
    // The caller's program agrees to binary both ways.
    std::string agree;
    for (unsigned char verb : {telnet::Do, telnet::Will}) {
      for (unsigned char option : {telnet::Binary, telnet::SuppressGoAhead}) {
        agree += {static_cast<char>(telnet::Iac), static_cast<char>(verb), static_cast<char>(option)};
      }
    }
    caller->Send(agree);
    EXPECT_TRUE(pty.Open());
  }

  FakeClock clock;
  NetworkLine line;
  std::unique_ptr<SocketCaller> caller;
  PumpedPty pty;
};

TEST_F(PumpedPtyTest, BinaryBytesPassThroughAChildAndBack) {
  // A child that asks its line for the carrier finds it up.
  std::optional<PtyModemLines> lines = ReadPtyModemLines(pty.childSide());
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(lines->carrier);
  pid_t cat = StartOn(pty.childSide(), {"cat"});
  pty.ReleaseChildSide();
  std::mt19937 random(3);
  std::string sent;
  while (sent.size() < 65536) {
    unsigned value = random() % 384;
    sent += static_cast<char>(value >= 256 ? 255 : value);
  }
  TelnetCodec codec;
  codec.AssumeAgreed();
  std::string wire;
  codec.Encode(sent, wire);
  std::thread typist([&] { caller->Send(wire); });
  std::string back;
  std::string replies;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (back.size() < sent.size() && std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(pty.Pump(line, 20), PumpedPty::State::Running);
    std::string data;
    // What the caller's program shows, decoded.
    codec.Decode(caller->Receive(1), data, replies);
    back += data;
  }
  typist.join();
  EXPECT_EQ(back.size(), sent.size());
  EXPECT_TRUE(back == sent);
  // The caller hangs up: the child's terminal is hung up and the child ends.
  caller->Close();
  PumpedPty::State state = PumpedPty::State::Running;
  for (int i = 0; i < 100 && state == PumpedPty::State::Running; ++i) state = pty.Pump(line, 10);
  EXPECT_EQ(state, PumpedPty::State::CallerGone);
  EXPECT_NE(WaitChild(cat, 5000), -1);
}

TEST_F(PumpedPtyTest, AChildThatEndsIsDoneOnceItsOutputIsDelivered) {
  pid_t child = StartOn(pty.childSide(), {"sh", "-c", "printf 'door text\\377\\r'; exit 3"});
  pty.ReleaseChildSide();
  PumpedPty::State state = PumpedPty::State::Running;
  for (int i = 0; i < 500 && state == PumpedPty::State::Running; ++i) state = pty.Pump(line, 10);
  EXPECT_EQ(state, PumpedPty::State::ChildDone);
  EXPECT_EQ(WaitChild(child, 5000), 3);
  EXPECT_TRUE(caller->WaitFor("door text\xff\xff\r", 2000)) << caller->received();
  EXPECT_TRUE(line.Carrier());  // the call goes on after the door
}

}  // namespace
}  // namespace morv
