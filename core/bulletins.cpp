#include "core/bulletins.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/command_translators.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/menus.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

// The conference part's entry that shows the news of the board in use.
constexpr int16_t ShowNewsEntry = 6;

enum class Stage {
  Question,  // the bulletin question, the menu file set afresh
  Offer,     // the offer of the new bulletins
};

// The offer's question. Stacks what the caller asked for and returns true when the bulletin
// question is to take it; false when the caller declined or nothing is new.
bool AskForNewBulletins(Node& node) {
  TerminalState& t = node.cycle.terminal;
  std::vector<std::string> names;
  const int checked = CheckNewBulletins(node, node.cycle.caller.CallerLastOnText, names);
  if (node.gone() || checked <= 0) return false;
  node.cycle.OutputLine = t.TextColor[1] + "Read what new bulletins (" + t.HighlightColor[2] + "A" +
                          t.TextColor[1] + ")ll,[Q]" + t.TextColor[1] + "uit)" + t.NormalColor;
  AskLine(node, AskVariant::TurboKey);
  if (node.gone() || t.InputWordCount < 1) return false;
  const int room = static_cast<int>(t.InputWords.size()) - 2;
  const std::string first = UpperCase(TrimBlanks(t.InputWords[1]));
  if (first.empty() || first == "Q") return false;
  int count = 0;
  if (first == "A") {
    count = std::min<int>(static_cast<int>(names.size()), room);
    for (int i = 0; i < count; ++i) t.InputWords[i + 1] = names[i];
  } else {
    count = std::min<int>(t.InputWordCount, room);  // the words typed are the answers
  }
  t.WordIndex = 0;
  t.WordLimit = static_cast<int16_t>(count);
  return true;
}

std::optional<Entry> RunBulletins(Node& node, Stage stage) {
  TerminalState& t = node.cycle.terminal;
  CoreState& core = node.cycle.core;
  // Back from the offer to the question only when the caller came to the offer from there.
  bool offerFromQuestion = false;
  std::string menu;
  bool freshMenu = true;
  for (;;) {
    if (stage == Stage::Offer) {
      const bool read = AskForNewBulletins(node);
      if (node.gone()) return std::nullopt;
      if (read) {
        freshMenu = true;
      } else {
        t.WordLimit = 0;
        if (!offerFromQuestion) return std::nullopt;
      }
      stage = Stage::Question;
      continue;
    }
    if (freshMenu) menu = node.config.BulletinMenuFile;
    freshMenu = false;
    bool listed = false;
    const bool found = FindMenuOption(node, menu, BulletinMenuOptions(node), listed);
    if (node.gone() || t.InputWordCount == 0) return std::nullopt;
    TestCarrierAndLog(node);
    if (node.gone()) return std::nullopt;
    const std::string word = core.CommandWord;
    if (word == "*" || word == "S") {
      core.CheckedBulletinPrefix.clear();
      offerFromQuestion = true;
      stage = Stage::Offer;
      continue;
    }
    t.OutputUnstoppable = false;
    if (word == "N") {
      bool shown = false;
      if (std::optional<Entry> jump = CallConferenceSub(node, ShowNewsEntry, shown)) return jump;
      if (node.gone()) return std::nullopt;
      if (!shown) {
        // Nothing was shown, so nothing was read.
        SendLine(node, "No NEWS available");
        if (node.gone()) return std::nullopt;
        continue;
      }
      t.WorkFileName = node.cycle.core.NewsFileName;
    } else if (found) {
      // The answer's place is the abort counter: an A)bort at a pause skips the rest.
      TypeTextFile(node, t.WorkFileName, t.WordIndex, false);
      if (node.gone()) return std::nullopt;
    } else {
      return std::nullopt;  // a blank answer
    }
    WriteCallersLog(node, "Read bulletin " + t.WorkFileName, LogKind::TimedIfAllEvents);
  }
}

}  // namespace

std::optional<Entry> ShowBulletins(Node& node) { return RunBulletins(node, Stage::Question); }

std::optional<Entry> OfferNewBulletins(Node& node) { return RunBulletins(node, Stage::Offer); }

Entry BulletinCommand(Node& node, int16_t) {
  if (std::optional<Entry> jump = ShowBulletins(node)) return *jump;
  return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
}

}  // namespace morv
