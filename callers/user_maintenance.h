// The sysop's user maintenance (command 54, and the message reader's U): listing, printing,
// scanning, finding, adding and editing the records of the active user file from inside a
// call. It borrows the user file's record buffer and always gives the operator's own record
// back.
#pragma once

#include <string>

namespace morv {

struct Node;

// Mode 0: command 54. Mode 1: the reader's U with the sender's name, straight to that
// record; the mode is then 2 until the operator leaves the main menu with nothing typed,
// which sets it to 0 and returns true (the reader shows its message again). A caller lost at
// any prompt returns at once with ModeWord negative.
bool MaintainUsers(Node& node, int& mode, const std::string& name = {});

// Shows the record in the buffer as record `number`, also to the printer log when `print`.
// CheckResult FALSE (and nothing shown) for a free or blank slot and for a record above the
// operator's level, unless the operator is the sysop by logon name.
void PrintUserRecord(Node& node, int number, bool print);

// The six transfer counters of the record in the buffer.
void EditTransferTotals(Node& node);

}  // namespace morv
