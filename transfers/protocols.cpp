/*
 * Turns the protocol definition file, or a built-in set without one, into an offer, takes the
 * caller's choice and loads its settings into the node's TransferState. SetDefaultProtocol builds
 * the offer text and two parallel strings, ProtocolCodes and ProtocolLetters, where position i
 * belongs to line i of the file. ChooseTransferProtocol rebuilds them when they are out of date,
 * finds the code's position, reads the file again and gives that line to ApplyProtocolLine.
 * SwitchPortMode stands apart and tracks the port's mode in the same state.
 */
#include "transfers/protocols.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "transfers/xmodem.h"

namespace morv {

namespace {

TransferState& Xfer(Node& node) { return node.cycle.library.transfer; }

constexpr char kInternalOffer[] = "A)scii,X)modem,C)rcXmodem,Y)modem";
// Columns of exactly ten characters in the order of kInternalLetters: 'C' is at 2, so InternalName
// cuts 10 characters from 20. "Xmodem/CRC" fills its column, so no blank follows it.
constexpr char kInternalNames[] = "Ascii     Xmodem    Xmodem/CRCYmodem    None      ";
constexpr char kInternalLetters[] = "AXCYN";
// Bounds the code list too: 64 lines and an added N make at most 65 codes.
constexpr std::size_t kMaxProtocolLines = 64;

bool HaveProtocolFile(Node& node) {
  const std::string& name = node.config.ProtocolDefinitionFileName;
  return !name.empty() && FileExists(node, name);
}

// Reads the protocol file's lines (13 values each), at most kMaxProtocolLines.
std::vector<std::vector<std::string>> ReadProtocolLines(Node& node) {
  std::vector<std::vector<std::string>> lines;
  OpenTextForInput(node, node.config.ProtocolDefinitionFileName, 2);
  if (node.cycle.ErrorCode != 0) {
    node.cycle.ErrorCode = 0;
    return lines;
  }
  std::vector<std::string> table;
  while (lines.size() < kMaxProtocolLines) {
    ReadStringTable(node, 2, table, 13, 1);
    if (node.cycle.ErrorCode != 0) break;
    // The 13 values sit at table[1] to table[13], so line[0] here is the first value.
    lines.emplace_back(table.begin() + 1, table.begin() + 14);
  }
  node.cycle.ErrorCode = 0;
  NodeFiles(node).Close(2);
  return lines;
}

std::string FirstWord(const std::string& text) {
  std::string t = TrimBlanks(text);
  return t.substr(0, t.find(' '));
}

// The program of a command template is there: a DOS name that resolves, or a bare program
// name found along the search path.
bool ProgramExists(Node& node, const std::string& command) {
  const std::string program = FirstWord(command);
  if (program.empty()) return true;
  if (NodeNames(node).Resolve(program).exists) return true;
  // A name with a path or drive in it was meant for one place, so the search path is not tried.
  if (program.find_first_of("\\/:") != std::string::npos) return false;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With "/usr/bin:/bin" this tries both directories in turn. After the last part start is one
  // past the length, which ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string InternalName(char letter) {
  const std::size_t at = std::string(kInternalLetters).find(letter);
  if (at == std::string::npos) return "None";
  return TrimBlanks(std::string(kInternalNames).substr(at * 10, 10));
}

// The shown name of a protocol-file line: "X)modem" shows as "Xmodem".
std::string ShownName(std::string name) {
  if (name.size() > 1 && name[1] == ')') name.erase(1, 1);
  return name;
}

}  // namespace

void ApplyProtocolLine(Node& node, const std::string line[13]) {
  TransferState& x = Xfer(node);
  x.ProtocolName = ShownName(line[0]);
  const std::string& form = line[2];
  // "IX" gives the letter X. Other forms give a blank, which the transfer dialogues treat as an
  // outside program.
  if (form.size() >= 2 && form[0] == 'I') x.ProtocolLetter = std::string(1, form[1]);
  else x.ProtocolLetter = " ";
  x.NeedsEightBit = !line[3].empty() && line[3][0] == '8';
  node.cycle.library.BidirectionalProtocol = !line[4].empty() && line[4][0] == 'H';
  // The first character of this value is tested for H and the last for N, so "HN" sets both flags.
  x.SkipUploadProcessing = !line[4].empty() && line[4].back() == 'N';
  x.BatchProtocol = !line[5].empty() && line[5][0] == 'B';
  const Double block = Val(line[6]);
  // The block size follows the letter; the file's value feeds the time estimate only.
  const char letter = x.ProtocolLetter[0];
  SetEngineForLetter(node, letter == 'X' || letter == 'C' || letter == 'Y' ? letter : 'C');
  // A block size below 1 falls back to 128, and below, an efficiency under 0.1 falls back to 0.87.
  x.EstimateBlockSize = block < 1 ? 128 : ToInteger<int>(block);
  const Double efficiency = Val(line[8]);
  x.TransferEfficiency = efficiency < 0.1 ? 0.87 : efficiency;
  x.ProtocolMacroName = TrimBlanks(line[9]);
  x.ResultLayout = line[10];
  x.DownloadCommandTemplate = line[11];
  x.UploadCommandTemplate = line[12];
  x.StatisticsOff = !line[7].empty() && line[7][0] == 'F';
}

void SetDefaultProtocol(Node& node) {
  TransferState& x = Xfer(node);
  CallerState& caller = node.cycle.caller;
  x.ProtocolCodes.clear();
  x.ProtocolLetters.clear();
  x.ProtocolOffer.clear();
  bool haveN = false;
  bool lastForcedNewLine = false;
  if (!HaveProtocolFile(node)) {
    x.ProtocolOffer = kInternalOffer;
    x.ProtocolCodes = "AXCY";
    x.ProtocolLetters = "AXCY";
  } else {
    std::size_t lineStart = 0;
    for (const std::vector<std::string>& line : ReadProtocolLines(node)) {
      // A blank is added before the line is judged, so a refused line still holds its place. With
      // the first of two lines refused and the second offered as Z, the codes are " Z" and Z stays
      // at position 1, its line in the file.
      x.ProtocolCodes += ' ';
      x.ProtocolLetters += ' ';
      if (Val(line[1]) > caller.CallerSecurity) continue;
      if (!line[4].empty() && line[4][0] == 'R' && !node.cycle.terminal.ErrorCorrectingLink) continue;
      const bool internal = !line[2].empty() && line[2][0] == 'I';
      if (!internal && (!ProgramExists(node, line[11]) || !ProgramExists(node, line[12]))) continue;
      std::string name = line[0];
      bool carriedEnd = false;
      if (name.size() >= 2 && name.compare(name.size() - 2, 2, "\r\n") == 0) {
        name.resize(name.size() - 2);
        carriedEnd = true;
      }
      if (name.empty()) continue;
      x.ProtocolCodes.back() = name[0];
      if (internal && line[2].size() >= 2) {
        x.ProtocolLetters.back() = line[2][1];
        if (line[2][1] == 'N') haveN = true;
      }
      lastForcedNewLine = false;
      // The row breaks before a name that would bring it to 62 characters with its comma: 55 in
      // the row and a name of 6 make 62. lineStart marks where the current row begins.
      if (x.ProtocolOffer.size() - lineStart + name.size() + 1 >= 62 || carriedEnd) {
        x.ProtocolOffer += "\r\n";
        lineStart = x.ProtocolOffer.size();
        lastForcedNewLine = true;
      } else {
        x.ProtocolOffer += ",";
      }
      x.ProtocolOffer += name;
    }
  }
  if (!haveN) {
    x.ProtocolOffer += lastForcedNewLine ? "\r\nN)one" : ",N)one";
    // The added N has no line in the file: after two lines it sits at position 2, which
    // ChooseTransferProtocol recognises as past the end.
    x.ProtocolCodes += 'N';
    x.ProtocolLetters += 'N';
  }
  // Separators go in front of names, so the first name may have left a comma at the start.
  if (!x.ProtocolOffer.empty() && x.ProtocolOffer[0] == ',') x.ProtocolOffer.erase(0, 1);
  // Kept so that ChooseTransferProtocol can tell when the caller's level or the file name has
  // changed and the offer must be built again.
  x.OfferSecurity = caller.CallerSecurity;
  x.OfferFileName = node.config.ProtocolDefinitionFileName;
  x.OfferBuilt = true;

  const std::string& def = caller.DefaultProtocol;
  // A blank default is tested for by itself because find would match the placeholder of a refused
  // line.
  if (def.empty() || def == " " || x.ProtocolCodes.find(def[0]) == std::string::npos) {
    SendLine(node, "Protocol " + def + " unavailable.  Default reset to None");
    const std::size_t n = x.ProtocolLetters.find('N');
    caller.DefaultProtocol = std::string(1, n == std::string::npos ? 'N' : x.ProtocolCodes[n]);
  }
}

void ChooseTransferProtocol(Node& node, int mode, bool showHelp) {
  TransferState& x = Xfer(node);
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  if (!x.OfferBuilt || x.OfferSecurity != caller.CallerSecurity ||
      x.OfferFileName != node.config.ProtocolDefinitionFileName || node.cycle.library.BidirectionalProtocol) {
    SetDefaultProtocol(node);
    if (node.gone()) return;
  }
  auto letterOf = [&](char code) {
    const std::size_t at = x.ProtocolCodes.find(code);
    return at == std::string::npos || at >= x.ProtocolLetters.size() ? ' ' : x.ProtocolLetters[at];
  };
  std::string code;
  if (mode == 2) {
    if (!x.PresetProtocol.empty()) code = x.PresetProtocol;
    else if (!caller.DefaultProtocol.empty() && letterOf(caller.DefaultProtocol[0]) != 'N') code = caller.DefaultProtocol;
    // No preset and no usable default: CommandNumber 0 tells the caller of this function that the
    // question still has to be asked.
    if (code.empty() || code == " ") {
      x.ProtocolName = "None";
      x.ProtocolLetter = "N";
      x.CommandNumber = 0;
      return;
    }
  } else {
    const std::string help = node.config.HelpFilePrefix + "UF" + node.config.HelpFileExtension;
    bool show = showHelp;
    // The tries are bounded, so wrong answers cannot hold the node here. After 20 of them code is
    // empty and the settings stay as they were.
    for (int tries = 0; tries < 20; ++tries) {
      if (show && FileExists(node, help)) ShowDisplayFile(node, help, DisplayStyle::Stoppable);
      if (node.gone()) return;
      const bool stacked = mode == 3 && t.WordIndex < t.WordLimit;
      if (!stacked) {
        SendLine(node, "Transfer Protocol");
        node.cycle.OutputLine = x.ProtocolOffer;  // the question adds "? " or "! "
      }
      GetNextAnswer(node);
      if (node.gone()) return;
      std::string answer = UpperCase(TrimBlanks(t.TypedLine)).substr(0, 2);
      if (answer.empty()) answer = caller.DefaultProtocol;
      // Only the first character counts, so "ZIPPY" chooses Z. Codes are tested before help, so an
      // offered H is a choice and not a call for help.
      if (!answer.empty() && answer != " " && x.ProtocolCodes.find(answer[0]) != std::string::npos) {
        code = answer.substr(0, 1);
        break;
      }
      show = answer == "H" || answer == "?";
      // Drops the remaining stacked words, so in mode 3 the next round shows the question.
      t.WordLimit = 0;
    }
    if (code.empty()) return;
  }
  node.cycle.library.UsedProtocolCode = code;
  const std::size_t number = x.ProtocolCodes.find(code[0]);
  x.CommandNumber = static_cast<int>(number) + 1;
  char letter = letterOf(code[0]);
  x.ChecksumMode = letter == 'X';
  if (!HaveProtocolFile(node)) {
    if (std::string(kInternalLetters).find(letter) == std::string::npos) letter = 'N';
    x.ProtocolLetter = std::string(1, letter);
    x.ProtocolName = InternalName(letter);
    SetEngineForLetter(node, letter);
    x.EstimateBlockSize = x.TransferBlockSize;
    x.TransferEfficiency = letter == 'Y' ? Double(0.87) : letter == 'A' ? Double(0.92) : Double(0.78);
    // No file line is applied on this path, so these flags are cleared here to keep an earlier
    // choice's values from carrying over.
    x.NeedsEightBit = x.BatchProtocol = node.cycle.library.BidirectionalProtocol = x.SkipUploadProcessing = false;
    x.ProtocolMacroName.clear();
    return;
  }
  const std::vector<std::vector<std::string>> lines = ReadProtocolLines(node);
  // Reached by the added N, whose position equals the number of lines. The line is picked by
  // position alone, so the offer and the file must agree line for line.
  if (number >= lines.size()) {
    x.ProtocolName = "None";
    x.ProtocolLetter = "N";
    x.CommandNumber = static_cast<int>(x.ProtocolCodes.size());
    return;
  }
  std::string values[13];
  for (int i = 0; i < 13; ++i) values[i] = lines[number][i];
  ApplyProtocolLine(node, values);
}

void SwitchPortMode(Node& node, const std::string& mode) {
  TransferState& x = Xfer(node);
  // Repeating the current mode sends nothing. From "M" to "I" sends the on text, and from "I" to
  // "M" the off text.
  if (mode == x.PortModeNow) return;
  const bool local = IsLocalLogon(node);
  x.ModemEchoMode = mode == "M" && !local;
  if (!local) {
    if (mode == "I") WriteCallerRaw(node, node.config.InterimModeOnText);
    else if (x.PortModeNow == "I") WriteCallerRaw(node, node.config.InterimModeOffText);
  }
  // Set last, because the test above needs the mode being left. A local session records the mode
  // too but sends no text.
  x.PortModeNow = mode;
}

}  // namespace morv
