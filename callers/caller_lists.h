// The information lists a caller may ask for: the users of the board, the recent callers
// from the callers logs, and who is on the other nodes.
#pragma once

#include <string>

namespace morv {

struct Node;

// Commands 38 and 51: "List - U)sers, R)ecent callers".
void ListUsers(Node& node);
// The recent callers, newest first; full view (every event line, other logs) for the sysop
// and for a command whose scope letter is "2".
void ViewCallersLog(Node& node);
// Command 17: one line per node; the node count.
int ListNodes(Node& node);

// One users-list line of a record, as the list shows it: the key field (at most 36 bytes,
// password columns blanked), the city and the last-on text. Empty when the record is not
// listed at all (a free or blank slot).
std::string UserListLine(const Node& node, const std::string& record);
// The logon line of the callers-log view joined with the record before it, and what of that
// record follows its first "{" (empty when nothing does).
struct JoinedLogonLine {
  std::string line;
  std::string rest;
};
JoinedLogonLine JoinLogonLine(const std::string& logonRecord, const std::string& recordBefore);

}  // namespace morv
