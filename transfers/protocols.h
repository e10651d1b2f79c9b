// The transfer protocols a caller is offered, the caller's choice, and the port's mode
// around a transfer.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

// Builds the offer, the code and letter lists (from the protocol file, or the node's own
// set without one) and resets a default protocol that is no longer offered.
void SetDefaultProtocol(Node& node);
// Mode 1 asks, 2 takes the preset (or the caller's default), 3 asks with a stacked answer
// first. Sets the protocol letter, name, code and the line's settings; CommandNumber 0
// when none was chosen. `showHelp` shows the protocol help file before the question.
// `linePrefix` goes in front of the question's first line (the protocol command's "Default ").
void ChooseTransferProtocol(Node& node, int mode, bool showHelp = true,
                            std::string_view linePrefix = {});
// "I" or "M": the port's mode; the texts of positions 241 and 242 go to the line when it
// switches to and from "I".
void SwitchPortMode(Node& node, const std::string& mode);
// The settings of one protocol-file line (13 values) applied to the transfer state.
void ApplyProtocolLine(Node& node, const std::string line[13]);
// The program of a command template is there: a DOS name that resolves, or a bare program
// name found along the search path. An empty template needs none.
bool ProtocolProgramExists(Node& node, const std::string& command);

}  // namespace morv
