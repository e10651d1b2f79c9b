// The check every file name a caller gives for a transfer passes first.
#pragma once

#include <string_view>

namespace morv {

struct Node;

enum class TransferNameKind { Good = 1, Bad = 2, Device = 3 };

// A caller's file name must be a bare 8.3 name: no drive, "\" or "/", an 8-character name
// part and a 3-character extension at most, no character a listing cannot show. A DOS
// device name (with any extension) is a device, whatever else is wrong with it.
TransferNameKind CheckTransferFileName(Node& node, std::string_view name);

}  // namespace morv
