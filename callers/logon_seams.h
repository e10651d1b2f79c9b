// Where the logon calls into units that are built elsewhere. Each member is optional: an
// empty one means "that unit is not there", and the logon does the plain thing (noted at
// each member). The node program fills them when it wires the units together; when a unit's
// own header offers the call, its member goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morv {

struct Node;

// How a display file is shown.
enum class DisplayStyle {
  Stoppable,        // the caller may stop it
  Unstoppable,      // shown to the end
  GraphicsVariant,  // the caller's graphics variant of the name, shown to the end
  LogonFile,        // the logon file: stoppable only when LogonFileStoppable
  NoPauses,         // no page pauses (the ban message)
};

struct LogonSeams {
  // --- display files (terminal/display_files) ---
  // Shows a display or help file; false when there was none to show. Empty: a plain text
  // file is sent line by line when it exists.
  std::function<bool(Node&, const std::string& name, DisplayStyle style)> showDisplayFile;

  // --- tunes (terminal/output) ---
  // PlayTune n on the local speaker.
  std::function<void(Node&, int tune)> playTune;

  // --- time accounting (core/time_accounting) ---
  // A resumed session: the minutes since the interrupted logon count as used.
  std::function<void(Node&)> chargeResumedMinutes;
  // The time lock cleared for this call (seconds < 0) or shortened by `seconds`.
  std::function<void(Node&, double seconds)> creditTimeLock;

  // --- transfer protocols (files/protocols) ---
  // ChooseTransferProtocol in a mode (2 the caller's default, 3 the question).
  std::function<void(Node&, int mode)> chooseTransferProtocol;

  // --- caller preferences and sysop tools (callers/preferences, callers/sysop_keys) ---
  std::function<void(Node&)> changeGraphicsPreferences;
  std::function<void(Node&)> showUserProfile;
  std::function<void(Node&)> showStatistics;
  std::function<void(Node&)> checkSysopNotifyList;

  // --- questionnaires (callers/questionnaire) ---
  // RunQuestionnaires entry 2 for a script; true when it was answered to the end.
  std::function<bool(Node&, const std::string& name)> runQuestionnaire;

  // --- bulletins, files and doors ---
  // Bulletins (ShowBulletins, OfferNewBulletins, CheckNewBulletins with `countOnly`).
  std::function<void(Node&)> showBulletins;
  std::function<void(Node&)> offerNewBulletins;
  std::function<void(Node&)> countNewBulletins;
  // New files since the last-on date: the count, with the directory text for the line.
  std::function<int(Node&, std::string& directoryText)> countNewFiles;
  // The ratio report at logon (CheckDownloadLimits with FALSE).
  std::function<void(Node&)> reportDownloadLimits;
  // OpenDoor with CommandWord the logon door.
  std::function<void(Node&, const std::string& door)> openLogonDoor;
  // A resumed session: the door's return screen.
  std::function<void(Node&)> showDoorReturnScreen;
};

}  // namespace morv
