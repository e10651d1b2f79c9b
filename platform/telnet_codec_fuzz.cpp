// Any bytes from a telnet caller, cut into any pieces: the data and the answers are the same
// however the bytes arrive, the data is never longer than what came in, every answer is one
// whole negotiation and there is never more answer than request (so two programs cannot
// talk each other into a loop), and what the node encodes decodes to itself.
#include <string>

#include "platform/telnet_codec.h"
#include "tests/support/fuzz_support.h"

namespace {

void CheckReplies(const std::string& replies) {
  FUZZ_CHECK(replies.size() % 3 == 0);
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    FUZZ_CHECK(static_cast<unsigned char>(replies[i]) == morv::telnet::Iac);
    const unsigned char verb = static_cast<unsigned char>(replies[i + 1]);
    FUZZ_CHECK(verb >= morv::telnet::Will && verb <= morv::telnet::Dont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const uint8_t cut = input.Byte();
  const std::string bytes(input.Rest());

  morv::TelnetCodec whole;
  morv::TelnetCodec pieces;
  std::string greeting;
  if (mode & 1) {
    greeting = whole.Greeting();
    FUZZ_CHECK(greeting == pieces.Greeting());
  }
  std::string wholeData, wholeReplies;
  whole.Decode(bytes, wholeData, wholeReplies);
  std::string pieceData, pieceReplies;
  const std::size_t step = 1 + cut % 7;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    pieces.Decode(std::string_view(bytes).substr(at, step), pieceData, pieceReplies);
  }
  FUZZ_CHECK(wholeData == pieceData);
  FUZZ_CHECK(wholeReplies == pieceReplies);
  FUZZ_CHECK(wholeData.size() <= bytes.size());
  FUZZ_CHECK(wholeReplies.size() <= bytes.size());
  CheckReplies(wholeReplies);
  CheckReplies(greeting);

  // The node's bytes reach a caller whose side matches the node's, whatever was agreed.
  morv::TelnetCodec reader;
  if (whole.NodeBinary()) reader.AssumeAgreed();
  std::string encoded;
  whole.Encode(bytes, encoded);
  FUZZ_CHECK(encoded.size() <= 2 * bytes.size());
  std::string decoded, answers;
  reader.Decode(encoded, decoded, answers);
  FUZZ_CHECK(decoded == bytes);
  FUZZ_CHECK(answers.empty());
  return 0;
}
