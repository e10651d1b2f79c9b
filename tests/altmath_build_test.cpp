// The two builds of the node on one board: a registration, a logon that deposits time in the
// bank and takes some back, a lost carrier and the logoff menu, run once by morv-pc and once
// by morv-pc-altmath (every real in integer arithmetic), each on its own copy of the sample
// board behind the scripted modem, both under one frozen wall clock. Every file the calls
// leave, and every byte the caller received, must be the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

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

class BoardRun {
 public:
  explicit BoardRun(const std::string& program) : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    SetConfigValuesInFile(dir / "MORV1.DEF",
                          {{41, "\"COM1\""},   // a modem line
                           {214, "1"},         // DTR low for a second at the hang-up
                           {249, "0"},         // no pause before modem commands
                           {263, "\"ATH0\""},  // the after-call command
                           {248, "0"},         // no grace for a lost carrier
                           {222, "60"}});      // a time bank of an hour
    dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
    if (!modem.ready() || !modem.Command("ANSWER", "\r\nCONNECT 14400\r\n")) return;
    node = std::make_unique<PtyProcess>(
        "/usr/bin/env",
        std::vector<std::string>{"TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1", "faketime", "-f", kInstant,
                                 BuiltProgram(program), "1"},
        dir.path());
  }

  // Waits until the caller has received `text` since `from`; keeps the sysop's screen read.
  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      node->WaitFor("\x01\x02", 1);  // never shown: only drains the console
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

  // Rings until the node answers and plays the caller's side: each prompt awaited, then the
  // reply and Enter. The last step's prompt ends the call (nothing is typed after it).
  void Call(const SessionScript& script) {
    ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
    ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); }))
        << node->Output();
    ASSERT_FALSE(WaitEvent("CONNECTED").empty());
    std::size_t from = modem.ReceivedData().size();
    for (const auto& [prompt, reply] : script) {
      ASSERT_TRUE(CallerSees(prompt, from)) << prompt << "\n" << modem.ReceivedData().substr(from);
      from = modem.ReceivedData().size();
      ASSERT_TRUE(modem.Command("SEND", reply + "\r"));
    }
  }
  void Goodbye() {
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ASSERT_EQ(WaitEvent("CMD ATH0"), "CMD ATH0");
  }

  RunResult Result() {
    RunResult run;
    run.received = modem.ReceivedData();
    // The free space of the real disk under the board changes between the runs.
    for (std::size_t at = run.received.find("Disk has "); at != std::string::npos;
         at = run.received.find("Disk has ", at + 1)) {
      const std::size_t end = run.received.find(" bytes free", at);
      if (end != std::string::npos) run.received.replace(at + 9, end - at - 9, "N");
    }
    // faketime and env exec the node in their own process: its figures are the node's.
    std::ifstream stat("/proc/" + std::to_string(node->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    if (field.size() > 12) {
      run.cpuSeconds = (std::stod(field[11]) + std::stod(field[12])) /
                       static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.is_regular_file()) {
        const std::string name = entry.path().filename().string();
        run.files[name] = dir.Read(name);
      }
    }
    return run;
  }

  ScratchDir dir;
  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
};

// The prompts up to the main board's command prompt once a known caller has logged on.
SessionScript Logon() {
  return {{"FIRST name", "jane roe"},
          {"Password", "Secret1"},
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
  return board.Result();
}

TEST(AltmathBuild, LeavesTheSameFilesAndSendsTheSameBytes) {
  const RunResult hardware = Calls("morv-pc");
  ASSERT_FALSE(::testing::Test::HasFailure());
  const RunResult alternate = Calls("morv-pc-altmath");
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::printf("CPU seconds of the calls: morv-pc %.2f, morv-pc-altmath %.2f\n",
              hardware.cpuSeconds, alternate.cpuSeconds);

  EXPECT_NE(hardware.files.at("CALLERS").find("Deposit"), std::string::npos);
  EXPECT_NE(hardware.files.at("CALLERS").find("Carrier dropped"), std::string::npos);
  EXPECT_EQ(hardware.received, alternate.received);
  ASSERT_EQ(hardware.files.size(), alternate.files.size());
  for (const auto& [name, bytes] : hardware.files) {
    ASSERT_EQ(alternate.files.count(name), 1u) << name;
    EXPECT_TRUE(bytes == alternate.files.at(name)) << name << " differs";
  }
}

}  // namespace
}  // namespace morv
