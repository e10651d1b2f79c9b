// Outside programs run as children on the caller's line: doors, transfer programs, the upload
// batches and the archive viewer's commands share this run.
//
// The command goes to /bin/sh -c. Its first word, a DOS name, becomes the program's host path
// (a .BAT runs under /bin/sh); every value a template variable or a smart-text code puts into
// the line is quoted as one shell word, since callers choose many of them (their answers,
// name, city, upload names). The command is expanded once: values are never scanned again.
//
// The child runs in the node's current directory, in a session of its own whose controlling
// terminal is the caller's line (standard input and output). The node keeps its own
// descriptor of the line open without reading it (a pseudo-terminal's last close is a
// hang-up) and watches the carrier: a child still running 30 seconds after the caller went
// is ended. On a network line the child gets a pseudo-terminal that the node relays; in a
// local session it gets the sysop's terminal while the console steps aside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

enum class CommandCodes {
  Templates,              // template variables are expanded
  SmartTextAndTemplates,  // smart-text codes as well (door commands)
  Prepared,               // already made by ShellCommandLine: nothing is expanded
};

// The command as /bin/sh is to run it: the first word mapped to its host path, the codes
// expanded with their values quoted ([FILE] and [UPDIR] as host paths).
std::string ShellCommandLine(Node& node, std::string_view command, CommandCodes codes);

// Runs the command as a child on the caller's line and waits for it; afterwards the line's
// settings are set again (SelectLineSettings). A command the shell cannot start gives its
// message on the local screen, and the call goes on.
void RunExternalProgram(Node& node, std::string_view command,
                        CommandCodes codes = CommandCodes::Templates);

// The line's data bits and parity (",N,8,1" on an 8-bit line, ",E,7,1" otherwise) and, outside
// a local session, the port speed programmed again.
void SelectLineSettings(Node& node);

// How long a child may go on after the caller went.
constexpr int64_t kChildAfterHangUpMillis = 30 * 1000;

}  // namespace morv
