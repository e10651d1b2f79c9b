/*
 * Takes SpeakPhrase from opening a device to the bytes that come out of it, using a fake speech
 * device, a pseudo-terminal in place of COM2 and a real espeak-ng process. The fixture fills a
 * board directory with a phrase file; a test then picks the voice type and, where it needs one,
 * writes a drive map. Both must be in place before SpeakPhrase(node, 0), since that call opens the
 * device and the phrase file and clears an earlier failure. Calls with positive numbers then
 * speak, and the tests compare the output, the log or the printer file.
 */
#include "terminal/voice.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/speech.h"
#include "tests/support/fake_speech.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

std::string PhraseRecord(const std::string& text) {
  std::string record = text;
  // Padding to the full 32 bytes puts record n at offset (n - 1) * 32; the blanks are trimmed
  // again when the phrase is read.
  record.resize(PhraseRecordLength, ' ');
  return record;
}

struct VoiceTest : ::testing::Test {
  VoiceTest() : log(f.node) {
    std::string phrases;
    for (int n = 1; n <= 64; ++n) phrases += PhraseRecord("Phrase " + std::to_string(n));
    // The replacement is as long as the record it replaces, so phrases 2 to 64 keep their offsets.
    phrases.replace(0, PhraseRecordLength, PhraseRecord("Logging {FN"));
    log.dir().Write(PhraseFileName, phrases);
    f.node.cycle.caller.CallerFirstName = "JOHN";
    f.node.cycle.core.SmartTextMarker = "{";
    // With a code of 0, SpeakPhrase would skip the expansion and speak "{FN" as it stands.
    f.node.config.SmartTextMarkerCode = '{';
  }
  // The drive map of the node's directory, read again after a test wrote one.
  void Map(const std::string& text) {
    log.dir().Write("DRIVES.MAP", text);
    // The assignment destroys the previous DosNames, so the file table must be given the new
    // pointer before it is used again.
    f.node.platform.names = std::make_unique<DosNames>(log.dir().path());
    f.node.files->SetNames(f.node.platform.names.get());
  }
  // Must stay above log: members are built in declaration order, and log is constructed from
  // f.node.
  TerminalFixture f;
  ScratchCallersLog log;
};

TEST_F(VoiceTest, PhrasesAndTextsReachTheSpeechProgram) {
  FakeSpeech& speech = UseFakeSpeech(f.node);
  f.node.config.VoiceType = 0;
  SpeakPhrase(f.node, 0);
  SpeakPhrase(f.node, 1);
  EXPECT_TRUE(speech.opened.empty()) << "voice type 0: nothing at all";
  EXPECT_EQ(speech.writes, 0);

  f.node.config.VoiceType = 2;
  SpeakPhrase(f.node, 0);
  EXPECT_EQ(speech.opened, std::vector<std::string>{"PROGRAM espeak-ng"});
  SpeakPhrase(f.node, 1);
  SpeakPhrase(f.node, 64);
  // 64 is the last number looked up in the file; from 65 on the text argument is spoken instead.
  SpeakPhrase(f.node, 65, "OPTION R SELECTED");
  f.node.cycle.terminal.LocalDisplayOn = false;
  SpeakPhrase(f.node, 65, "NOT SPOKEN");
  f.node.cycle.terminal.LocalDisplayOn = true;
  EXPECT_EQ(speech.spoken, "Logging John\nPhrase 64\nOPTION R SELECTED\n");
  // Caller-typed text stays one line of data.
  speech.spoken.clear();
  // CR and LF each become a blank, hence two between A and B; the newline at the end is the one
  // SayToProgram adds.
  SpeakPhrase(f.node, 65, "A\r\nB");
  EXPECT_EQ(speech.spoken, "A  B\n");

  Map("C: .\nSPEECH: espeak-ng -s 150\n");
  log.dir().Write(PhraseFileName, PhraseRecord("Only one"));
  SpeakPhrase(f.node, 0);
  EXPECT_EQ(speech.opened.back(), "PROGRAM espeak-ng -s 150");
  speech.spoken.clear();
  // The file now ends after 32 bytes, so reading record 2 fails and just the line end goes out.
  SpeakPhrase(f.node, 2);
  EXPECT_EQ(speech.spoken, "\n") << "a record past the end is an empty phrase";
}

TEST_F(VoiceTest, ADeviceThatFailsSilencesVoiceUntilTheNextCycle) {
  FakeSpeech& speech = UseFakeSpeech(f.node);
  f.node.config.VoiceType = 1;
  Map("C: .\nCOM2: /dev/null\n");
  SpeakPhrase(f.node, 0);
  ASSERT_EQ(speech.opened, std::vector<std::string>{"COM /dev/null"});
  speech.answer = SpeechWrite::Busy;  // CTS held low
  const int64_t before = f.clock->MonotonicMillis();
  SpeakPhrase(f.node, 1);
  EXPECT_GE(f.clock->MonotonicMillis() - before, SynthesizerCtsMillis);
  const int writes = speech.writes;
  // VoiceGivenUp makes these calls return before they reach Write.
  SpeakPhrase(f.node, 65, "AGAIN");
  SpeakPhrase(f.node, 2);
  EXPECT_EQ(speech.writes, writes) << "no second wait";
  EXPECT_EQ(log.Lines().size(), 1u);

  speech.answer = SpeechWrite::Done;
  // Phrase 0 clears VoiceGivenUp, so voice works again.
  SpeakPhrase(f.node, 0);
  SpeakPhrase(f.node, 2);
  EXPECT_EQ(speech.spoken, "Phrase 2\r\n");

  // A speech program that is not there: silent, one line in the log.
  f.node.config.VoiceType = 2;
  speech.refuseOpen = true;
  SpeakPhrase(f.node, 0);
  SpeakPhrase(f.node, 1);
  EXPECT_EQ(log.Lines().size(), 2u);
}

// A pseudo-terminal as the synthesizer's line; the test holds the far side.
TEST_F(VoiceTest, TheSynthesizerOnItsSerialLine) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  // The far side can be opened only after grantpt and unlockpt, and SpeakPhrase(node, 0) opens it.
  grantpt(master);
  unlockpt(master);
  Map(std::string("C: .\nPRN: PRINTER.LOG\nCOM2: ") + ptsname(master) + "\n");
  f.node.config.VoiceType = 1;
  SpeakPhrase(f.node, 0);
  SpeakPhrase(f.node, 1);
  SpeakPhrase(f.node, 65, "OPTION R SELECTED");
  f.node.cycle.terminal.LocalDisplayOn = false;
  SpeakPhrase(f.node, 65, "NOT SPOKEN");
  const std::string wanted = "Logging John\r\nOPTION R SELECTED\r\n";
  std::string got;
  // The 12 extra bytes are the length of "NOT SPOKEN" with CR LF, so a line wrongly sent would be
  // read and fail the comparison.
  while (got.size() < wanted.size() + 12) {
    pollfd p{master, POLLIN, 0};
    // Waits up to 5 seconds for expected bytes, then takes 200 ms of quiet as the end.
    if (poll(&p, 1, got.size() < wanted.size() ? 5000 : 200) <= 0) break;
    char buffer[256];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, wanted);
  termios line{};
  ASSERT_EQ(tcgetattr(master, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B2400);
  EXPECT_EQ(log.dir().Read("PRINTER.LOG"), "OPENED COM PORT\r\n");
  f.node.platform.speech->Close();
  close(master);
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // For "/usr/bin:/bin" start goes 0, 9, 14 and the loop ends, as 14 is past the size of 13.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

TEST_F(VoiceTest, ARealSpeechProgramSpeaks) {
  if (!OnPath("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed (scripts/test installs it)";
  const std::string wav = log.dir() / "SPOKEN.WAV";
  Map("C: .\nSPEECH: espeak-ng -w " + wav + "\n");
  f.node.config.VoiceType = 2;
  SpeakPhrase(f.node, 0);
  SpeakPhrase(f.node, 65, "Logging John Smith");
  // The program finishes its file once its input is closed (the next cycle's start).
  f.node.platform.speech->Close();
  // The file is complete when its header holds the data's length: wait for that, bounded.
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    bytes = log.dir().Exists("SPOKEN.WAV") ? log.dir().Read("SPOKEN.WAV") : "";
    // Bytes 40 onward hold the data length, low byte first, after which the samples start at 44:
    // 10 27 00 means 10000, so the file must have 10044 bytes.
    if (bytes.size() > 44 && bytes[40] != 0 && bytes.compare(0, 4, "RIFF") == 0 &&
        static_cast<std::size_t>(static_cast<unsigned char>(bytes[40]) |
                                 static_cast<unsigned char>(bytes[41]) << 8 |
                                 static_cast<unsigned char>(bytes[42]) << 16) + 44 <= bytes.size()) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(bytes.size(), 1000u);
  // Sound, not silence: samples well away from zero.
  int loud = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    // The unsigned casts keep a low byte of 0x80 or more from spreading its sign over the high
    // byte; D0 07 gives 2000, which is not yet loud.
    const int16_t sample = static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (sample > 2000 || sample < -2000) ++loud;
  }
  EXPECT_GT(loud, 100);
}

}  // namespace
}  // namespace morv
