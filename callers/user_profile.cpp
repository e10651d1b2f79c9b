/*
 * Draws two screens for the caller on the line, his profile and the board's statistics, from the
 * state held in the node. Both collect their lines first and then send them one at a time, giving
 * up as soon as the node reports the caller gone. The profile pairs two columns padded to a common
 * width. The statistics add system lines for everyone and a usage line for callers of high enough
 * level, and borrow the node's CommandWord for a moment to measure free space.
 */
#include "callers/user_profile.h"

#include <string>
#include <vector>

#include "callers/logon.h"
#include "callers/preferences.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "transfers/free_space.h"

namespace morv {

namespace {

// Pads but never cuts: a text longer than the width pushes the right column further along.
std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The page pause: it stops only a caller whose page is full.
void Pause(Node& node) { PauseForMore(node, "", false, true, false); }

const char* GraphicsName(int16_t mode) {
  return mode == 1 ? "Ascii" : mode == 2 ? "Color" : "None ";
}

}  // namespace

void ShowUserProfile(Node& node, bool full) {
  const NodeConfig& config = node.config;
  const CallerState& c = node.cycle.caller;
  const TerminalState& t = node.cycle.terminal;
  const CoreState& core = node.cycle.core;
  if (node.gone()) return;
  MakeClockText(node);
  SendLineEnds(node, 1);
  // The core state is held by reference, so the date and time are read as MakeClockText has left
  // them.
  SendLine(node, " User Profile as of " + core.ShortDateText + " at " + core.TimeOfDayText);
  // The left column is 35 wide. Labels of 14 characters take a 21-wide value and those of 13 a
  // 22-wide one. The level has a fixed 19 blanks after it, so it lines up when its text is 3
  // characters long.
  const std::string rows[8][2] = {
      {" User Name :  " + Pad(c.CallerName, 21), " City/State:  " + c.CityText},
      {" Security  : " + IntegerText(c.CallerLogonLevel) + std::string(19, ' '),
       " Protocol  :  " + c.DefaultProtocol},
      {" Times On  : " + Pad(IntegerText(c.TimesOn), 22), " Read Msg. : " + IntegerText(c.LastMessageRead)},
      {" Last On   :  " + Pad(c.CallerLastOnText, 21), std::string(" Graphics  :  ") + GraphicsName(t.GraphicsMode)},
      {" Downloads : " + Pad(IntegerText(c.CallerDownloads), 22),
       std::string(" User Mode :  ") + (c.ExpertMode ? "Expert" : "Novice")},
      {" Uploads   : " + Pad(IntegerText(c.CallerUploads), 22),
       std::string(" Upper Case:  ") + (t.UpperCaseOnly ? "ONLY" : "and lower")},
      {" Dl-Bytes  : " + Pad(NumberText(c.CallerDownloadBytes), 22), " Line Feeds:  " + OffOnText(t.LineFeedsOn)},
      {" Ul-Bytes  : " + Pad(NumberText(c.CallerUploadBytes), 22), " Nulls     :  " + OffOnText(t.NullsOn)},
  };
  for (const auto& row : rows) {
    SendLine(node, full ? row[0] + row[1] : row[0]);
    if (node.gone()) return;
  }
  // A caller whose level is at or below ExpiredLevel gets no expiration line, even with expiry
  // switched on.
  if (config.RegistrationExpiryOn != 0 && c.CallerSecurity > c.ExpiredLevel) {
    SendLine(node, " Expiration:  " + c.ExpiryDateText);
  }
  SendLineEnds(node, 1);
  for (int option : {8, 5, 10, 2, 4, 1}) ToggleCallerOption(node, -option);
  SendLineEnds(node, 1);
  if (!c.ExpertMode) Pause(node);
}

void ShowStatistics(Node& node) {
  const NodeConfig& config = node.config;
  const CallerState& c = node.cycle.caller;
  // Not const like the others, because CommandWord is changed for a moment further down.
  CoreState& core = node.cycle.core;
  const MessageState& m = node.cycle.messages;
  if (node.gone()) return;
  SendLineEnds(node, 1);
  SendLine(node, "MORV-PC " + core.VersionText + " Node " + core.commandLine.NodeId +
                     " w/Full Screen ANSI Editor ");
  std::vector<std::string> block;
  if (!m.InConference) block.push_back("Caller Number ..... " + NumberText(m.CallerCounter));
  if (m.MessageCount > 0) block.push_back("Active Messages ... " + IntegerText(m.MessageCount));
  // The 1LL makes the sum 64 bits wide, so the highest possible message number cannot overflow
  // when one is added.
  block.push_back("Next Msg Number ... " + IntegerText(m.HighestMessageNumber + 1LL));
  if (c.LastMessageRead != 0) block.push_back("Last Msg You Read . " + IntegerText(c.LastMessageRead));
  if (config.TimeBankMax > 0 && !core.TimeBankDisabled) {
    block.push_back("Banked Time ....... " + IntegerText(core.TimeBankBalance) + " mins");
  }
  block.push_back("Dropped Carriers... " + IntegerText(c.DroppedCarrierCount) + "  Reset at: " +
                  IntegerText(c.Limits.DropLimit));
  // The counterpart of the line for the last message read: a stored 0 stands for none, so exactly
  // one of the two appears.
  if (c.LastMessageRead == 0) block.push_back("NO Messages Read Yet! ");
  if (!c.IsNewCaller && config.ShowTransferCountsAtLogon != 0) {
    block.push_back("Files Downloaded .. " + Pad(IntegerText(c.CallerDownloads), 6));
    block.push_back("Files Uploaded .... " + Pad(IntegerText(c.CallerUploads), 6));
  }
  for (const std::string& line : block) {
    SendLine(node, line);
    if (node.gone()) return;
  }
  SendLineEnds(node, 1);
  // The free space is measured on the drive of the file CommandWord names; the command the
  // caller typed keeps its word.
  const std::string typed = core.CommandWord;
  core.CommandWord = core.FreeSpaceFile;
  ReportUploadFreeSpace(node);
  // Put back before the test for a lost caller, so an early return cannot leave the borrowed file
  // name behind as the command.
  core.CommandWord = typed;
  if (node.gone()) return;
  SendLine(node, "Upload Disk has" + node.cycle.library.transfer.FreeSpaceText);
  std::string system = "Running under DOS Version " + core.DosVersionText;
  if (!core.DesqviewVersionText.empty()) system += " and DESQview Version " + core.DesqviewVersionText;
  SendLine(node, system);
  if (config.KeepPortSpeed != 0) {
    SendLine(node, "Host Operating at " + config.PortSpeedText + " BPS, Line Speed" + LineSpeedText(node));
  } else {
    SendLine(node, "Connected at " + LineSpeedText(node));
  }
  if (node.gone()) return;
  // Callers below KillAnySecurity without the SysopFlag stop here. The rest go on to the usage
  // line.
  if (c.CallerSecurity < config.KillAnySecurity && !c.SysopFlag) {
    Pause(node);
    return;
  }
  if (core.SectionNumber == 4) {
    // The file counts as full at 95 percent. With 40 records the capacity is 38 + 1 = 39; with
    // next record 1 that shows 0 used and 38 available, and at next record 39 none are left.
    const long long capacity = RoundHalfEven(Double(c.UserFileRecords) * 0.95 + 1);
    std::string line = "USERS: used" + IntegerText(m.NextUserRecord - 1LL) + " avl" +
                       IntegerText(capacity - m.NextUserRecord);
    if (m.MessageCount > 0) {
      line += "  MSGS: used" + IntegerText(m.MessageCount) + " avl" +
              IntegerText(static_cast<long long>(m.MaxActiveMessages) - m.MessageCount) +
              "  MSG REC: used" + IntegerText(m.NextFreeRecord - 1LL) + " avl" +
              (config.ExtendableMessageFile != 0
                   ? std::string(" open")
                   : IntegerText(static_cast<long long>(m.LastMessageRecord) - m.NextFreeRecord -
                                 config.NodeCount + 1));
    }
    SendLine(node, line);
  }
  Pause(node);
}

}  // namespace morv
