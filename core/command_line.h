// The node's command line: node number, configuration name, switches handed over by a
// front end, and the words DEBUG and LOCAL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct CommandLineValues {
  bool DebugMode = false;
  bool LocalWord = false;            // LOCAL was given: the port is "COM0"
  int16_t NodeRecordNumber = 2;      // node number + 1
  std::string NodeId = "1";
  std::string NodeText = "1";
  std::string NodeSuffix;            // empty for node "1"
  std::string NodeConfigName;        // kept when the tail names no node
  std::string NodeOwnConfigName;
  std::string HandedOverMinutesText; // "/T:"
  std::string HandedOverSpeedText;   // "/B:"
  std::string HandedOverConnectText; // "/R:"
  std::string CallerSpeedText;       // "/C:"
};

// Parses the command tail into `values`. `values.NodeConfigName` is read too: it stays as
// it was when the tail names no node.
void ParseCommandLine(std::string_view tail, CommandLineValues& values);

// True when `word` stands in `text` as a whole blank-separated word.
bool HasWord(std::string_view text, std::string_view word);

}  // namespace morv
