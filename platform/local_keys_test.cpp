#include "platform/local_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

std::string Ext(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

struct KeyCase {
  const char* name;
  std::string bytes;
  std::string key;
};
// The case shows by its name in test output.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTest, DecodesIntoPcForm) {
  const KeyCase& c = GetParam();
  KeyDecoder decoder;
  decoder.Feed(c.bytes + "z", 0);
  EXPECT_EQ(decoder.Next(0), c.key);
  // Nothing of the sequence is left over as typed keys.
  EXPECT_EQ(decoder.Next(0), "z");
  EXPECT_EQ(decoder.Next(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Platform, KeyDecoderTest,
    ::testing::Values(
        KeyCase{"F1Ss3", "\x1bOP", Ext(59)}, KeyCase{"F1Vt", "\x1b[11~", Ext(59)},
        KeyCase{"F1LinuxConsole", "\x1b[[A", Ext(59)}, KeyCase{"F4", "\x1bOS", Ext(62)},
        KeyCase{"F5", "\x1b[15~", Ext(63)}, KeyCase{"F6", "\x1b[17~", Ext(64)},
        KeyCase{"F10", "\x1b[21~", Ext(68)}, KeyCase{"AltF10", "\x1b[21;3~", Ext(113)},
        KeyCase{"CtrlF1", "\x1b[1;5P", Ext(94)}, KeyCase{"CtrlF1Rxvt", "\x1b[11^", Ext(94)},
        KeyCase{"Up", "\x1b[A", Ext(72)}, KeyCase{"DownSs3", "\x1bOB", Ext(80)},
        KeyCase{"Left", "\x1b[D", Ext(75)}, KeyCase{"Right", "\x1b[C", Ext(77)},
        KeyCase{"CtrlUp", "\x1b[1;5A", Ext(141)}, KeyCase{"CtrlDown", "\x1b[1;5B", Ext(145)},
        KeyCase{"CtrlLeft", "\x1b[1;5D", Ext(115)}, KeyCase{"CtrlRight", "\x1b[1;5C", Ext(116)},
        KeyCase{"Home", "\x1b[H", Ext(71)}, KeyCase{"HomeTilde", "\x1b[1~", Ext(71)},
        KeyCase{"End", "\x1b[F", Ext(79)}, KeyCase{"EndTilde", "\x1b[4~", Ext(79)},
        KeyCase{"CtrlEnd", "\x1b[1;5F", Ext(117)}, KeyCase{"CtrlEndTilde", "\x1b[4;5~", Ext(117)},
        KeyCase{"PgUp", "\x1b[5~", Ext(73)}, KeyCase{"PgDn", "\x1b[6~", Ext(81)},
        KeyCase{"CtrlPgUp", "\x1b[5;5~", Ext(132)}, KeyCase{"CtrlPgDn", "\x1b[6;5~", Ext(118)},
        KeyCase{"Ins", "\x1b[2~", Ext(82)}, KeyCase{"Del", "\x1b[3~", Ext(83)},
        KeyCase{"Letter", "a", "a"}, KeyCase{"Enter", "\r", "\r"},
        KeyCase{"BackspaceIsPcBackspace", "\x7f", "\b"},
        KeyCase{"Utf8ToPcCharacter", "\xc3\xa9", "\x82"}),
    [](const auto& param) { return std::string(param.param.name); });

// What a terminal sends on its own (reports, strings, focus) never turns into keys.
TEST(KeyDecoder, TerminalAnswersAreDroppedWhole) {
  const std::string answers[] = {
      "\x1b[12;40R",                      // cursor position report
      "\x1b[1;5R",                        // a report that looks like a modified F3
      "\x1b[?1;2c",                       // device attributes
      "\x1b[>41;330;0c",                  // secondary device attributes
      "\x1b[0n",                          // status report
      "\x1b]11;rgb:0000/0000/0000\x07",   // colour query answer
      "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", // the same with ST
      "\x1bP1$r0m\x1b\\",                 // DCS answer
      "\x1b[I\x1b[O",                     // focus in and out
      "\x1b[200~",                        // paste mark
      "\x1bx",                            // Alt with a letter
  };
  for (const std::string& answer : answers) {
    KeyDecoder decoder;
    decoder.Feed(answer + "k", 0);
    std::string keys;
    for (std::string key = decoder.Next(0); !key.empty(); key = decoder.Next(0)) keys += key;
    EXPECT_EQ(keys, "k") << answer.substr(1);
  }
}

TEST(KeyDecoder, LoneEscIsToldApartByAShortWait) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  EXPECT_EQ(decoder.Next(1000), "");
  EXPECT_EQ(decoder.WaitNeeded(1000), KeyDecoder::EscWaitMillis);
  EXPECT_EQ(decoder.Next(1000 + KeyDecoder::EscWaitMillis), "\x1b");
  EXPECT_EQ(decoder.WaitNeeded(2000), 0);

  // The rest of a sequence arriving within the wait makes it one key.
  decoder.Feed("\x1b", 3000);
  EXPECT_EQ(decoder.Next(3010), "");
  decoder.Feed("[B", 3020);
  EXPECT_EQ(decoder.Next(3020), Ext(80));

  // Esc pressed twice.
  decoder.Feed("\x1b\x1b", 4000);
  EXPECT_EQ(decoder.Next(4000), "\x1b");
  EXPECT_EQ(decoder.Next(4000 + KeyDecoder::EscWaitMillis), "\x1b");
}

TEST(KeyDecoder, SequenceThatNeverEndsIsDropped) {
  KeyDecoder decoder;
  decoder.Feed("\x1b]0;never ends", 0);
  EXPECT_EQ(decoder.Next(10), "");
  EXPECT_EQ(decoder.Next(KeyDecoder::SequenceWaitMillis), "");
  decoder.Feed("q", KeyDecoder::SequenceWaitMillis + 1);
  EXPECT_EQ(decoder.Next(KeyDecoder::SequenceWaitMillis + 1), "q");
}

}  // namespace
}  // namespace morv
