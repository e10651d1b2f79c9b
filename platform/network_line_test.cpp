/*
 * Drives a NetworkLine from both ends in one process: the test plays the node through the port
 * calls, while SocketCaller connects over loopback as the caller. The fixture keeps a line on a
 * free port and a fake clock, so rings, guard times and hang-up waits pass by advancing the clock.
 * Connections and bytes are taken in when the node calls into the line, so a test acts as the
 * caller first and then reads or writes as the node to see the effect. Real threads and real time
 * come in where large transfers need both ends moving at once.
 */
#include "platform/network_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/socket_caller.h"

namespace morv {
namespace {

// What the node reads from the line now.
std::string NodeReads(NetworkLine& line) {
  // A zero timeout makes ReadByte return a negative value as soon as nothing is waiting, which
  // ends the loop. The result stays an int until that check, so a data byte of 255 is not mistaken
  // for the end.
  std::string got;
  for (int c; (c = line.ReadByte(0)) >= 0;) got += static_cast<char>(c);
  return got;
}

// The braces build the string from three separate chars. The telnet Binary option has the value 0,
// which a C string would take as its end.
std::string TelnetCommand(unsigned char verb, unsigned char option) {
  return {static_cast<char>(telnet::Iac), static_cast<char>(verb), static_cast<char>(option)};
}

// What a terminal program that takes every offer answers to the greeting.
std::string AgreeToGreeting() {
  // The replies follow the order of the five offers: a Will is answered with Do and a Do with
  // Will. After them both directions are binary, so a CR travels without a NUL behind it.
  return TelnetCommand(telnet::Do, telnet::Echo) +
         TelnetCommand(telnet::Do, telnet::SuppressGoAhead) +
         TelnetCommand(telnet::Will, telnet::SuppressGoAhead) +
         TelnetCommand(telnet::Do, telnet::Binary) + TelnetCommand(telnet::Will, telnet::Binary);
}

class NetworkLineTest : public ::testing::Test {
 protected:
  // The work sits in Reset because ASSERT macros return from the function they stand in, which a
  // constructor does not allow.
  NetworkLineTest() { Reset(NetworkProtocol::Telnet); }
  void Reset(NetworkProtocol protocol, long speed = 0) {
    // The old line goes first, so its listener and any call are closed before the new one opens.
    // Port 0 lets the system choose, hence boundPort for the callers. Speed 0 leaves the rate at
    // 19200, which is what CONNECT then reports.
    line.reset();
    line = std::make_unique<NetworkLine>(NetworkAddress{protocol, "127.0.0.1", 0}, &clock);
    PortSettings settings;
    settings.speed = speed;
    ASSERT_TRUE(line->Open(settings)) << line->lastError();
    ASSERT_GT(line->boundPort(), 0);
  }
  // The node's command: what it reads back right after.
  std::string Command(std::string_view text) {
    // The commands run during the write and their answers queue up for the node. Whatever was
    // already queued comes back in front of them.
    EXPECT_EQ(line->Write(text).status, WriteStatus::Done);
    return NodeReads(*line);
  }
  // A caller whose connection the node answers (echo off, answering by itself).
  std::unique_ptr<SocketCaller> Answered() {
    // Echo is still on for this line, so its answer holds the command as well; Command reads it
    // away and later comparisons start clean. With S0=0 the line rings until ATA.
    Command("ATE0S0=0\r");
    auto client = std::make_unique<SocketCaller>(line->boundPort());
    // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal form.
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
    EXPECT_EQ(Command("ATA\r"), "\r\nCONNECT 19200\r\n");
    EXPECT_TRUE(line->Carrier());
    return client;
  }

  // Declared before the line and so destroyed after it: the line keeps a pointer to this clock,
  // and hanging up may still use it.
  FakeClock clock;
  std::unique_ptr<NetworkLine> line;
};

TEST(NetworkAddressTest, DriveMapValues) {
  struct Case {
    const char* value;
    bool valid;
    NetworkProtocol protocol;
    const char* host;
    int port;
  };
  // The last colon splits off the port, so "telnet:::1:2323" gives host "::1" and port 2323 even
  // without brackets. A colon with no host before it, as in "telnet::23", is refused, while
  // leaving out both is the way to listen everywhere. The ports 65535 and 65536 stand on either
  // side of the upper limit.
  const Case cases[] = {
      {"telnet:2323", true, NetworkProtocol::Telnet, "", 2323},
      {"TELNET:23", true, NetworkProtocol::Telnet, "", 23},
      {"tcp:127.0.0.1:4000", true, NetworkProtocol::Raw, "127.0.0.1", 4000},
      {"telnet:[::1]:2323", true, NetworkProtocol::Telnet, "::1", 2323},
      {"telnet:::1:2323", true, NetworkProtocol::Telnet, "::1", 2323},
      {"telnet:localhost:65535", true, NetworkProtocol::Telnet, "localhost", 65535},
      {"telnet:0", false, {}, "", 0},
      {"telnet:65536", false, {}, "", 0},
      {"telnet:23x", false, {}, "", 0},
      {"telnet:", false, {}, "", 0},
      {"telnet::23", false, {}, "", 0},
      {"tcp", false, {}, "", 0},
      {"/dev/ttyS0", false, {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::optional<NetworkAddress> address = ParseNetworkAddress(c.value);
    ASSERT_EQ(address.has_value(), c.valid);
    // A refused value holds no address to look into.
    if (!c.valid) continue;
    EXPECT_EQ(address->protocol, c.protocol);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
  // The prefix decides here, in any case of letters, whatever follows the colon.
  EXPECT_TRUE(IsNetworkLineValue("Telnet:23"));
  EXPECT_TRUE(IsNetworkLineValue("tcp:x"));
  EXPECT_FALSE(IsNetworkLineValue("modem-line"));
}

TEST_F(NetworkLineTest, CommandsWithoutACaller) {
  struct Case {
    const char* commands;
    const char* answer;
  };
  // Characters are echoed as they arrive, before CR runs the line, so "ATE0" itself still comes
  // back and the next command does not. ATZ restores echo and S0=1. A register query prints three
  // digits, and the whole line ends in a single OK. ATA and ATO without a caller give NO CARRIER,
  // and a line that does not start with AT gets no answer.
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at\r", "at\r\r\nOK\r\n"},
      {"ATE1\r", "ATE1\r\r\nOK\r\n"},
      {"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"ATE0\rATZ\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
      {"ATE0S0=2S1?S0?\r", "ATE0S0=2S1?S0?\r\r\n000\r\n\r\n002\r\n\r\nOK\r\n"},
      {"ATE0\rATZ\rATE0S0?\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nATE0S0?\r\r\n001\r\n\r\nOK\r\n"},
      {"ATE0\rATA\r", "ATE0\r\r\nOK\r\n\r\nNO CARRIER\r\n"},
      {"ATE0\rATH\rATH0\rATO\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n\r\nOK\r\n\r\nNO CARRIER\r\n"},
      {"ATE0\rAT&C1&D2\\N3X4V1Q0M0L1\rATDT5551234\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n\r\nOK\r\n"},
      {"ATE0\rhello\r+++\r", "ATE0\r\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    // Echo and S0 outlast a command, so a row must not inherit them from the row before.
    Reset(NetworkProtocol::Telnet);
    EXPECT_EQ(Command(c.commands), c.answer);
    EXPECT_FALSE(line->Carrier());
    EXPECT_FALSE(line->Ring());
    EXPECT_FALSE(line->DeviceGone());
  }
}

TEST_F(NetworkLineTest, AConnectionRingsEveryTwoSecondsAndIsAnswered) {
  Reset(NetworkProtocol::Telnet, 38400);
  Command("ATE0S0=0\r");
  SocketCaller caller(line->boundPort());
  ASSERT_TRUE(caller.connected());
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
  EXPECT_TRUE(line->Ring());
  // The ring signal is up for the first second of a two-second cycle: still true at 999 ms, false
  // at 1000 ms, true again at 2000 ms together with the second RING text.
  clock.AdvanceMillis(999);
  EXPECT_TRUE(line->Ring());
  clock.AdvanceMillis(1);
  EXPECT_FALSE(line->Ring());
  EXPECT_EQ(NodeReads(*line), "");
  clock.AdvanceMillis(1000);
  EXPECT_TRUE(line->Ring());
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
  EXPECT_EQ(Command("ATS1?\r"), "\r\n002\r\n\r\nOK\r\n");
  EXPECT_FALSE(line->Carrier());
  // The caller's program has heard the offers; what it types before the answer is lost.
  EXPECT_EQ(caller.Receive(), TelnetCommand(telnet::Will, telnet::Echo) +
                                  TelnetCommand(telnet::Will, telnet::SuppressGoAhead) +
                                  TelnetCommand(telnet::Do, telnet::SuppressGoAhead) +
                                  TelnetCommand(telnet::Will, telnet::Binary) +
                                  TelnetCommand(telnet::Do, telnet::Binary));
  // The word typed early is dropped, but the option replies in front of it belong to the protocol
  // and are not data for the node.
  caller.Send(AgreeToGreeting() + "early");
  EXPECT_EQ(NodeReads(*line), "");
  EXPECT_EQ(Command("ATA\r"), "\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(line->Carrier());
  EXPECT_FALSE(line->Ring());
  caller.Send("hello\r");
  EXPECT_EQ(NodeReads(*line), "hello\r");
  // 255 introduces a telnet command, so a data byte of that value goes out twice.
  line->Write("welcome\xff");
  EXPECT_EQ(caller.Receive(), "welcome\xff\xff");
}

TEST_F(NetworkLineTest, TheLineAnswersAloneAfterS0Rings) {
  // S0=1 from the start: a node that sends no modem commands still takes calls.
  {
    // The inner scope ends the first call by destroying the caller.
    SocketCaller caller(line->boundPort());
    EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n\r\nCONNECT 19200\r\n");
    EXPECT_TRUE(line->Carrier());
  }
  EXPECT_FALSE(line->Carrier());
  // No ATE0 was sent before, so the command is echoed. The answer also shows that the first call
  // left no NO CARRIER behind.
  EXPECT_EQ(Command("ATE0S0=2\r"), "ATE0S0=2\r\r\nOK\r\n");
  SocketCaller caller(line->boundPort());
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
  // The second ring falls due after 2000 ms and reaches S0=2, so RING and CONNECT come in the same
  // read.
  clock.AdvanceMillis(2000);
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n\r\nCONNECT 19200\r\n");
  EXPECT_TRUE(line->Carrier());
}

TEST_F(NetworkLineTest, ThirtyUnansweredRingsAndTheCallerIsTurnedAway) {
  Command("ATE0S0=0\r");
  SocketCaller caller(line->boundPort());
  // The first ring sounds at once and the loop adds 29 more, the last at 58000 ms. At 60000 ms the
  // caller is let go instead of hearing a thirty-first.
  std::string rings = NodeReads(*line);
  for (int i = 1; i < 30; ++i) {
    clock.AdvanceMillis(2000);
    rings += NodeReads(*line);
  }
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "\r\nRING\r\n";
  EXPECT_EQ(rings, thirty);
  EXPECT_EQ(Command("ATS1?\r"), "\r\n030\r\n\r\nOK\r\n");
  clock.AdvanceMillis(2000);
  EXPECT_EQ(NodeReads(*line), "");
  EXPECT_FALSE(line->Ring());
  EXPECT_TRUE(caller.ReadToClose());
  // A search instead of an exact match, because the telnet offers reached this caller before the
  // text.
  EXPECT_NE(caller.received().find(kAllLinesBusyText), std::string::npos);
  EXPECT_EQ(Command("ATA\r"), "\r\nNO CARRIER\r\n");
  // The next caller rings from the first ring again.
  SocketCaller next(line->boundPort());
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
  EXPECT_EQ(Command("ATS1?\r"), "\r\n001\r\n\r\nOK\r\n");
}

TEST_F(NetworkLineTest, ASecondCallerHearsTheLinesAreBusy) {
  for (bool onLine : {false, true}) {
    SCOPED_TRACE(onLine ? "while a call is on line" : "while a call rings");
    Reset(NetworkProtocol::Telnet);
    std::unique_ptr<SocketCaller> first;
    if (onLine) {
      first = Answered();
    } else {
      Command("ATE0S0=0\r");
      first = std::make_unique<SocketCaller>(line->boundPort());
      EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
    }
    first->Receive();
    SocketCaller second(line->boundPort());
    // Input left unread at a close makes TCP send a reset, which can destroy the busy text before
    // the caller has read it.
    second.Send("typed ahead");
    // This read makes the line take the second connection and turn it away; the empty result shows
    // that the node hears no ring for it.
    EXPECT_EQ(NodeReads(*line), "");
    EXPECT_TRUE(second.ReadToClose());
    // The exact match shows that a caller turned away at once gets no telnet offers.
    EXPECT_EQ(second.received(), kAllLinesBusyText);
    // The first call goes on undisturbed.
    if (onLine) {
      EXPECT_TRUE(line->Carrier());
      first->Send("still here");
      EXPECT_EQ(NodeReads(*line), "still here");
    } else {
      EXPECT_EQ(Command("ATA\r"), "\r\nCONNECT 19200\r\n");
      EXPECT_TRUE(line->Carrier());
    }
  }
}

TEST_F(NetworkLineTest, TheCallerClosingDropsTheCarrierQuietly) {
  std::unique_ptr<SocketCaller> caller = Answered();
  caller->Send("bye");
  caller->Close();
  // Bytes sent before the close still reach the node.
  EXPECT_EQ(NodeReads(*line), "bye");
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->DeviceGone());
  // No NO CARRIER reaches the node; what it writes now is for the modem again.
  EXPECT_EQ(Command("Carrier dropped\r\nAT\r"), "\r\nOK\r\n");
  // And the next caller is answered.
  SocketCaller next(line->boundPort());
  EXPECT_EQ(NodeReads(*line), "\r\nRING\r\n");
}

TEST_F(NetworkLineTest, HangingUpSendsTheWholeGoodbyeBeforeTheClose) {
  std::unique_ptr<SocketCaller> caller = Answered();
  caller->Send(AgreeToGreeting());
  caller->Receive();
  // Typed and never read by the node: closing over it would reset the connection.
  caller->Send("keys the node never reads");
  std::string goodbye;
  // The fixed seed gives the same text on each run. Letters need no doubling, and with binary
  // agreed the final CR gets no NUL, so the wire carries exactly this text.
  std::mt19937 random(7);
  while (goodbye.size() < 300000) goodbye += static_cast<char>('A' + random() % 26);
  goodbye += "\r\nGoodbye!\r\n";
  // The hang-up's waits move the test clock; the reader gets real time meanwhile.
  clock.SetSleepHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  // Marks the end of the greeting, so the comparison starts with the goodbye.
  const std::size_t from = caller->received().size();
  bool closed = false;
  // The caller has to read while the node writes, or the socket buffers would fill and the writes
  // below would stop making progress.
  std::thread reader([&] { closed = caller->ReadToClose(10000); });
  std::string_view rest = goodbye;
  // A write may take part of the text, so the loop goes on from what was written. The bound on
  // turns keeps a stuck line from hanging the test.
  for (int i = 0; i < 100000 && !rest.empty(); ++i) {
    WriteResult result = line->Write(rest);
    rest.remove_prefix(result.written);
    if (!rest.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(rest.empty());
  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  reader.join();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(caller->reset());
  // Comparing inside EXPECT_TRUE keeps 300000 characters out of a failure message.
  EXPECT_TRUE(caller->received().substr(from) == goodbye);
}

TEST_F(NetworkLineTest, TheHangUpWaitsAtMostTwoSecondsForTheCallersClose) {
  std::unique_ptr<SocketCaller> caller = Answered();
  const int64_t before = clock.MonotonicMillis();
  // The caller does not close, so the hang-up waits out its full limit inside this call, on the
  // test clock. The range up to 2100 ms leaves room for the last waiting step.
  line->SetDtr(false);
  EXPECT_GE(clock.MonotonicMillis() - before, 2000);
  EXPECT_LT(clock.MonotonicMillis() - before, 2100);
  EXPECT_TRUE(caller->ReadToClose());
  EXPECT_FALSE(line->Carrier());
  line->SetDtr(true);
  EXPECT_EQ(Command("AT\r"), "\r\nOK\r\n");
}

TEST_F(NetworkLineTest, TheEscapeNeedsAGuardTimeOfSilenceBeforeAndAfter) {
  struct Step {
    int64_t waitMillis;  // before the write
    const char* write;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool escapes;
  };
  // The guard time is 1000 ms on both sides of exactly three pluses. Pauses of 100 ms between them
  // do no harm, but a fourth plus, a character in front or output 500 ms later cancels the escape.
  const std::vector<Case> cases = {
      {"guarded", {{1000, "+++"}}, true},
      {"in pieces", {{1000, "+"}, {100, "+"}, {100, "+"}}, true},
      {"no silence before", {{500, "+++"}}, false},
      {"inside data", {{1000, "x+++"}}, false},
      {"four", {{1000, "++++"}}, false},
      {"output after", {{1000, "+++"}, {500, "a"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A raw line sends no offers, so what the caller receives can be compared with what was
    // written.
    Reset(NetworkProtocol::Raw);
    std::unique_ptr<SocketCaller> caller = Answered();
    std::string written;
    for (const Step& step : c.steps) {
      clock.AdvanceMillis(step.waitMillis);
      line->Write(step.write);
      written += step.write;
    }
    // 999 ms after the last write is still too early; the next millisecond completes the guard
    // time.
    clock.AdvanceMillis(999);
    EXPECT_EQ(NodeReads(*line), "");
    clock.AdvanceMillis(1);
    EXPECT_EQ(NodeReads(*line), c.escapes ? "\r\nOK\r\n" : "");
    EXPECT_TRUE(line->Carrier());
    // The pluses passed to the caller either way.
    EXPECT_EQ(caller->Receive(), written);
    if (!c.escapes) continue;
    // In command mode: the caller's bytes wait, ATO goes back, ATH hangs up.
    caller->Send("typed");
    // The answer is OK alone: "typed" is held back until ATO, where it follows the CONNECT.
    EXPECT_EQ(Command("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATO\r"), "\r\nCONNECT 19200\r\ntyped");
    clock.AdvanceMillis(1000);
    line->Write("+++");
    clock.AdvanceMillis(1000);
    EXPECT_EQ(NodeReads(*line), "\r\nOK\r\n");
    EXPECT_EQ(Command("ATH\r"), "\r\nOK\r\n");
    EXPECT_FALSE(line->Carrier());
    EXPECT_TRUE(caller->ReadToClose());
  }
}

TEST_F(NetworkLineTest, BinaryBytesRichIn255GoThereAndBackByteExact) {
  std::unique_ptr<SocketCaller> caller = Answered();
  caller->Send(AgreeToGreeting());
  caller->Receive();
  // Lets the line take in the option replies before the data starts.
  NodeReads(*line);
  std::mt19937 random(17);
  std::string sent;
  while (sent.size() < 65536) {
    // Values from 256 to 511 become 255, so about half of the bytes need doubling on the wire.
    unsigned value = random() % 512;
    sent += static_cast<char>(value >= 256 ? 255 : value);
  }
  // The caller's program decodes what comes and sends it straight back, as telnet wants it.
  std::thread echo([&] {
    TelnetCodec codec;
    // The agreement was sent by hand above, so this codec has to start with the options already in
    // force.
    codec.AssumeAgreed();
    std::string back;
    std::size_t echoed = 0;
    for (int i = 0; i < 2000 && echoed < sent.size(); ++i) {
      std::string data, replies, wire;
      codec.Decode(caller->Receive(50), data, replies);
      codec.Encode(data, wire);
      caller->Send(wire);
      echoed += data.size();
    }
  });
  std::string received;
  std::string_view rest = sent;
  // Real time, because the test clock stands still here and could not end the loop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received.size() < sent.size() && std::chrono::steady_clock::now() < until) {
    // Small writes alternate with reads, so the echo coming back is drained while data still goes
    // out.
    if (!rest.empty()) rest.remove_prefix(line->Write(rest.substr(0, 1024)).written);
    received += NodeReads(*line);
  }
  echo.join();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST_F(NetworkLineTest, ACallerWithoutBinaryGetsCrNulAndSendsCrLf) {
  std::unique_ptr<SocketCaller> caller = Answered();
  caller->Receive();
  // Refusing binary both ways brings back the telnet rule for line ends: the caller's CR LF and CR
  // NUL both reach the node as a single CR.
  caller->Send(TelnetCommand(telnet::Do, telnet::Echo) +
               TelnetCommand(telnet::Dont, telnet::Binary) +
               TelnetCommand(telnet::Wont, telnet::Binary) + "name\r\n" + "pass\r" +
               std::string(1, '\0'));
  EXPECT_EQ(NodeReads(*line), "name\rpass\r");
  line->Write("Prompt\r\n");
  // The length is given because the text holds a NUL: six letters, CR, NUL and LF make 9. The
  // node's own LF follows the NUL.
  EXPECT_EQ(caller->Receive(), std::string("Prompt\r\0\n", 9));
}

TEST_F(NetworkLineTest, ATcpLinePassesBytesAsTheyAre) {
  Reset(NetworkProtocol::Raw);
  std::unique_ptr<SocketCaller> caller = Answered();
  std::string all;
  // Covers 0, CR and 255, the values that telnet would treat specially.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  caller->Send(all);
  EXPECT_EQ(NodeReads(*line), all);
  line->Write(all);
  EXPECT_EQ(caller->Receive(), all);
}

TEST_F(NetworkLineTest, ACallHandedOverIsAdoptedByTheNextRun) {
  std::unique_ptr<SocketCaller> caller = Answered();
  caller->Send(AgreeToGreeting());
  caller->Receive();
  int spare = dup(caller->fd());  // a descriptor number to hand the call over on
  ASSERT_GE(spare, 0);
  close(spare);
  ASSERT_TRUE(line->HandOver(spare));
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(fcntl(spare, F_GETFD) & FD_CLOEXEC, 0);  // inherited by the program run next
  line.reset();  // the old run ends: the call must stay up
  NetworkLine next(NetworkAddress{NetworkProtocol::Telnet, "127.0.0.1", 0}, &clock);
  ASSERT_TRUE(next.Adopt(spare));
  // Adopting takes the descriptor back from inheritance, so later programs do not get it by
  // accident.
  EXPECT_NE(fcntl(spare, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_TRUE(next.Carrier());
  // The pair of 255 arrives as one byte and the bare CR passes at once, so telnet with binary is
  // in force without a new greeting.
  caller->Send("back\r\xff\xff");
  EXPECT_EQ(NodeReads(next), "back\r\xff");
  next.Write("resumed\r");
  EXPECT_EQ(caller->Receive(), "resumed\r");
  next.SetDtr(false);
  EXPECT_TRUE(caller->ReadToClose());

  // Nothing else is adopted: a pipe, a listening socket, a second call.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(next.Adopt(pipeEnds[0]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  // This socket has no peer, so it is refused. The descriptor stays with the test, which closes
  // it.
  int listening = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_FALSE(next.Adopt(listening));
  close(listening);
}

TEST(NetworkLineAddresses, WithoutAnAddressTheLineListensOnIPv4AndIPv6) {
  FakeClock clock;
  NetworkLine line(NetworkAddress{NetworkProtocol::Raw, "", 0}, &clock);
  ASSERT_TRUE(line.Open(PortSettings{}));
  SocketCaller v4(line.boundPort());
  EXPECT_TRUE(v4.connected());
  EXPECT_EQ(NodeReads(line), "\r\nRING\r\n\r\nCONNECT 19200\r\n");
  // The IPv4 call is on line by now, so reaching the same port over IPv6 shows itself by the busy
  // text.
  SocketCaller v6(line.boundPort(), true);
  if (!v6.connected()) GTEST_SKIP() << "no IPv6 on this host";
  EXPECT_EQ(NodeReads(line), "");
  EXPECT_TRUE(v6.ReadToClose());
  EXPECT_EQ(v6.received(), kAllLinesBusyText);
}

TEST(NetworkLineAddresses, APortInUseFailsTheOpen) {
  FakeClock clock;
  NetworkLine first(NetworkAddress{NetworkProtocol::Telnet, "127.0.0.1", 0}, &clock);
  ASSERT_TRUE(first.Open(PortSettings{}));
  // Asks for the very port the first line still holds, so binding it has to fail and leave a
  // reason in lastError.
  NetworkLine second(NetworkAddress{NetworkProtocol::Telnet, "127.0.0.1", first.boundPort()},
                     &clock);
  EXPECT_FALSE(second.Open(PortSettings{}));
  EXPECT_FALSE(second.lastError().empty());
}

}  // namespace
}  // namespace morv
