// File 2 for the line input's callers: a list read for input, and the locked append file.
#pragma once

#include <string>
#include <vector>

namespace morv {

struct Node;

// Opened for input after an existence check
// (`CheckResult` TRUE when open); its comma-separated items read to the end (at most
// kMaxFileItems), false on a read error.
constexpr int kMaxFileItems = 4096;
void OpenFile2ForInput(Node& node, const std::string& name);
bool ReadArrayFromFile2(Node& node, std::vector<std::string>& items);
// Takes the append lock (node lock action 9) and opens the file named by the shared file
// name as file 2 for appending; false when it cannot (ErrorCode set by the file layer).
bool OpenAppendLocked(Node& node, const std::string& name);
// Releases the append lock (action 10) and closes file 2.
void CloseAppendLocked(Node& node);

}  // namespace morv
