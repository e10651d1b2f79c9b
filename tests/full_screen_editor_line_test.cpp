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
#include "tests/support/config_values.h"
#include "tests/support/console_pane.h"
#include "tests/support/known_caller.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

class EditorOnALine : public ::testing::Test {
 protected:
  EditorOnALine() : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    SetConfigValuesInFile(dir / "MORV1.DEF", {{41, "\"COM1\""}, {249, "0"}, {248, "0"}});
    dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
    // The known caller with colour graphics: the entry offers him the editor.
    UserRecord john = KnownCaller();
    UserOptions options = john.Options();
    options.ColorByte = EncodeColorByte({37, false, 2});
    john.SetOptions(options);
    PlaceInUserFile(dir, john);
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
    pane = std::make_unique<ConsolePane>("fse", dir.path(),
                                         "stty -opost -echo; cat '" + fifo + "'");
    ASSERT_TRUE(pane->started());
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
  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      Pump();
    }
    return false;
  }
  std::string WaitEvent(const std::string& prefix) {
    for (int waited = 0; waited < 30000; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      node->WaitFor("\x01\x02", 1);
    }
    return "";
  }
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }
  // Waits until the caller's screen shows `text` on `row` (the node's bytes fed meanwhile).
  bool RowShows(int row, const std::string& text) {
    for (int waited = 0; waited < 20000; waited += 50) {
      Pump();
      if (pane->Row(row) == text) return true;
    }
    return false;
  }

  bool RowHolds(int row, const std::string& text) {
    for (int waited = 0; waited < 20000; waited += 50) {
      Pump();
      if (pane->Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  ScratchDir dir;
  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
  std::unique_ptr<ConsolePane> pane;
  int fifo_ = -1;
  std::size_t fed_ = 0;
};

TEST_F(EditorOnALine, AMessageTypedWithWrapArrowsAndTheMenu) {
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"},
                                      dir.path());
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
  ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); }));
  ASSERT_FALSE(WaitEvent("CONNECTED").empty());
  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  Type("john smith\r");
  ASSERT_TRUE(CallerSees("Password", from));
  Type("secret\r");
  bool prompt = false;
  for (int i = 0; i < 20 && !prompt; ++i) {
    prompt = CallerSees(" command <", from, 3000);
    if (!prompt) Type(modem.ReceivedData().find("Check mail", from) != std::string::npos ? "n\r" : "\r");
    from = modem.ReceivedData().size() > 200 ? modem.ReceivedData().size() - 200 : 0;
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(from);

  from = modem.ReceivedData().size();
  Type("E\r");
  ASSERT_TRUE(CallerSees("or name (2 Char. Min.)", from)) << modem.ReceivedData().substr(from);
  Type("s\r");
  ASSERT_TRUE(CallerSees("Carbon copy to another", from));
  Type("\r");
  ASSERT_TRUE(CallerSees("Subject", from));
  Type("board hours\r");
  ASSERT_TRUE(CallerSees("Use the ANSI Full Screen Editor (Y,[N])", from));
  Type("y\r");
  ASSERT_TRUE(RowShows(1, "RERIVI v2.44a                                      * Press ESC Twice for Menu *"))
      << pane->Screen();
  ASSERT_TRUE(RowHolds(2, "To: Sysop")) << pane->Screen();
  EXPECT_NE(pane->Row(2).find("Re: Board Hours"), std::string::npos) << pane->Screen();

  // Typing past the caller's margin (64) carries the last words to the next line.
  Type("When is the board open on weekends? I would like to call late at night after ten");
  ASSERT_TRUE(RowShows(3, "When is the board open on weekends? I would like to call late"))
      << pane->Screen();
  ASSERT_TRUE(RowShows(4, "at night after ten")) << pane->Screen();
  // A new line, then up with the arrow key and a word put in front of the carried line.
  Type("\rThanks.");
  ASSERT_TRUE(RowShows(5, "Thanks.")) << pane->Screen();
  Type("\x1b[A\x17well ");  // up, then Ctrl-W to the line's start
  ASSERT_TRUE(RowShows(4, "well at night after ten")) << pane->Screen();
  EXPECT_EQ(pane->Row(5), "Thanks.");

  // ESC twice: the menu on the top row; S saves.
  Type("\x1b\x1b");
  // A caller on a line is offered no import.
  ASSERT_TRUE(RowShows(1, "A)bort H)elp D)elete I)ns/ovw J)ustify R)eflow P)aint S)ave U)subject"))
      << pane->Screen();
  from = modem.ReceivedData().size();
  Type("s");
  ASSERT_TRUE(CallerSees("Make msg", from)) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_TRUE(CallerSees(" command <", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  Type("G\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from));
  Type("G\r");
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());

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
