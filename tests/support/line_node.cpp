/*
 * Runs end-to-end calls: a scratch board directory is prepared, node programs are started in it,
 * and a scripted modem plays the caller for each. A call goes from starting the node through its
 * ATZ, the ringing, the name and the password to the command prompt. Dialogue steps take a mark in
 * the received data, type, and look for text after that mark. CallerSees and WaitEvent wait in
 * short slices with KeepAllMoving between them, because several nodes may be running at once.
 */
#include "tests/support/line_node.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"

namespace morv {
namespace {

// The nodes of the running test, each kept moving while the test waits on another.
std::vector<LineNode*>& LiveNodes() {
  static std::vector<LineNode*> nodes;
  return nodes;
}

}  // namespace

LineBoard::LineBoard(int nodes, const std::string& drives) {
  CopySampleBoard(dir.path());
  dir.MakeDir("UPLOAD");
  // Read before the loop edits MORV1.DEF, so every further node starts from the unedited sample
  // settings.
  const std::string config = dir.Read("MORV1.DEF");
  // The drives text is joined as it stands and must end each of its lines itself. With two nodes,
  // the loop adds COM1: modem-line and COM2: modem-line2 after it.
  std::string map = "C: .\r\n" + drives;
  for (int n = 1; n <= nodes; ++n) {
    const std::string file = "MORV" + std::to_string(n) + ".DEF";
    if (n > 1) dir.Write(file, config);
    SetConfigValuesInFile(dir / file, {{41, "\"COM" + std::to_string(n) + "\""},
                                       {214, "1"},
                                       {249, "0"},
                                       {248, "0"},
                                       {250, "-1"}});
    map += "COM" + std::to_string(n) + ": " + LineNode::LinkName(n) + "\r\n";
  }
  dir.Write("DRIVES.MAP", map);
  UserRecord john = KnownCaller();
  john.SetUserRecSecurity(100);
  slot = PlaceInUserFile(dir, john);
}

UserRecord LineBoard::Caller() const {
  return UserRecord(dir.Read("USERS").substr(static_cast<std::size_t>(slot - 1) * UserRecordLength, UserRecordLength));
}

LineNode::LineNode(const ScratchDir& dir, int number)
    : modem(dir / LinkName(number)), board_(dir.path()), number_(number) {
  LiveNodes().push_back(this);
}

// The list holds plain pointers, so a node must leave it before it is gone, or KeepAllMoving would
// follow a dead one.
LineNode::~LineNode() {
  auto& live = LiveNodes();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::string LineNode::LinkName(int number) {
  return number == 1 ? "modem-line" : "modem-line" + std::to_string(number);
}

// The short wait's result is dropped: the call only gives each node process a turn. This node's
// own modem is left out, since the events it holds are what CallerSees or WaitEvent is looking
// for.
void LineNode::KeepAllMoving() {
  for (LineNode* other : LiveNodes()) {
    if (other->node) other->node->WaitFor("\x01\x02", 1);
    if (other != this) other->modem.TakeArrived();
  }
}

void LineNode::Start(const std::vector<std::string>& launcher, const std::string& program) {
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  std::vector<std::string> words = launcher;
  words.push_back(BuiltProgram(program));
  words.push_back(std::to_string(number_));
  // Ends the old process before the new one is made; the assignment alone would construct the new
  // one first.
  node.reset();
  node = std::make_unique<PtyProcess>(words.front(), std::vector<std::string>(words.begin() + 1, words.end()),
                                      board_);
}

void LineNode::StartOnConsole(const std::string& name, const std::string& environment) {
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  console.reset();
  // The environment text is joined directly to the program path, so unless empty it must end in a
  // blank.
  console = std::make_unique<ConsolePane>(name, board_,
                                          environment + BuiltProgram("morv-pc") + " " + std::to_string(number_));
  ASSERT_TRUE(console->started());
}

void LineNode::WaitingForACall() { ASSERT_FALSE(WaitEvent("CMD ATE0").empty()) << Screen(); }

void LineNode::Ring() {
  ASSERT_TRUE(modem.RingUntilAnswered([this] { KeepAllMoving(); })) << Screen();
  ASSERT_FALSE(WaitEvent("CONNECTED").empty()) << Screen();
}

void LineNode::AnswerCall() {
  if (!node && !console) {
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ") << Screen();
  ASSERT_NO_FATAL_FAILURE(Ring());
}

void LineNode::CallAndLogOn(bool nameOnOneLine, const std::string& first, const std::string& last,
                            const std::string& password) {
  // A failed ASSERT returns only from the helper it is in, so each step is wrapped to stop the
  // whole call.
  ASSERT_NO_FATAL_FAILURE(AnswerCall());
  ASSERT_NO_FATAL_FAILURE(GiveName(nameOnOneLine, first, last));
  ASSERT_NO_FATAL_FAILURE(GivePasswordToPrompt(password));
}

void LineNode::GiveName(bool nameOnOneLine, const std::string& first, const std::string& last) {
  const std::size_t from = Mark();
  ASSERT_TRUE(CallerSees("FIRST name", from)) << Since(from);
  if (nameOnOneLine) {
    Type(first + " " + last + "\r");
  } else {
    Type(first + "\r");
    ASSERT_TRUE(CallerSees("LAST name", from)) << Since(from);
    Type(last + "\r");
  }
  ASSERT_TRUE(CallerSees("Password", from)) << Since(from);
}

void LineNode::GivePasswordToPrompt(const std::string& password) {
  const std::size_t logon = Mark();
  Type(password + "\r");
  // Bulletins, news and mail questions until the command prompt.
  ASSERT_TRUE(AnswerUntilSeen(" command <", logon)) << Since(logon);
}

// Returns true once text appears after from. Until then it types the stored reply to the earliest
// known question, or the default answer after quietMillis without new data, at most tries times.
bool LineNode::AnswerUntilSeen(const std::string& text, std::size_t from, const std::string& answer, int tries) {
  using Clock = std::chrono::steady_clock;
  // A question is answered once it stands in what came since the last answer; an unknown
  // one once the node has gone quiet waiting for it (a loaded machine may pause a screen
  // longer than a caller would, so the quiet is measured from the last byte, not the answer).
  std::size_t asked = from;
  std::size_t size = Mark();
  Clock::time_point moved = Clock::now();
  const Clock::time_point end = moved + std::chrono::milliseconds(tries * quietMillis + 60000);
  for (int typed = 0; typed < tries && Clock::now() < end;) {
    if (CallerSees(text, from, 50)) return true;
    if (Mark() != size) {
      size = Mark();
      moved = Clock::now();
    }
    const std::string since = Since(asked);
    std::size_t first = std::string::npos;
    const std::pair<std::string, std::string>* known = nullptr;
    for (const auto& question : answers) {
      const std::size_t at = since.find(question.first);
      // A question not found gives npos, the largest value, so it never wins; of two found at 40
      // and 12, the one at 12 is answered first.
      if (at < first) {
        first = at;
        known = &question;
      }
    }
    if (known) {
      // Moves just past this question, so a second one in the same burst is handled in the next
      // round.
      asked += first + known->first.size();
    } else if (Clock::now() - moved >= std::chrono::milliseconds(quietMillis)) {
      asked = Mark();
    } else {
      continue;
    }
    Type((known ? known->second : answer) + "\r");
    ++typed;
    moved = Clock::now();
  }
  return CallerSees(text, from, 3000);
}

void LineNode::TypeAndSee(const std::string& typed, const std::string& prompt, int boundMillis) {
  const std::size_t from = Mark();
  Type(typed + "\r");
  ASSERT_TRUE(CallerSees(prompt, from, boundMillis)) << Since(from);
}

// Each round waits about 3 seconds for until, then answers by the last 80 bytes received. The
// description is typed at most once, and an empty one counts as given from the start, so
// *described is then true.
bool LineNode::AnswerUploadQuestions(const std::string& description, const std::string& until, std::size_t from,
                                     bool* described) {
  bool told = description.empty();
  bool seen = false;
  for (int i = 0; i < 12 && !seen; ++i) {
    seen = CallerSees(until, from, 3000);
    if (seen) break;
    const std::string data = modem.ReceivedData();
    const std::string tail = data.substr(data.size() > 80 ? data.size() - 80 : 0);
    // The question is the last line; the description's ruler stands on the line above it.
    const std::string question = tail.substr(tail.find_last_of('\n') == std::string::npos ? 0 : tail.find_last_of('\n'));
    if (!told && (tail.find("Describe ") != std::string::npos || tail.find("---|") != std::string::npos)) {
      Type(description + "\r");
      told = true;
    } else {
      Type(question.find("extended description") != std::string::npos  ? "N\r"
           : question.find("category (D=default") != std::string::npos  ? "D\r"
           : question.find("or name (2 Char. Min.)") != std::string::npos ? "A\r"
                                                                          : "N\r");
    }
  }
  if (described) *described = told;
  return seen;
}

void LineNode::LogOff() {
  const std::size_t from = Mark();
  Type("G\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << Since(from);
  Type("G\r");
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
}

std::string LineNode::Screen() const {
  if (console) return console->Screen();
  return node ? PlainScreen(node->Output()) : std::string();
}

bool LineNode::CallerSees(const std::string& text, std::size_t from, int boundMillis) {
  // Bounded by the clock: every chunk of data ends a wait early, and a long screen comes in
  // many chunks.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMillis);
  for (;;) {
    const std::string data = modem.ReceivedData();
    // The cut at from comes before PlainScreen, so from stays an offset into the raw data; min
    // keeps substr from throwing when from lies past the end.
    const std::size_t at = plainScreen ? PlainScreen(data.substr(std::min(from, data.size()))).find(text)
                                       : data.find(text, from);
    if (at != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    modem.WaitFor("DATA ", 50);
    KeepAllMoving();
  }
}

// Only the 100 ms slices count toward the bound, not the time spent in KeepAllMoving, so the real
// wait can be longer. An empty result means the bound ran out.
std::string LineNode::WaitEvent(const std::string& prefix, int boundMillis) {
  for (int waited = 0; waited < boundMillis; waited += 100) {
    std::string event = modem.WaitFor(prefix, 100);
    if (!event.empty()) return event;
    KeepAllMoving();
  }
  return "";
}

// Returns the number that follows "RAN " in the event, -2 if the command could not be posted, or
// -3 if no such event came within the bound.
int LineNode::RunOnLine(const std::string& command, const std::string& directory) {
  if (!modem.Post("RUN " + (directory.empty() ? "" : "DIR=" + directory + " ") + command)) return -2;
  const std::string ran = WaitEvent("RAN ", 120000);
  return ran.empty() ? -3 : std::atoi(ran.c_str() + 4);
}

}  // namespace morv
