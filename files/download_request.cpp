#include "files/download_request.h"

#include <cmath>
#include <string_view>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/directory_listing.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Four characters of characters per second for each speed index, from index 1 at column 5.
constexpr std::string_view SpeedTable =
    "00000300045012002400480072009601200144016801920216024002640288038405760";

}  // namespace

int TransferCharsPerSecond(int speedIndex) {
  const int k = speedIndex < 0 ? -speedIndex : speedIndex;
  if (k < 1 || k > 17) return 0;
  int cps = 0;
  for (char ch : SpeedTable.substr(static_cast<std::size_t>(4 * k - 1), 4)) cps = cps * 10 + (ch - '0');
  return cps;
}

double TransferSeconds(Node& node, double blocks, int blockSize, double efficiency) {
  const int cps = TransferCharsPerSecond(node.cycle.terminal.TransferSpeedIndex);
  if (cps <= 0 || efficiency <= 0 || blockSize <= 0 || blocks <= 0) return 0;
  return blocks / cps * blockSize / efficiency;
}

double EstimateTransferTime(Node& node, double blocks, double bytes, int blockSize, double efficiency,
                            bool hasBlocks, bool quiet) {
  const TerminalState& t = node.cycle.terminal;
  if (!quiet) {
    SendLine(node, t.TextColor[4] + "File Size    :" + t.HighlightColor[10] +
                       (hasBlocks ? NumberText(blocks) + " blocks " : std::string()) + NumberText(bytes) +
                       " bytes" + t.NormalColor);
  }
  if (bytes < 1) return 0;
  const double seconds = TransferSeconds(node, blocks, blockSize, efficiency);
  if (!quiet) {
    const long whole = static_cast<long>(seconds);
    SendLine(node, t.TextColor[4] + "Transfer Time:" + t.HighlightColor[10] + IntegerText(whole / 60) +
                       t.TextColor[4] + " min," + t.HighlightColor[10] + IntegerText(whole % 60) +
                       t.TextColor[4] + " sec (approx)" + t.NormalColor);
  }
  return seconds;
}

bool CheckRequestTime(Node& node, const std::string& name, double seconds) {
  CoreState& core = node.cycle.core;
  LibraryState& library = node.cycle.library;
  const TerminalState& t = node.cycle.terminal;
  // A withdrawal runs the check again; the bank is offered once.
  for (int round = 0; round < 2; ++round) {
    HandleTimeUp(node);
    if (node.gone()) {
      core.FileSectionCode = FileResultTimeUp;
      return false;
    }
    const int extra = LimitExternalTime(node, library.DirectoryTimeExtra);
    const int available = extra + ComputeMinutesLeft(node);
    const int needed = static_cast<int>(seconds / 60) + 1;
    if (needed <= available) return true;
    const std::string refusal =
        name + " Not enough time left!  Need" + IntegerText(needed) + "  have" + IntegerText(available) + " mins.";
    SendLine(node, t.HighlightColor[1] + refusal + t.NormalColor);
    WriteCallersLog(node, refusal, 2);
    bool withdrawn = false;
    if (round == 0 && core.TimeBankDisabled) {
      SendLine(node, "Time Bank NOT available now!");
    } else if (round == 0 && core.TimeBankBalance >= needed - available) {
      node.cycle.OutputLine = " -*- Access the Time Bank ([Y],N) ";
      GetNextAnswer(node);
      if (node.gone()) {
        core.FileSectionCode = FileResultInputEnded;
        return false;
      }
      if (!node.cycle.terminal.OutputStopped) {
        const int16_t before = core.TimeBankBalance;
        TimeBank(node);
        if (node.gone()) {
          core.FileSectionCode = FileResultInputEnded;
          return false;
        }
        withdrawn = core.TimeBankBalance < before;
      }
    }
    if (!withdrawn) break;
  }
  library.MarkedFiles.clear();
  library.PendingMarkedFiles.clear();
  return false;
}

}  // namespace morv
