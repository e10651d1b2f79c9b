// The full-screen editor end to end: the node on a modem line of the scripted modem, a known
// colour caller entering a message in the editor, and everything the node sends the caller
// fed to a real terminal emulator (a tmux pane that only shows the bytes), whose screen must
// show what the editor drew at each step; the message file then holds the text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/console_pane.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

class EditorOnALine : public LineBoardTest {
 protected:
  EditorOnALine() {
    // The known caller with colour graphics, at his own level: the entry offers him the editor.
    UserRecord john = KnownCaller();
    UserOptions options = john.Options();
    options.ColorByte = EncodeColorByte({37, false, 2});
    john.SetOptions(options);
    slot = PlaceInUserFile(dir, john);
    answers = {{"Check mail", "n"}};
  }
  ~EditorOnALine() override {
    if (fifo_ >= 0) ::close(fifo_);
  }

  void SetUp() override {
    if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(modem.ready());
    // The caller's terminal: the pane shows the node's bytes as they come, nothing added.
    const std::string fifo = dir / "caller-screen";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    callerScreen = std::make_unique<ConsolePane>("fse", dir.path(), "stty -opost -echo; cat '" + fifo + "'");
    ASSERT_TRUE(callerScreen->started());
    fifo_ = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo_, 0);
  }

  // Passes on what reached the caller since the last call.
  void Feed() {
    const std::string data = modem.ReceivedData();
    while (fed_ < data.size()) {
      const ssize_t n = ::write(fifo_, data.data() + fed_, data.size() - fed_);
      if (n <= 0) return;
      fed_ += static_cast<std::size_t>(n);
    }
  }
  void Pump() {
    modem.WaitFor("DATA ", 50);
    node->WaitFor("\x01\x02", 1);
    Feed();
  }
  // Waits until the caller's screen shows `text` on `row` (the node's bytes fed meanwhile).
  bool RowShows(int row, const std::string& text) {
    for (int waited = 0; waited < 20000; waited += 50) {
      Pump();
      if (callerScreen->Row(row) == text) return true;
    }
    return false;
  }

  bool RowHolds(int row, const std::string& text) {
    for (int waited = 0; waited < 20000; waited += 50) {
      Pump();
      if (callerScreen->Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<ConsolePane> callerScreen;  // the caller's terminal
  int fifo_ = -1;
  std::size_t fed_ = 0;
};

TEST_F(EditorOnALine, AMessageTypedWithWrapArrowsAndTheMenu) {
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));

  std::size_t from = Mark();
  Type("E\r");
  ASSERT_TRUE(CallerSees("or name (2 Char. Min.)", from)) << Since(from);
  Type("s\r");
  ASSERT_TRUE(CallerSees("Carbon copy to another", from));
  Type("\r");
  ASSERT_TRUE(CallerSees("Subject", from));
  Type("board hours\r");
  ASSERT_TRUE(CallerSees("Use the ANSI Full Screen Editor (Y,[N])", from));
  Type("y\r");
  ASSERT_TRUE(RowShows(1, "RERIVI v2.44a                                      * Press ESC Twice for Menu *"))
      << callerScreen->Screen();
  ASSERT_TRUE(RowHolds(2, "To: Sysop")) << callerScreen->Screen();
  EXPECT_NE(callerScreen->Row(2).find("Re: Board Hours"), std::string::npos) << callerScreen->Screen();

  // Typing past the caller's margin (64) carries the last words to the next line.
  Type("When is the board open on weekends? I would like to call late at night after ten");
  ASSERT_TRUE(RowShows(3, "When is the board open on weekends? I would like to call late"))
      << callerScreen->Screen();
  ASSERT_TRUE(RowShows(4, "at night after ten")) << callerScreen->Screen();
  // A new line, then up with the arrow key and a word put in front of the carried line.
  Type("\rThanks.");
  ASSERT_TRUE(RowShows(5, "Thanks.")) << callerScreen->Screen();
  Type("\x1b[A\x17well ");  // up, then Ctrl-W to the line's start
  ASSERT_TRUE(RowShows(4, "well at night after ten")) << callerScreen->Screen();
  EXPECT_EQ(callerScreen->Row(5), "Thanks.");

  // ESC twice: the menu on the top row; S saves.
  Type("\x1b\x1b");
  // A caller on a line is offered no import.
  ASSERT_TRUE(RowShows(1, "A)bort H)elp D)elete I)ns/ovw J)ustify R)eflow P)aint S)ave U)subject"))
      << callerScreen->Screen();
  from = Mark();
  Type("s");
  ASSERT_TRUE(CallerSees("Make msg", from)) << Since(from);
  Type("\r");
  ASSERT_TRUE(CallerSees(" command <", from)) << Since(from);
  ASSERT_NO_FATAL_FAILURE(LogOff());

  const std::string messages = dir.Read("MESSAGES");
  EXPECT_NE(messages.find("When is the board open on weekends? I would like to call late"),
            std::string::npos);
  EXPECT_NE(messages.find("well at night after ten"), std::string::npos);
  EXPECT_NE(messages.find("Thanks."), std::string::npos);
  std::string upper = messages;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(upper.find("BOARD HOURS"), std::string::npos);
}

}  // namespace
}  // namespace morv
