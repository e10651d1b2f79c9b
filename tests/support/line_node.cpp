#include "tests/support/line_node.h"

#include <algorithm>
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
  const std::string config = dir.Read("MORV1.DEF");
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

LineNode::LineNode(const ScratchDir& dir, int number)
    : modem(dir / LinkName(number)), board_(dir.path()), number_(number) {
  LiveNodes().push_back(this);
}

LineNode::~LineNode() {
  auto& live = LiveNodes();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::string LineNode::LinkName(int number) {
  return number == 1 ? "modem-line" : "modem-line" + std::to_string(number);
}

void LineNode::KeepAllMoving() {
  for (LineNode* other : LiveNodes()) {
    if (other->node) other->node->WaitFor("\x01\x02", 1);
    if (other != this) other->modem.TakeArrived();
  }
}

void LineNode::AnswerCall() {
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{std::to_string(number_)},
                                      board_);
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ") << Screen();
  ASSERT_TRUE(modem.RingUntilAnswered([this] { KeepAllMoving(); })) << node->Output();
  ASSERT_FALSE(WaitEvent("CONNECTED").empty());
}

void LineNode::CallAndLogOn(bool nameOnOneLine, const std::string& first, const std::string& last,
                            const std::string& password) {
  ASSERT_NO_FATAL_FAILURE(AnswerCall());
  const std::size_t from = Mark();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  if (nameOnOneLine) {
    Type(first + " " + last + "\r");
  } else {
    Type(first + "\r");
    ASSERT_TRUE(CallerSees("LAST name", from));
    Type(last + "\r");
  }
  ASSERT_TRUE(CallerSees("Password", from));
  Type(password + "\r");
  // Bulletins, news and mail questions until the command prompt.
  const std::size_t logon = Mark();
  ASSERT_TRUE(AnswerUntilSeen(" command <", logon)) << Since(logon);
}

bool LineNode::AnswerUntilSeen(const std::string& text, std::size_t from, const std::string& answer, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (CallerSees(text, from, 3000)) return true;
    Type(answer + "\r");
  }
  return false;
}

void LineNode::TypeAndSee(const std::string& typed, const std::string& prompt, int boundMillis) {
  const std::size_t from = Mark();
  Type(typed + "\r");
  ASSERT_TRUE(CallerSees(prompt, from, boundMillis)) << Since(from);
}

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

bool LineNode::CallerSees(const std::string& text, std::size_t from, int boundMillis) {
  for (int waited = 0; waited < boundMillis; waited += 50) {
    const std::string data = modem.ReceivedData();
    const std::size_t at = plainScreen ? PlainScreen(data.substr(std::min(from, data.size()))).find(text)
                                       : data.find(text, from);
    if (at != std::string::npos) return true;
    modem.WaitFor("DATA ", 50);
    KeepAllMoving();
  }
  return false;
}

std::string LineNode::WaitEvent(const std::string& prefix, int boundMillis) {
  for (int waited = 0; waited < boundMillis; waited += 100) {
    std::string event = modem.WaitFor(prefix, 100);
    if (!event.empty()) return event;
    KeepAllMoving();
  }
  return "";
}

int LineNode::RunOnLine(const std::string& command, const std::string& directory) {
  if (!modem.Post("RUN " + (directory.empty() ? "" : "DIR=" + directory + " ") + command)) return -2;
  const std::string ran = WaitEvent("RAN ", 120000);
  return ran.empty() ? -3 : std::atoi(ran.c_str() + 4);
}

}  // namespace morv
