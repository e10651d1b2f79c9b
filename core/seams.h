// How the node reaches the areas that are not part of it yet: one table per area, one member
// per operation. Every member starts as what a board without that area does (the comment
// beside it says what that is), so a caller never tests a member before calling it. A test
// that needs a stand-in replaces a member; the node and its tests otherwise run the same code.
//
// When an area is built, its table goes: its callers then call the area's units directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/main_program.h"

namespace morv {

struct Node;

// A command body of an area, given the command number it runs for; returns the entry to go
// on with (CommandLoopTop is the ordinary "prompt again").
using CommandBody = std::function<Entry(Node&, int16_t command)>;

// The line editor.
struct LineEditorSeams {
  // ReadMessageLine: reads MessageLines(n) up to `width`, after the text it holds; a word
  // carried by the wrap goes to MessageLines(n + 1), the sysop's Esc is left in KeyPressed.
  // Without the area: one plain line read (ReadLineNoPrompt) appended to MessageLines(n).
  std::function<void(Node&, int n, int width)> ReadMessageLine;
  LineEditorSeams();
};

// Transfers and protocols.
struct TransferSeams {
  // Checks DefaultProtocol against the protocols on offer. Without the area: nothing.
  std::function<void(Node&)> ValidateProtocol;
  // ChooseTransferProtocol in a mode (2 the caller's default, 3 the question). Without: nothing.
  std::function<void(Node&, int mode)> ChooseTransferProtocol;
  // SwitchPortMode: the port set for the echo letter IdlePortMode. Without: nothing.
  std::function<void(Node&)> SwitchPortMode;
  // An external protocol's results left from before a restart, processed in place of
  // opening the port. Without the area: nothing (the port is opened as usual).
  std::function<void(Node&)> FinishPendingTransfer;
  TransferSeams();
};

// The exit to a batch file and the resumed call.
struct DoorSeams {
  // ExitToBatchFile: writes the exit batch file with these lines and ends the node; does not
  // return. Without the area: nothing (the call goes on; no exit-form door runs).
  std::function<void(Node&, const std::vector<std::string>& lines)> ExitToBatchFile;
  // A resumed session: the door's return screen. Without: nothing.
  std::function<void(Node&)> ShowDoorReturnScreen;
  // Restores the state a call saved before it left for a door. Without: nothing.
  std::function<void(Node&)> RestoreSessionAfterDoor;
  // A resumed session: the minutes since the interrupted logon count as used. Without: nothing.
  std::function<void(Node&)> ChargeResumedMinutes;
  DoorSeams();
};

// Library disks and CD-ROM.
struct LibraryDiskSeams {
  // ListCdRomDisks in a mode (1 load the first disk, 3 leave the CD-ROM). Without: nothing.
  std::function<void(Node&, int mode)> ListCdRomDisks;
  // RunLibraryDiskCommand with a step (1 the selected disk at the prompt). Without: nothing.
  std::function<void(Node&, int step)> RunLibraryDiskCommand;
  // FreeSpaceText of a file's drive: a text that begins with its free bytes. Without: "".
  std::function<std::string(Node&, const std::string& file)> FreeSpaceText;
  LibraryDiskSeams();
};

// The main board's own commands.
struct MainBoardSeams {
  // Bulletins at logon: all of them, or only the new ones offered. Without: nothing.
  std::function<void(Node&)> ShowBulletins;
  std::function<void(Node&)> OfferNewBulletins;
  // Bulletins (2), doors (4), operator page (10), the archive viewer's main-program side
  // (26, 45), protocol (30), page length (32), the library disk commands (39, 40, 41), the
  // comments file (50, 53), message recovery (52), remote DOS (56). Without the area:
  // nothing; prompt again.
  CommandBody RunCommand;
  MainBoardSeams();
};

struct Seams {
  LineEditorSeams lineEditor;
  TransferSeams transfers;
  DoorSeams doors;
  LibraryDiskSeams libraryDisks;
  MainBoardSeams mainBoard;
};

}  // namespace morv
