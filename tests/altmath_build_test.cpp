// The two builds of the node on one board: a registration, a logon that deposits time in the
// bank and takes some back, a lost carrier, a known caller who downloads a file by the node's
// Xmodem-CRC to lrzsz's rx and uploads one by sx to its Ymodem, and the logoff menu, run once
// by morv-pc and once by morv-pc-altmath (every real in integer arithmetic), each on its own
// copy of the sample board behind the scripted modem, both under one frozen wall clock. Every
// file the calls leave, and every byte the caller received, must be the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"

namespace morv {
namespace {

// Each run's wall clock stands still at this instant, so that both write the same times;
// the monotonic clock the session's seconds come from runs as usual.
constexpr const char* kInstant = "2026-12-17 12:00:00";

struct RunResult {
  std::map<std::string, std::string> files;  // every file the board directory holds
  std::string received;                      // what the caller received
  double cpuSeconds = 0;                     // the node's, for scripts/bench-altmath
};

class BoardRun : public LineBoard, public LineNode {
 public:
  explicit BoardRun(const std::string& program) : LineNode(dir) {
    SetConfigValuesInFile(dir / "MORV1.DEF",
                          {{263, "\"ATH0\""},  // the after-call command
                           {222, "60"},        // a time bank of an hour
                           {286, "-1"}});      // ratios: the byte counters kept
    // The caller's side of the transfers: what rx receives and what sx sends.
    dir.MakeDir("CALLER");
    dir.Write("CALLER/NEWFILE.ZIP", dir.Read("FILES/GAMES.ZIP"));
    // The known caller, at a level that may transfer, with byte counters where single
    // precision must round what the transfers add (2^24 - 1 and a value with a fraction).
    UserRecord john = KnownCaller();
    john.SetUserRecSecurity(100);
    john.SetUserRecDownloadBytes(Single(16777215.0f));
    john.SetUserRecUploadBytes(Single(1234.5f));
    slot = PlaceInUserFile(dir, john);
    // faketime preloads its library ahead of everything: a node built with address checks
    // (scripts/test --sanitize) must be told to accept that its runtime is not first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    Start({"/usr/bin/env", "TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1", asanOptions, "faketime", "-f", kInstant},
          program);
  }

  // Rings until the node answers and plays the caller's side.
  // `reset`: the modem's reset before the call is still to come (not already awaited).
  void Call(const SessionScript& script, bool reset = true) {
    if (reset) {
      ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
    }
    ASSERT_NO_FATAL_FAILURE(Ring());
    Play(script, Mark());
  }
  // Each prompt awaited (since `from`), then the reply and Enter.
  void Play(const SessionScript& script, std::size_t from) {
    for (const auto& [prompt, reply] : script) {
      ASSERT_TRUE(CallerSees(prompt, from)) << prompt << "\n" << modem.ReceivedData().substr(from);
      from = modem.ReceivedData().size();
      ASSERT_TRUE(modem.Command("SEND", reply + "\r"));
    }
  }
  // Gives the transfer command at the file section's prompt and runs the caller's program
  // (in CALLER) once the node says the transfer starts. What the node sends as the program
  // ends may reach the program instead of the caller's screen, as much as the moment lets
  // through: the caller's bytes from the start of the transfer up to the echo of `next` (and
  // its new line), the command typed once the node is back at its prompt (seen on the
  // sysop's screen), are left out of the comparison.
  // `from`: where the caller's bytes stood when the command was typed; `questions`: the
  // node's questions before the transfer and their answers.
  void Transfer(std::size_t from, const SessionScript& questions, const std::string& program,
                const std::string& nodeSays, const std::string& next) {
    const std::size_t screen = node->Output().size();
    Play(questions, from);
    if (::testing::Test::HasFatalFailure()) return;
    if (!questions.empty()) from = modem.ReceivedData().size();
    ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << modem.ReceivedData().substr(from);
    const std::size_t start = modem.ReceivedData().find("<Ctrl X> aborts", from);
    ASSERT_TRUE(modem.Post("RUN DIR=" + dir.path() + "/CALLER " + program));
    const std::string ran = WaitEvent("RAN ");
    ASSERT_EQ(ran, "RAN 0") << program << "\n" << PlainScreen(node->Output().substr(screen));
    ASSERT_TRUE(node->WaitFor(nodeSays, 20000, screen)) << PlainScreen(node->Output().substr(screen));
    ASSERT_TRUE(node->WaitFor(" command <", 20000, node->Output().find(nodeSays, screen)))
        << PlainScreen(node->Output().substr(screen));
    cuts.push_back({start, next});
    afterTransfer = modem.ReceivedData().size();
    ASSERT_TRUE(modem.Command("SEND", next + "\r"));
  }
  void Goodbye() {
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ASSERT_EQ(WaitEvent("CMD ATH0"), "CMD ATH0");
  }

  RunResult Result() {
    RunResult run;
    const std::string data = modem.ReceivedData();
    std::size_t kept = 0;
    for (const auto& [start, next] : cuts) {
      const std::size_t end = data.find(next + "\r\n", start);
      if (start < kept || end == std::string::npos) {
        ADD_FAILURE() << "no echo of " << next;
        return run;
      }
      run.received += data.substr(kept, start - kept) + "<transfer>";
      kept = end;
    }
    run.received += data.substr(kept);
    // The free space of the real disk under the board changes between the runs (and within
    // one: other programs write to it), as the logon's statistics and the upload tell it.
    run.received = std::regex_replace(run.received, std::regex("has [0-9]+ bytes free"), "has N bytes free");
    // The seconds on line come from the real monotonic clock: a call with transfers lasts
    // a few seconds more or less from run to run (the minutes charged stay the same).
    run.received = std::regex_replace(run.received, std::regex("mins, [0-9]+ secs"), "mins, N secs");
    // faketime and env exec the node in their own process: its figures are the node's.
    std::ifstream stat("/proc/" + std::to_string(node->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    if (field.size() > 12) {
      run.cpuSeconds = (std::stod(field[11]) + std::stod(field[12])) /
                       static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) {
        const std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
        // A list for the transfer names the file by its host path, under each run's own
        // scratch directory.
        std::string bytes = dir.Read(name);
        for (std::size_t at = bytes.find(dir.path()); at != std::string::npos; at = bytes.find(dir.path(), at)) {
          bytes.replace(at, dir.path().size(), "BOARD");
        }
        run.files[name] = bytes;
      }
    }
    return run;
  }

  // Where a transfer began in the caller's bytes, and the command typed after it.
  std::vector<std::pair<std::size_t, std::string>> cuts;
  std::size_t afterTransfer = 0;  // where the caller's bytes stood when `next` was typed
};

// The prompts up to the main board's command prompt once a known caller has logged on.
SessionScript Logon(const std::string& name = "jane roe", const std::string& password = "Secret1") {
  return {{"FIRST name", name},
          {"Password", password},
          {"More ", ""},
          {"Check mail in MAIN ([Y],N)?", "n"},
          {"Read them now? ([Y],N)", "n"}};
}

RunResult Calls(const std::string& program) {
  BoardRun board(program);
  EXPECT_TRUE(board.node != nullptr) << "the modem did not start";
  if (!board.node) return {};
  // A new caller registers and says goodbye at the logoff menu.
  SessionScript first = NewCallerLogon();
  first.push_back({" command <", "G"});
  first.push_back({"Enter Choice", "G"});
  board.Call(first);
  if (::testing::Test::HasFatalFailure()) return {};
  board.Goodbye();
  // She calls again, banks time at the logoff menu, takes some back and leaves.
  SessionScript second = Logon();
  for (const auto& step : SessionScript{{" command <", "G"},
                                        {"Enter Choice", "B"},
                                        {"W)ithdraw", "D"},
                                        {"Deposit how many mins", "5"},
                                        {"W)ithdraw", "W"},
                                        {"Withdraw how many mins", "2"},
                                        {"W)ithdraw", "Q"},
                                        {"Enter Choice", "G"}}) {
    second.push_back(step);
  }
  board.Call(second);
  if (::testing::Test::HasFatalFailure()) return {};
  board.Goodbye();
  // And once more, until the line drops at the command prompt.
  SessionScript third = Logon();
  board.Call(third);
  if (::testing::Test::HasFatalFailure()) return {};
  EXPECT_TRUE(board.CallerSees(" command <", board.modem.ReceivedData().size() - 1));
  EXPECT_TRUE(board.modem.Command("HANGUP"));
  EXPECT_EQ(board.WaitEvent("CMD ATZ"), "CMD ATZ");  // the node waits for the next call
  // The known caller downloads a sample archive and uploads one, then says goodbye.
  SessionScript fourth = Logon("john smith", "secret");
  fourth.push_back({" command <", "F"});
  board.Call(fourth, false);
  if (::testing::Test::HasFatalFailure()) return {};
  board.Transfer(board.modem.ReceivedData().size(),
                 {{"FILE command", "D ARCHIVE.ZIP C"}, {"AutoLogOff command", ""}},
                 "rx -c -b -q --delay-startup 1 GOT.ZIP", "Download successful!", "U NEW.ZIP Y");
  if (::testing::Test::HasFatalFailure()) return {};
  board.Transfer(board.afterTransfer,
                 {{"|\r\n? ", "An upload over the modem line"},  // the description, asked first
                  {"or name (2 Char. Min.)", "A"},
                  {"category (D=default", "D"},
                  {"extended description", "N"}},
                 "sx -k -b -q NEWFILE.ZIP", "Thanks for the upload!", "G");
  if (::testing::Test::HasFatalFailure()) return {};
  board.Play({{"Enter Choice", "G"}}, board.afterTransfer);
  if (::testing::Test::HasFatalFailure()) return {};
  board.Goodbye();
  return board.Result();
}

TEST(AltmathBuild, LeavesTheSameFilesAndSendsTheSameBytes) {
  if (::access("/usr/bin/rx", X_OK) != 0 || ::access("/usr/bin/sx", X_OK) != 0) {
    GTEST_SKIP() << "lrzsz is not installed";
  }
  const RunResult hardware = Calls("morv-pc");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const RunResult alternate = Calls("morv-pc-altmath");
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::printf("CPU seconds of the calls: morv-pc %.2f, morv-pc-altmath %.2f\n",
              hardware.cpuSeconds, alternate.cpuSeconds);

  EXPECT_NE(hardware.files.at("CALLERS").find("Deposit"), std::string::npos);
  EXPECT_NE(hardware.files.at("CALLERS").find("Carrier dropped"), std::string::npos);
  // The transfers took place and reached the counters, the log and the directory file.
  EXPECT_NE(hardware.files.at("CALLERS").find("ARCHIVE.ZIP Downloaded"), std::string::npos);
  EXPECT_NE(hardware.files.at("CALLERS").find("NEW.ZIP >> uploaded <<"), std::string::npos);
  EXPECT_NE(hardware.files.at("FILES/UPLOAD.DIR").find("An upload over the modem line"), std::string::npos);
  EXPECT_EQ(hardware.files.at("CALLER/GOT.ZIP").substr(0, 158), hardware.files.at("FILES/ARCHIVE.ZIP"));
  const std::string& users = hardware.files.at("USERS");
  const std::size_t at = users.find("JOHN SMITH ");
  ASSERT_NE(at, std::string::npos);
  const UserRecord john(users.substr(at, UserRecordLength));
  EXPECT_EQ(john.UserRecDownloadBytes(), Single(16777215.0f) + 158);
  EXPECT_EQ(john.UserRecUploadBytes(), Single(1234.5f) + 256);  // two Xmodem blocks
  EXPECT_EQ(hardware.received, alternate.received);
  ASSERT_EQ(hardware.files.size(), alternate.files.size());
  for (const auto& [name, bytes] : hardware.files) {
    ASSERT_EQ(alternate.files.count(name), 1u) << name;
    EXPECT_EQ(bytes, alternate.files.at(name)) << name << " differs";
  }
}

}  // namespace
}  // namespace morv
