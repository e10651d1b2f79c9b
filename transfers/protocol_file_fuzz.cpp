// Any protocol definition file behind two known lines, a caller of any level, any answers to
// the protocol question: the offer has one code and one internal letter per line read, the
// caller's default is one of the offered codes, the choice ends; a line above the caller's
// level is never offered nor chosen, and a line within it is chosen by its code.
#include <string>

#include "core/node.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/protocols.h"
#include "transfers/transfer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& node = f.node;
  node.config.ProtocolDefinitionFileName = "C:\\PROTO.DEF";
  node.cycle.caller.CallerSecurity = static_cast<int16_t>(input.Byte() % 128);
  node.cycle.caller.DefaultProtocol = std::string(1, static_cast<char>(input.Byte()));
  node.cycle.caller.ExpertMode = true;
  node.cycle.terminal.ErrorCorrectingLink = (mode & 4) != 0;
  node.cycle.terminal.PageLength = 0;
  // "Q" is above every caller here; "Z" is open to all of them.
  const std::string known = "\"Q)uick\",200,\"IC\",\"8\",\"\",\"S\",128,\"\",0.9,\"\",\"\",\"\",\"\"\r\n"
                            "\"Z)ippy\",0,\"IX\",\"8\",\"\",\"S\",128,\"\",0.9,\"\",\"\",\"\",\"\"\r\n";
  f.dir.Write("PROTO.DEF", known + std::string(input.Part()));
  const bool pickZ = (mode & 8) != 0;
  f.port->QueueInput(pickZ ? std::string("z\r") : std::string(input.Rest()));

  morv::ChooseTransferProtocol(node, 1 + mode % 3);
  const morv::TransferState& x = node.cycle.library.transfer;
  FUZZ_CHECK(x.ProtocolCodes.size() == x.ProtocolLetters.size());
  FUZZ_CHECK(x.ProtocolCodes.size() <= 65);
  FUZZ_CHECK(x.ProtocolCodes.size() >= 2 && x.ProtocolCodes[0] == ' ' && x.ProtocolCodes[1] == 'Z');
  const std::string& own = node.cycle.caller.DefaultProtocol;
  FUZZ_CHECK(!own.empty() && own != " " && x.ProtocolCodes.find(own[0]) != std::string::npos);
  FUZZ_CHECK(x.ProtocolOffer.find("Q)uick") == std::string::npos);
  FUZZ_CHECK(x.ProtocolName != "Quick");
  FUZZ_CHECK(x.CommandNumber != 1);
  if (pickZ && mode % 3 != 1) {  // the question was asked
    FUZZ_CHECK(x.ProtocolName == "Zippy" && x.CommandNumber == 2 && x.ChecksumMode);
  }
  return 0;
}
