/*
 * Pins down the codec's wire behaviour: decoding, encoding and negotiation. Most tests start from
 * one of two prepared codecs, binary agreed or binary refused, because CR handling depends on that
 * choice. Decoding cases run both whole and one byte at a time, which shows that the state carried
 * between calls is complete. Replies are compared exactly, so an unneeded answer fails a test just
 * as a missing one does.
 */
#include "platform/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv {
namespace {

// Built from a character list, not a C string, so option 0 (binary) stays in as a real NUL byte.
std::string Cmd(unsigned char verb, unsigned char option) {
  return {static_cast<char>(telnet::Iac), static_cast<char>(verb), static_cast<char>(option)};
}

const std::string kIac(1, '\xff');

// A codec whose caller agreed to the greeting (binary both ways), or refused binary.
TelnetCodec Agreed() {
  TelnetCodec codec;
  codec.Greeting();
  std::string data, replies;
  // Each command answers an offer from the greeting, so the options turn on without a single
  // reply.
  codec.Decode(Cmd(telnet::Do, telnet::Echo) + Cmd(telnet::Do, telnet::SuppressGoAhead) +
                   Cmd(telnet::Will, telnet::SuppressGoAhead) +
                   Cmd(telnet::Do, telnet::Binary) + Cmd(telnet::Will, telnet::Binary),
               data, replies);
  EXPECT_EQ(replies, "");
  return codec;
}

TelnetCodec RefusedBinary() {
  TelnetCodec codec;
  codec.Greeting();
  std::string data, replies;
  // Refusing options that are not yet on changes nothing, hence no replies. Suppress-go-ahead is
  // left unanswered and stays off.
  codec.Decode(Cmd(telnet::Do, telnet::Echo) + Cmd(telnet::Dont, telnet::Binary) +
                   Cmd(telnet::Wont, telnet::Binary),
               data, replies);
  EXPECT_EQ(replies, "");
  return codec;
}

std::string AllBytes() {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  return all;
}

// Feeds the bytes one at a time, so every command and every CR is split across reads.
std::string DecodeBytewise(TelnetCodec& codec, const std::string& in, std::string* replies) {
  std::string data;
  for (char c : in) codec.Decode(std::string_view(&c, 1), data, *replies);
  return data;
}

TEST(TelnetCodec, CallerBytesDecodeAsSentWholeOrInPieces) {
  struct Case {
    const char* name;
    bool binary;
    std::string in;
    std::string out;
  };
  std::string doubledAll;
  // Only 255 is doubled, so the 256 values become 257 bytes on the wire.
  for (char c : AllBytes()) doubledAll += c == '\xff' ? kIac + kIac : std::string(1, c);
  // The doubled 255 in the middle must not end the subnegotiation; the ten bytes after it are
  // skipped too, up to the closing 255 240.
  const std::string hugeSub = kIac + '\xfa' + '\x18' + std::string(100 * 1024, 'x') +
                              kIac + kIac + std::string(10, 'y') + kIac + '\xf0';
  // The flag picks the codec: true for binary agreed, false for refused. In the last case the NOP
  // stands where the end belonged; it is taken as a command, returns the decoder to data, and
  // "after" comes through.
  const std::vector<Case> cases = {
      {"all 256 values, binary", true, doubledAll, AllBytes()},
      {"a run of 255s", true, kIac + kIac + kIac + kIac + kIac + kIac, "\xff\xff\xff"},
      {"CR NUL is CR", false, std::string("a\r\0b", 4), "a\rb"},
      {"CR LF is CR", false, "a\r\nb", "a\rb"},
      {"CR CR LF is two CRs", false, "\r\r\n", "\r\r"},
      {"CR then text", false, "\rx", "\rx"},
      {"binary keeps CR NUL and CR LF", true, std::string("\r\0\r\n", 4),
       std::string("\r\0\r\n", 4)},
      {"NOP and are-you-there skipped", false, "a" + kIac + "\xf1" + "b" + kIac + "\xf6" + "c",
       "abc"},
      {"a 100 KB subnegotiation is skipped", true, "<" + hugeSub + ">", "<>"},
      {"a subnegotiation that loses its end", true,
       kIac + "\xfa\x1f" + "junk" + kIac + "\xf1" + "after", "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetCodec whole = c.binary ? Agreed() : RefusedBinary();
    std::string data, replies;
    whole.Decode(c.in, data, replies);
    EXPECT_EQ(data, c.out);
    EXPECT_EQ(replies, "");
    // A fresh codec, so nothing left over from the whole run can influence the split one.
    TelnetCodec pieces = c.binary ? Agreed() : RefusedBinary();
    EXPECT_EQ(DecodeBytewise(pieces, c.in, &replies), c.out);
    EXPECT_EQ(replies, "");
  }
}

TEST(TelnetCodec, NodeBytesEncodeForTheCaller) {
  std::string out;
  Agreed().Encode(AllBytes(), out);
  std::string expected;
  for (char c : AllBytes()) expected += c == '\xff' ? kIac + kIac : std::string(1, c);
  EXPECT_EQ(out, expected);

  out.clear();
  // Not binary, so the CR gains a NUL while the LF passes unchanged and the 255 is doubled: four
  // bytes become six.
  RefusedBinary().Encode("a\r\n\xff", out);
  EXPECT_EQ(out, std::string("a\r\0\n\xff\xff", 6));

  // What the node sends round through a peer that decodes it comes back byte-exact.
  TelnetCodec node = Agreed();
  TelnetCodec peer = Agreed();
  std::string wire, back, replies;
  // Ends in a lone CR, which must come back without waiting for a following byte. The 301 bytes of
  // 255 are each doubled, so 559 bytes travel as 860.
  std::string sent = AllBytes() + std::string(300, '\xff') + "\r\n\r";
  node.Encode(sent, wire);
  peer.Decode(wire, back, replies);
  EXPECT_EQ(back, sent);
}

TEST(TelnetCodec, GreetingAndAnAgreeingClient) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Greeting(),
            Cmd(telnet::Will, telnet::Echo) + Cmd(telnet::Will, telnet::SuppressGoAhead) +
                Cmd(telnet::Do, telnet::SuppressGoAhead) + Cmd(telnet::Will, telnet::Binary) +
                Cmd(telnet::Do, telnet::Binary));
  // An offer alone switches nothing; binary starts only with the caller's DO.
  EXPECT_FALSE(codec.NodeBinary());
  TelnetCodec agreed = Agreed();
  EXPECT_TRUE(agreed.NodeBinary());
  EXPECT_TRUE(agreed.CallerBinary());
  EXPECT_TRUE(agreed.NodeEchoes());
}

TEST(TelnetCodec, AClientThatRefusesBinary) {
  TelnetCodec codec = RefusedBinary();
  EXPECT_FALSE(codec.NodeBinary());
  EXPECT_FALSE(codec.CallerBinary());
  EXPECT_TRUE(codec.NodeEchoes());
  // Asking for binary later turns it on, with one answer.
  std::string data, replies;
  // The earlier DONT settled the greeting's offer, so this DO is a new request and earns a WILL.
  codec.Decode(Cmd(telnet::Do, telnet::Binary), data, replies);
  EXPECT_EQ(replies, Cmd(telnet::Will, telnet::Binary));
  EXPECT_TRUE(codec.NodeBinary());
}

TEST(TelnetCodec, RepeatedRequestsGetBoundedAnswers) {
  TelnetCodec codec = Agreed();
  std::string flood;
  for (int i = 0; i < 1000; ++i) {
    // The first two ask for what is on already. Options 24 and 31 are unsupported, and their DONT
    // and WONT find them off, so they are silent. Of 7000 commands only three get an answer.
    flood += Cmd(telnet::Do, telnet::Echo) + Cmd(telnet::Will, telnet::Binary) +
             Cmd(telnet::Do, 24) + Cmd(telnet::Will, 31) + Cmd(telnet::Will, telnet::Echo) +
             Cmd(telnet::Dont, 24) + Cmd(telnet::Wont, 31);
  }
  std::string data, replies;
  codec.Decode(flood, data, replies);
  // Each unsupported option is refused once; the caller's echo is refused once; what is on
  // already is not answered again.
  EXPECT_EQ(replies, Cmd(telnet::Wont, 24) + Cmd(telnet::Dont, 31) +
                         Cmd(telnet::Dont, telnet::Echo));
  EXPECT_EQ(data, "");

  // Turning an option off is a change and is answered, once.
  replies.clear();
  // The first DONT turns echo off and is confirmed; the second finds it off and gets nothing.
  codec.Decode(Cmd(telnet::Dont, telnet::Echo) + Cmd(telnet::Dont, telnet::Echo), data, replies);
  EXPECT_EQ(replies, Cmd(telnet::Wont, telnet::Echo));
  EXPECT_FALSE(codec.NodeEchoes());
}

}  // namespace
}  // namespace morv
