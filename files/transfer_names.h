// The check every file name a caller gives for a transfer, a view, a help or a menu passes
// first, and the bad-extension list of uploads.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

enum class TransferNameKind { Good = 1, Bad = 2, Device = 3 };

// A caller's file name must be a bare 8.3 name: no drive, "\" or "/" (the sysop may give a
// path), an 8-character name part and a 3-character extension at most, no character a
// listing cannot show. A DOS device name (with any extension) is a device: the caller's
// violation count goes to the maximum and the name joins ViolationText. For an upload
// (ViolationText "Upload ") by a caller who is not the sysop the bad-extension list is
// applied too.
TransferNameKind CheckTransferFileName(Node& node, std::string_view name);
// The same rules of form alone, with nothing counted or logged: `pathAllowed` as for the
// sysop; `foreignDevices` takes the device names of the other system the lists carry
// ("CONS", "SCRN", "KYBD", ...) as devices too, as the transfer check does.
TransferNameKind TransferNameShape(std::string_view name, bool pathAllowed, bool foreignDevices);
// The bad-extension list (HelpFilePrefix + "BADEXTS": security,extension,help file per
// line): Bad when a line names the extension with a security above the caller's.
TransferNameKind CheckBadExtension(Node& node, const std::string& extension, const std::string& namePart);
// Shows the help file of a refused extension (BADFILE.HLP when it is missing); always Bad.
TransferNameKind ShowBadExtensionHelp(Node& node, const std::string& helpName);

}  // namespace morv
