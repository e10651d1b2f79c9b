// The node program answering real calls: a copy of the sample board whose nodes each have a
// line of the scripted modem, and the known caller who calls them. For the end-to-end tests
// of a caller on a modem line, one node or several on one board.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/console_pane.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {

// The sample board copied into `dir`, nodes 1 to `nodes` set on modem lines (node n on COMn,
// its modem's link LineNode::LinkName(n); no pause before modem commands, no grace for a
// lost carrier), the upload area C:\UPLOAD made, and the known caller at level 100.
// `drives` adds lines ("L: LIBRARY\r\n") to the drive map.
struct LineBoard {
  explicit LineBoard(int nodes = 1, const std::string& drives = "");
  // The known caller's record as the user file holds it now.
  UserRecord Caller() const;
  ScratchDir dir;
  int16_t slot = 0;  // the known caller's record
};

// One node of a line board as a program on a pseudo-terminal (the sysop's screen), with the
// scripted modem its line is on (the caller's side).
class LineNode {
 public:
  LineNode(const ScratchDir& dir, int number = 1);
  ~LineNode();
  LineNode(const LineNode&) = delete;
  LineNode& operator=(const LineNode&) = delete;

  static std::string LinkName(int number);

  // Sets the modem to answer a fast call and starts the node (`program`, behind `launcher`'s
  // words when given, e.g. {"/usr/bin/env", "TZ=UTC"}); a node that runs is ended first.
  void Start(const std::vector<std::string>& launcher = {}, const std::string& program = "morv-pc");
  // Start, with the node in a tmux pane as the sysop's console (`name` tells its server apart);
  // `environment` stands before the node's command line ("PS1=... ").
  void StartOnConsole(const std::string& name, const std::string& environment = "");
  // Waits until the node has initialised the modem for a call (reset, then its set-up).
  void WaitingForACall();
  // Rings until the node answers and waits for the connection.
  void Ring();
  // Starts the node unless it runs, waits for its modem reset, Ring.
  void AnswerCall();
  // AnswerCall, then a caller (the known caller unless named) logs on, his first and last
  // name answered one after the other, or typed on one line, and reaches the first command
  // prompt.
  void CallAndLogOn(bool nameOnOneLine = false, const std::string& first = "john",
                    const std::string& last = "smith", const std::string& password = "secret");
  // The logon's two halves once the call is answered: the name up to the password prompt,
  // then the password up to the first command prompt.
  void GiveName(bool nameOnOneLine = false, const std::string& first = "john", const std::string& last = "smith");
  void GivePasswordToPrompt(const std::string& password = "secret");
  // Types `typed` and Enter and waits for `prompt`.
  void TypeAndSee(const std::string& typed, const std::string& prompt, int boundMillis = 20000);
  // Until the caller sees `text` after `from`, answers every question: one of `answers` at
  // once with its reply, any other once the line has been quiet for `quietMillis` with
  // `answer` (each and Enter), `tries` times at the most; false when the text did not come.
  bool AnswerUntilSeen(const std::string& text, std::size_t from, const std::string& answer = "", int tries = 20);
  // Answers an upload's questions (the description, "A" for everybody, the default
  // category, no extended description) until the caller sees `until` after `from`; false
  // when it does not come. `described` tells whether the description was typed; an empty
  // `description` is one the test has typed already.
  bool AnswerUploadQuestions(const std::string& description, const std::string& until, std::size_t from,
                             bool* described = nullptr);
  // From the command prompt: goodbye, and the node drops the line.
  void LogOff();

  // Waits until the caller's screen shows `text` after `from`.
  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000);
  // Waits for the modem's next event beginning with `prefix`; "" when none came.
  std::string WaitEvent(const std::string& prefix, int boundMillis = 30000);
  // Types the bytes on the caller's side.
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }
  // Runs a caller's program on the line (in `directory` when given); its exit status, below
  // 0 when it could not be run.
  int RunOnLine(const std::string& command, const std::string& directory = "");
  // Where the caller's screen stands, and what came since.
  std::size_t Mark() const { return modem.ReceivedData().size(); }
  std::string Since(std::size_t from) const { return modem.ReceivedData().substr(from); }
  // The sysop's screen without its sequences.
  std::string Screen() const;

  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
  std::unique_ptr<ConsolePane> console;  // the node's console instead, after StartOnConsole
  // The logon's questions the caller answers otherwise than the rest (a text of the question,
  // the reply), e.g. {"Check mail in MAIN", "n"}.
  SessionScript answers;
  // How long the line is quiet before the caller takes a question he does not know for one.
  // A test that lists every question of its logon waits longer: a loaded machine pauses
  // between screens, and an Enter typed into a pause answers the next question.
  int quietMillis = 3000;
  // Screens are matched as a colour caller reads them, without their sequences.
  bool plainScreen = false;

 private:
  // Reads what every node of the test has shown and what every other modem has reported
  // (a node whose screen or line is not read stops).
  void KeepAllMoving();

  std::string board_;
  int number_;
};

// The fixture of a test with one node: the board and node 1.
class LineBoardTest : public ::testing::Test, public LineBoard, public LineNode {
 protected:
  explicit LineBoardTest(const std::string& drives = "") : LineBoard(1, drives), LineNode(dir, 1) {}
};

}  // namespace morv
