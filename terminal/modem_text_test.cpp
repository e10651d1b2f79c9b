/*
 * Checks the modem text functions one by one on fixed texts, with no node, line or clock. The
 * cases concentrate on the edges: codes just outside the table, lines that have not ended, numbers
 * too small to count, and text exactly at the length limit.
 */
#include "terminal/modem_text.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

// Codes 0 and -18 lie just outside the table at either end and must give an empty entry, not a
// read past the text.
TEST(SpeedTable, EntriesByCode) {
  EXPECT_EQ(SpeedTableEntry(-1), "  300");
  EXPECT_EQ(SpeedTableEntry(-4), " 2400");
  EXPECT_EQ(SpeedTableEntry(-8), "12000");
  EXPECT_EQ(SpeedTableEntry(-17), "57600");
  EXPECT_EQ(SpeedTableEntry(0), "");
  EXPECT_EQ(SpeedTableEntry(-18), "");
}

// 600 lies between two entries but below the range that falls back to 9600, so it gets 0, while
// 9000 gets -7. Speeds without a code come back unchanged, as -5 does.
TEST(GetSpeedCode, Table) {
  struct Case {
    float speed;
    int code;
    float after;
  } cases[] = {
      {0, -1, 300},          {300, -1, 300},        {450, -2, 450},
      {1200, -3, 1200},      {1275, -3, 1275},      {2400, -4, 2400},
      {4800, -5, 4800},      {7200, -6, 7200},      {9600, -7, 9600},
      {12000, -8, 12000},    {14400, -9, 14400},    {16800, -10, 16800},
      {19200, -11, 19200},   {21600, -12, 21600},   {24000, -13, 24000},
      {26400, -14, 26400},   {28800, -15, 28800},   {38400, -16, 38400},
      {57600, -17, 57600},   {14, -7, 14000},       {2.4f, -4, 2400},
      {9000, -7, 9000},      {33600, 0, 33600},     {115200, 0, 115200},
      {600, 0, 600},         {-5, 0, -5},
  };
  for (const Case& c : cases) {
    // GetSpeedCode writes to its argument; the copy keeps the original speed for the failure
    // message.
    float speed = c.speed;
    EXPECT_EQ(GetSpeedCode(speed), c.code) << c.speed;
    EXPECT_FLOAT_EQ(speed, c.after) << c.speed;
  }
}

TEST(ParseConnectText, ErrorCorrectionAndCarrierSpeed) {
  struct Case {
    const char* text;
    bool reliable;
    const char* carrier;
  } cases[] = {
      {"CONNECT 14400/ARQ", true, ""},
      {"CONNECT 2400/REL", true, ""},
      {"CONNECT 9600/LAPM", true, ""},
      {"CONNECT 2400 MNP", true, ""},
      {"CONNECT 9600", false, ""},
      {"\r\nCARRIER 2400\r\n\r\nCONNECT 9600\r\n", false, "2400"},
      {"\r\nNO CARRIER\r\nCARRIER 14400\r\nCONNECT 19200\r\n", false, "14400"},
      {"NO CARRIER\r\n", false, ""},
      // Above 0 but below single precision: shown as 0, so no speed; a later one counts.
      {"CARRIER 1E-60\r\nCARRIER 2400\r\n", false, "2400"},
      {"CARRIER .1E-45\r\n", false, ""},
  };
  // "LAPM" is found through the shorter mark "LAP". In "NO CARRIER" a line end follows the word
  // instead of a blank, so the search moves on to the real CARRIER line.
  for (const Case& c : cases) {
    ConnectFacts facts = ParseConnectText(c.text);
    EXPECT_EQ(facts.errorCorrecting, c.reliable) << c.text;
    EXPECT_EQ(facts.carrierSpeedText, c.carrier) << c.text;
  }
}

TEST(FindConnectSpeed, OnlyFromCompleteLines) {
  struct Case {
    const char* text;
    std::optional<float> speed;
  } cases[] = {
      {"\r\nCONNECT 2400\r\n", 2400},
      {"\r\nCONNECT 14400/ARQ\r", 14400},
      {"\r\nCONNECT\r\n", 0},          // a bare CONNECT line: 300 by its speed code
      {"\r\nFAST\r\n", 19200},
      {"\r\nONLINE 9600\n", 9600},
      {"\r\nCONNECT 24", std::nullopt},  // "24000" may still be arriving
      {"\r\nCONNECT", std::nullopt},     // the number may still follow
      {"\r\nFAS", std::nullopt},
      {"\r\nOK\r\nRING\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // A bare CONNECT must give 0, not an empty result: 0 is a finished connection without a
    // number, while empty means keep waiting.
    EXPECT_EQ(FindConnectSpeed(c.text), c.speed) << c.text;
  }
}

TEST(FindConnectSpeed, CarrierLineThenConnect) {
  std::string text = "\r\nCARRIER 2400\r\n";
  // A CARRIER line alone is no connection yet; its 2400 must not be taken for the connect speed.
  EXPECT_EQ(FindConnectSpeed(text), std::nullopt);
  text += "\r\nCONNECT 9600\r\n";
  std::optional<float> speed = FindConnectSpeed(text);
  ASSERT_TRUE(speed);
  float value = *speed;
  EXPECT_EQ(GetSpeedCode(value), -7);
  EXPECT_EQ(ParseConnectText(text).carrierSpeedText, "2400");
}

TEST(ModemText, NoiseKeepsLastTwenty) {
  std::string text(230, 'x');
  text += "0123456789ABCDEFGHIJ";  // 250 characters
  KeepModemTextShort(text);
  EXPECT_EQ(text, "0123456789ABCDEFGHIJ");
  // 200 is the longest text left whole; one more character would cut it to 20.
  std::string exactly(200, 'y');
  KeepModemTextShort(exactly);
  EXPECT_EQ(exactly.size(), 200u);
}

// Counting starts at the first "0", so "012" gives 12 and not 2. "OK" has a letter O but no zero,
// so the previous count stands.
TEST(ModemText, RingCountAnswer) {
  EXPECT_EQ(RingCountFromAnswer("\r\n003\r\n\r\nOK\r\n", 7), 3);
  EXPECT_EQ(RingCountFromAnswer("\r\n012\r\n", 0), 12);
  EXPECT_EQ(RingCountFromAnswer("\r\nOK\r\n", 7), 7);  // no answer: the count stays
  EXPECT_EQ(RingCountFromAnswer("", 2), 2);
}

// Without "S0=" the register counts as 255, yet IsRingBackCommand stays false: ring-back has to be
// written out in the command. "S0=25" does not pass for 255 either.
TEST(ModemText, AnswerRegister) {
  EXPECT_EQ(AnswerRegisterValue("ATZ"), 255);
  EXPECT_EQ(AnswerRegisterValue("AT&C1S0=0V1"), 0);
  EXPECT_EQ(AnswerRegisterValue("ATS0=252"), 252);
  EXPECT_TRUE(IsRingBackCommand("ATE0S0=255X4"));
  EXPECT_FALSE(IsRingBackCommand("ATS0=25"));
  EXPECT_FALSE(IsRingBackCommand("ATZ"));
}

TEST(ModemText, ConnectDescription) {
  EXPECT_EQ(ConnectDescription(-4, false, true), " 2400 BPS,N,8,1");
  // The code gives a full five-character entry, so no blank leads here; "-R" marks the
  // error-correcting link.
  EXPECT_EQ(ConnectDescription(-9, true, false), "14400 BPS-R,E,7,1");
}

}  // namespace
}  // namespace morv
