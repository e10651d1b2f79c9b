/*
 * Checks the speech devices from the caller's side: a program that stops taking input yields Busy
 * instead of a stalled node, and failed opens come back with a reason.
 */
#include "platform/speech.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

TEST(HostSpeech, AProgramThatDoesNotReadMakesWritesBusyNeverBlocks) {
  auto speech = HostSpeech();
  std::string why;
  ASSERT_TRUE(speech->StartProgram({"sleep", "30"}, why)) << why;
  const std::string line(1000, 'a');
  SpeechWrite result = SpeechWrite::Done;
  // The bound of 100000 lines, 100 MB in all, ends the test even if Busy never comes.
  for (int i = 0; i < 100000 && result == SpeechWrite::Done; ++i) {
    std::size_t written = 0;
    result = speech->Write(line, written);
  }
  EXPECT_EQ(result, SpeechWrite::Busy);
  speech->Close();
  std::size_t written = 0;
  EXPECT_EQ(speech->Write("late\n", written), SpeechWrite::Failed) << "nothing open";
}

TEST(HostSpeech, AMissingProgramOrDeviceDoesNotOpen) {
  auto speech = HostSpeech();
  std::string why;
  EXPECT_FALSE(speech->StartProgram({"no-such-speech-program"}, why));
  EXPECT_NE(why.find("no-such-speech-program"), std::string::npos) << why;
  // Emptied so the first failure's text cannot satisfy the second check.
  why.clear();
  EXPECT_FALSE(speech->OpenSynthesizer("/nonexistent/tty", why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace morv
