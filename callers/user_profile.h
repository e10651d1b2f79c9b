// The caller's profile and the statistics screen.
#pragma once

namespace morv {

struct Node;

// The profile: both columns for command 35 (`full`), the left one alone at logon.
void ShowUserProfile(Node& node, bool full);
// Command 36, and the logon's statistics.
void ShowStatistics(Node& node);

}  // namespace morv
