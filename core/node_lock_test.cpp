/*
 * Checks that nodes exclude each other through NodeLock, and what a node shows, logs and keeps in
 * its flags as it takes and releases locks. Nodes made on one temporary directory form one board;
 * because the locks belong to open file descriptions, two nodes inside the test process contend
 * just as two processes do. Waits run on a fake clock, whose counted sleeps are compared with the
 * bound. The later tests put a separate program on the other side: Peer sends it commands over a
 * pipe, and WhilePeerHoldsEachLock has it take a lock before a fresh node wants the same one.
 */
#include "core/node_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"

namespace morv {
namespace {

// What a node showed and logged: the caller's line, the local screen, the callers log, the
// status line and the message file's reopening.
std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty text, so it is the caller's search that fails.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Borrowed views of the fakes a node owns: MakeNode fills them in, and they must not be used once
// that node is destroyed.
struct Seen {
  FakePort* port = nullptr;
  FakeConsole* console = nullptr;
};

// Gives each test a board directory of its own, so locks and files left by one test cannot meet
// those of another.
class NodeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/morv-nodelock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // A node of the board in dir_, with a fake clock.
  std::unique_ptr<Node> MakeNode(int networkType, Seen* seen = nullptr) {
    auto node = std::make_unique<Node>(FakePlatform(dir_));
    node->config.NetworkType = int16_t(networkType);
    // MessagesFileName decides the directory of the flag file, while MessageFileName is the file
    // that a named lock is put on. A test that moves one of them does not move the other.
    node->config.MessagesFileName = "MESSAGES";
    node->cycle.messages.MessageFileName = "MESSAGES";
    node->cycle.caller.CurrentUserFileName = "USERS";
    // The casts rely on FakePlatform having supplied the fakes. A node made without seen gets no
    // callers log opened here.
    if (seen) {
      seen->port = static_cast<FakePort*>(node->platform.port.get());
      seen->console = static_cast<FakeConsole*>(node->platform.console.get());
      node->config.CallersLogName = "CALLERS.LOG";
      node->config.LogAllEvents = TrueValue;
      OpenCallersLog(*node);
    }
    return node;
  }
  static FakeClock& ClockOf(Node& node) { return static_cast<FakeClock&>(*node.platform.clock); }

  // For each lock under both lock methods: a peer process takes it, then the body runs with a
  // fresh node set to want the same lock.
  template <class Body>
  void WhilePeerHoldsEachLock(Body body);

  std::string dir_;
};

// Network type 1 has no lock method, so what changes here is the text, the flags and ModeWord,
// with no lock behind them.
TEST_F(NodeLockTest, StateTextFlagsAndModeWord) {
  Seen seen;
  auto node = MakeNode(1, &seen);
  CoreState& core = node->cycle.core;
  EXPECT_EQ(core.LockStateText, "UM UU UB UD");
  // LockAppend does nothing while the target equals AppendLockHeld, so a target is named for the
  // first action 9 to count as a new lock.
  core.AppendLockTarget = "ANSWERS.TXT";
  struct Step {
    int action;
    const char* text;
    int redraws;  // status-line redraws the action makes
  };
  // The rows run in order on one node and each builds on the state before it. Action 1 redraws
  // twice because the user and message locks are both still held then; the action 4 after it finds
  // nothing to release and redraws nothing.
  const Step steps[] = {
      {3, "LM UU UB UD", 1},  {3, "LM UU UB UD", 0},  // a second lock does nothing
      {5, "LM LU UB UD", 1},  {6, "LM LU LB UD", 1},  {9, "LM LU LB LD", 1},
      {9, "LM LU LB LD", 0},  {8, "LM LU UB LD", 1},  {8, "LM LU UB LD", 0},
      {10, "LM LU UB UD", 1}, {1, "UM UU UB UD", 2},  // 7, then 4
      {4, "UM UU UB UD", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("action " + std::to_string(step.action));
    // Set again for each step, because NodeLock takes the action from ModeWord and leaves its
    // outcome, 2, in the same place.
    node->cycle.ModeWord = step.action;
    int before = seen.console->statusWrites;
    EXPECT_EQ(NodeLock(*node), LockOutcome::Done);
    EXPECT_EQ(core.LockStateText, step.text);
    EXPECT_EQ(seen.console->statusWrites - before, step.redraws);
    if (step.redraws > 0) {
      // The state text is 11 characters long, four pairs of letters and three spaces, hence the
      // last 11 of the row.
      const std::string& row = seen.console->statusLine();
      EXPECT_EQ(row.substr(row.size() - 11), step.text);  // the lock state closes the row
    }
    EXPECT_EQ(node->cycle.ModeWord, 2);
  }
  EXPECT_FALSE(core.MessageFileLocked || core.UserFileLocked || core.UserBlockLocked);
  EXPECT_EQ(core.AppendLockHeld, "");

  // The numbers lie on both sides of 1-10. NodeLock returns before it reaches an action, so
  // ModeWord keeps the number instead of becoming 2.
  for (int16_t action : {0, 11, -3}) {
    node->cycle.ModeWord = action;
    EXPECT_EQ(NodeLock(*node), LockOutcome::Done);
    EXPECT_EQ(node->cycle.ModeWord, action) << "action " << action << " does nothing at all";
    EXPECT_FALSE(LockActionFromNumber(action).has_value());
  }
  // The action is passed as an argument because ModeWord is already taken by the negative outcome.
  // The lock is still taken: NodeLock does not test for a caller who is gone.
  node->cycle.ModeWord = -6;
  NodeLock(*node, LockAction::LockMessageFile);
  EXPECT_EQ(node->cycle.ModeWord, -6) << "a negative outcome is never overwritten";
  EXPECT_TRUE(core.MessageFileLocked);
}

// The block is record / 4 + 0.26, rounded: 4 gives 1.26 and block 1, 5 gives 1.51 and block 2,
// 32767 gives 8192.01 and block 8192. Record 0 gives 0.26, block 0.
TEST_F(NodeLockTest, UserBlockNumbers) {
  const std::pair<long, int> blocks[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 2},
                                         {8, 2}, {9, 3}, {32767, 8192}};
  for (auto [record, block] : blocks) EXPECT_EQ(UserBlockNumber(record), block) << record;
}

// Under the flag-file method the user file and the user blocks share record 3, so one node's two
// locks are counted and the record is let go at the last release.
TEST_F(NodeLockTest, FlagRecordThreeNestsUserAndBlockLocks) {
  auto a = MakeNode(6);
  auto b = MakeNode(6);
  a->cycle.caller.CallerRecordNumber = 5;
  b->cycle.caller.CallerRecordNumber = 400;  // another block: still flag record 3
  ASSERT_EQ(NodeLock(*a, LockAction::LockUserFile), LockOutcome::Done);
  ASSERT_EQ(NodeLock(*a, LockAction::LockUserBlock), LockOutcome::Done);
  EXPECT_EQ(a->cycle.core.FlagLockNesting, 2);

  // The failed try counts FlagLockNesting up to 1 and back to 0. If it stayed at 1, the next try
  // would count 2 and return Done without asking for the record.
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::NotHad);
  EXPECT_EQ(b->cycle.core.FlagLockNesting, 0) << "a lock not had is not counted";
  // The count of a falls from 2 to 1 here, which leaves the record locked.
  NodeLock(*a, LockAction::ReleaseUserFile);
  // The lock not had left -1 in ModeWord, and a later success would not replace it; 0 lets the
  // next try start afresh.
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::NotHad)
      << "the block lock still holds record 3";
  // Now the count reaches 0 and record 3 is unlocked.
  NodeLock(*a, LockAction::ReleaseUserBlock);
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::Done);
  EXPECT_EQ(NodeLock(*a, LockAction::LockMessageFile), LockOutcome::Done)
      << "record 1 is another record";
}

// Under named locks the user file is slot 0 of its file and a block is slot 1 + its number, so
// they exclude like with like and not one another.
TEST_F(NodeLockTest, NamedLocksAreOnePerFileAndBlock) {
  auto a = MakeNode(3);
  auto b = MakeNode(3);
  // Record 5 is 1.25 + 0.26 = 1.51, block 2, which a locks as slot 3.
  a->cycle.caller.CallerRecordNumber = 5;  // block 2
  ASSERT_EQ(NodeLock(*a, LockAction::LockUserFile), LockOutcome::Done);
  ASSERT_EQ(NodeLock(*a, LockAction::LockUserBlock), LockOutcome::Done);

  b->cycle.caller.CallerRecordNumber = 9;  // block 3
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::Done) << "another block";
  NodeLock(*b, LockAction::ReleaseUserBlock);
  // Record 8 is 2.26, so b now wants slot 3, the one a holds; record 9 was block 3 and slot 4.
  b->cycle.caller.CallerRecordNumber = 8;  // block 2
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::NotHad);
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserFile), LockOutcome::NotHad)
      << "the user file is a lock of its own";

  // The release drops the stored lock object and does not work out the block again; from record 0
  // it would arrive at block 0, slot 1, and leave slot 3 locked.
  a->cycle.caller.CallerRecordNumber = 0;  // the record changes before the release
  NodeLock(*a, LockAction::ReleaseUserBlock);
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockUserBlock), LockOutcome::Done)
      << "the block that was locked is released";

  // The lock is the file's, whatever DOS name reaches it.
  ASSERT_EQ(NodeLock(*a, LockAction::LockMessageFile), LockOutcome::Done);
  // Drive, root and letter case differ from a's plain MESSAGES, yet both names lead to one host
  // file, and the lock is held on that.
  b->cycle.messages.MessageFileName = "c:\\Messages";
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockMessageFile), LockOutcome::NotHad);
}

// Types 3 and 7 stand for the two lock methods. The held name, not the target, records which file
// is locked, and the two may differ between a lock and its release.
TEST_F(NodeLockTest, AppendLockFollowsTheTarget) {
  for (int type : {3, 7}) {
    SCOPED_TRACE("network type " + std::to_string(type));
    auto a = MakeNode(type);
    auto b = MakeNode(type);
    a->cycle.core.AppendLockTarget = "ANSWERS.TXT";
    ASSERT_EQ(NodeLock(*a, LockAction::LockAppend), LockOutcome::Done);
    EXPECT_EQ(a->cycle.core.AppendLockHeld, "ANSWERS.TXT");

    a->cycle.core.AppendLockTarget = "OTHER.TXT";
    // ReleaseAppend acts when target and held name agree, so this call leaves the lock on the
    // first file, as the refusal of b confirms.
    NodeLock(*a, LockAction::ReleaseAppend);
    EXPECT_EQ(a->cycle.core.AppendLockHeld, "ANSWERS.TXT") << "release of another target";

    b->cycle.core.AppendLockTarget = "ANSWERS.TXT";
    EXPECT_EQ(NodeLock(*b, LockAction::LockAppend), LockOutcome::NotHad);

    a->cycle.core.AppendLockTarget = "ANSWERS.TXT";
    NodeLock(*a, LockAction::ReleaseAppend);
    EXPECT_EQ(a->cycle.core.AppendLockHeld, "");
    b->cycle.ModeWord = 0;
    EXPECT_EQ(NodeLock(*b, LockAction::LockAppend), LockOutcome::Done);
    NodeLock(*b, LockAction::ReleaseAppend);
  }
  // Made during the type 3 pass: type 7 locks record 2 of the flag file and does not touch the
  // file named by the target.
  std::ifstream made(dir_ + "/ANSWERS.TXT");
  EXPECT_TRUE(made.good()) << "a named append lock makes the file it will append to";

  // A target that cannot be opened has nothing to guard: the append itself reports it.
  for (const char* target : {"NOSUCH\\ANSWERS.TXT", "PRN"}) {
    // One target lies in a missing directory, the other is a device. TakeNamed counts both as had,
    // so ModeWord becomes 2 and the call goes on.
    auto node = MakeNode(3);
    node->cycle.core.AppendLockTarget = target;
    EXPECT_EQ(NodeLock(*node, LockAction::LockAppend), LockOutcome::Done) << target;
    EXPECT_EQ(node->cycle.ModeWord, 2);
  }
}

TEST_F(NodeLockTest, LockNotHadWithinItsBoundEndsTheCallNotTheProgram) {
  // Types 2 to 5 wait for a named lock and 6 and 7 for flag record 1; the caller, the sysop and
  // the log must be told the same under each.
  for (int type : {2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE("network type " + std::to_string(type));
    Seen seen;
    auto holder = MakeNode(type);
    auto node = MakeNode(type, &seen);
    ASSERT_EQ(NodeLock(*holder, LockAction::LockMessageFile), LockOutcome::Done);

    node->cycle.ModeWord = 3;
    EXPECT_EQ(NodeLock(*node), LockOutcome::NotHad);
    EXPECT_EQ(node->cycle.ModeWord, -1) << "the caller's call ends through EndSession";
    EXPECT_GE(ClockOf(*node).SleptMillis(), kLockWaitMillis);
    EXPECT_GE(kLockWaitMillis, 5 * 60 * 1000) << "minutes: a registration holds a block";
    EXPECT_FALSE(node->cycle.core.MessageFileLocked);
    // LockMessage draws LM before it tries, so the text has to be put back to UM when the wait
    // fails.
    EXPECT_EQ(node->cycle.core.LockStateText, "UM UU UB UD");
    const std::string said = "Shared files are held by another node - ending the call\r\n";
    EXPECT_EQ(seen.port->output(), said) << "the caller is told";
    EXPECT_EQ(seen.console->text(), said) << "and so is the sysop";
    // The minutes in the message come from the bound: 600000 / 60000 = 10.
    const std::string log = ReadFile(dir_ + "/CALLERS.LOG");
    EXPECT_NE(log.find("Lock not had within 10 minutes: message file MESSAGES"), std::string::npos)
        << log;

    // The holder still has the lock, so this try fails as well, and reporting the failure must not
    // turn -6 into -1.
    node->cycle.ModeWord = -6;
    NodeLock(*node, LockAction::LockMessageFile);
    EXPECT_EQ(node->cycle.ModeWord, -6) << "a negative outcome already there stays";
  }
}

TEST_F(NodeLockTest, ReopenReleasesTheMessageFileAndOpensItAgain) {
  Seen seen;
  auto node = MakeNode(3, &seen);
  auto other = MakeNode(3);
  ASSERT_EQ(NodeLock(*node, LockAction::LockMessageFile), LockOutcome::Done);
  // The action closes file 1, releases the lock and opens the file again, in that order, so that
  // another node cannot take the lock before the written data is out.
  EXPECT_EQ(NodeLock(*node, LockAction::ReopenAndRelease), LockOutcome::Done);
  EXPECT_TRUE(node->files->IsOpen(1)) << "the message file is open again";
  EXPECT_FALSE(node->cycle.core.MessageFileLocked);
  // Asks through a second node, because the flag and the text of the first could be cleared while
  // the lock itself remained.
  EXPECT_EQ(NodeLock(*other, LockAction::LockMessageFile), LockOutcome::Done)
      << "and no longer locked";
  EXPECT_EQ(node->cycle.core.LockStateText, "UM UU UB UD");
  EXPECT_EQ(node->cycle.ModeWord, 2);
}

TEST_F(NodeLockTest, FlagFileIsMadeOnceAndOutlivesOtherOpens) {
  ASSERT_EQ(mkdir((dir_ + "/MSGS").c_str(), 0777), 0);
  auto a = MakeNode(6);
  auto b = MakeNode(6);
  // The flag file goes into the directory part of this name, C:\MSGS\, which is MSGS below the
  // board directory on the host.
  a->config.MessagesFileName = b->config.MessagesFileName = "C:\\MSGS\\MESSAGES";
  CreateIbmFlags(*a);
  EXPECT_TRUE(a->cycle.core.ShareActive);
  EXPECT_EQ(a->cycle.ErrorCode, 0);
  std::string path = dir_ + "/MSGS/IBMFLAGS";
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, std::string(6, '\0')) << "three 2-byte records of 0";

  ASSERT_EQ(NodeLock(*a, LockAction::LockMessageFile), LockOutcome::Done);
  // Any other open and close of the flag file - a macro on file 6 in the original -
  // leaves the lock where it is.
  int fd = ::open(path.c_str(), O_RDWR);
  // Classic POSIX record locks end as soon as the process closes any descriptor of the file. Locks
  // of an open file description do not, and this open and close depends on that.
  ASSERT_GE(fd, 0);
  ::close(fd);
  CreateIbmFlags(*a);  // again within the cycle: the held description stays
  EXPECT_EQ(NodeLock(*b, LockAction::LockMessageFile), LockOutcome::NotHad);

  // Replacing the cycle destroys the lock files it holds, and closing their descriptions ends the
  // locks without an unlock call.
  a->cycle = CycleState{};  // a new cycle closes the node's files, and its locks end
  b->cycle.ModeWord = 0;
  EXPECT_EQ(NodeLock(*b, LockAction::LockMessageFile), LockOutcome::Done);
}

TEST_F(NodeLockTest, FlagFileThatCannotBeMadeIsReported) {
  Seen seen;
  auto node = MakeNode(6, &seen);
  node->config.MessagesFileName = "NOSUCH\\MESSAGES";
  CreateIbmFlags(*node);
  EXPECT_EQ(node->cycle.ErrorCode, 76);
  // With no flag file open, LockRecordRetry tries to make it once more and then reports failure.
  // This differs from a named lock, where a file that cannot be reached counts as had.
  EXPECT_EQ(NodeLock(*node, LockAction::LockMessageFile), LockOutcome::NotHad)
      << "no flag file: no lock, no change";
  EXPECT_EQ(node->cycle.ModeWord, -1);
}

TEST_F(NodeLockTest, DetectEnvironment) {
  struct Case {
    const char* what;
    EnvironmentAnswers answers;
    int networkType;
    int networkTypeAfter;
    const char* dos;
    const char* os2;
    const char* desqview;
    const char* shown;
    // The ShareActive expected afterwards, not the machine's answer about SHARE.
    bool share;
  };
  // A major version of 10 or more means OS/2 and is divided by ten: 20 and 10 become "2.10". The
  // DESQview answer is set too, to show that it is passed over once the type has become 7.
  EnvironmentAnswers os2;
  os2.dosMajor = 20;
  os2.dosMinor = 10;
  os2.desqview = true;
  // The DOS version keeps its defaults, which is why these cases expect "6.22".
  EnvironmentAnswers dv;
  dv.desqview = true;
  dv.desqviewMajor = 2;
  dv.desqviewMinor = 60;
  // With DESQview the SHARE decision works with method 4, so ShareActive stays false for types 1
  // and 6 although SHARE is reported, while NetworkType itself does not change.
  const Case cases[] = {
      {"OS/2 with DESQview configured", os2, 4, 7, "", "2.10", "", "SHARE detected!\r\n", true},
      {"DESQview and SHARE, no lock", dv, 1, 1, "6.22", "", "2.60",
       "DESQview detected!\r\nSHARE detected!\r\n", false},
      {"DESQview and SHARE, record locks", dv, 6, 6, "6.22", "", "2.60",
       "DESQview detected!\r\nSHARE detected!\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    auto node = MakeNode(c.networkType, &seen);
    DetectEnvironment(*node, c.answers);
    EXPECT_EQ(node->config.NetworkType, c.networkTypeAfter);
    EXPECT_EQ(node->cycle.core.DosVersionText, c.dos);
    EXPECT_EQ(node->cycle.core.Os2VersionText, c.os2);
    EXPECT_EQ(node->cycle.core.DesqviewVersionText, c.desqview);
    EXPECT_EQ(seen.console->text(), c.shown);
    EXPECT_EQ(node->cycle.core.ShareActive, c.share);
  }

  // Linux answers: DOS 6.22, SHARE present; ShareActive unless the method is 3 or 4.
  for (int type : {1, 2, 3, 4, 5, 6, 7}) {
    // Console text adds up, so each type gets a new node and the message is expected once.
    Seen seen;
    auto node = MakeNode(type, &seen);
    DetectEnvironment(*node);
    EXPECT_EQ(node->cycle.core.DosVersionText, "6.22");
    EXPECT_EQ(node->config.NetworkType, type);
    EXPECT_EQ(seen.console->text(), "SHARE detected!\r\n");
    EXPECT_EQ(node->cycle.core.ShareActive, type != 3 && type != 4) << type;
  }
}

TEST_F(NodeLockTest, TimeSliceNetworkAndShareable) {
  auto node = MakeNode(1);
  GiveUpTimeSlice(*node);
  ReleaseTimeSlice(*node);
  EXPECT_EQ(ClockOf(*node).SleepCount(), 2);
  EXPECT_EQ(ClockOf(*node).SleptMillis(), 2 * kTimeSliceMillis);
  EXPECT_EQ(TestNetworkPresent(), FalseValue);
  // The temporary stream closes at the end of this statement, so the file is there before the next
  // call looks for it.
  std::ofstream(dir_ + "/UPLOAD.ZIP") << "x";
  EXPECT_EQ(SetShareable(*node, "UPLOAD.ZIP"), 0);
  EXPECT_EQ(SetShareable(*node, "MISSING.ZIP"), -1);
}

// ---- Between processes: the other node is morv-lock-peer, a process of its own. ----

class Peer {
 public:
  // Starts the peer with its standard input and output on two pipes. MORV_BUILD names the
  // directory of the program, else the current one is used. When a pipe cannot be made, pid_ stays
  // -1 and the destructor has nothing to end.
  Peer(const std::string& dir, int networkType) {
    const char* build = std::getenv("MORV_BUILD");
    std::string program = std::string(build ? build : ".") + "/morv-lock-peer";
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the started program; the copies that dup2
    // puts on 0 and 1 do not carry the flag and stay open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::string type = std::to_string(networkType);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // Every other descriptor of the test - the lock descriptions too - is close-on-exec.
      execl(program.c_str(), program.c_str(), dir.c_str(), type.c_str(), (char*)nullptr);
      // Reached when execl fails. _exit leaves without running the test program's exit handlers or
      // flushing its copied buffers, and Ask then answers "peer ended".
      _exit(127);
    }
    // The parent gives up the child's ends: with its own copy of out[1] open, a read would not see
    // the end of the pipe when the peer dies.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Peer() {
    if (pid_ <= 0) return;
    Send("quit");
    close(to_);
    close(from_);
    int status = 0;
    // Waits until the process has gone, so that its locks have ended before the next peer starts
    // on the same board.
    waitpid(pid_, &status, 0);
  }
  // One command, one answer line.
  std::string Ask(const std::string& command) {
    Send(command);
    std::string line;
    char c;
    for (;;) {
      // A generous guard against a broken peer; it never decides a passing test.
      pollfd p{from_, POLLIN, 0};
      // The 30 seconds apply to each byte, not to the whole line.
      if (poll(&p, 1, 30000) <= 0) return "no answer";
      // One byte at a time, so nothing after the newline is read and no buffer has to be kept
      // between two calls.
      if (read(from_, &c, 1) != 1) return "peer ended";
      if (c == '\n') return line;
      line += c;
    }
  }

 private:
  void Send(const std::string& command) {
    std::string text = command + "\n";
    // A peer that has died shows up here as a failed write, provided SIGPIPE is ignored, as the
    // tests that use Peer arrange first.
    if (write(to_, text.data(), text.size()) < 0) ADD_FAILURE() << "peer gone";
  }
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

struct Contention {
  const char* what;
  LockAction lock;
  LockAction release;
  const char* arg;  // record number or append target, as the peer takes it
};

// Record 6 gives 1.5 + 0.26 = 1.76, which rounds to block 2.
const Contention kContentions[] = {
    {"message file", LockAction::LockMessageFile, LockAction::ReleaseMessageFile, ""},
    {"user file", LockAction::LockUserFile, LockAction::ReleaseUserFile, ""},
    {"user block", LockAction::LockUserBlock, LockAction::ReleaseUserBlock, "6"},  // block 2
    {"append", LockAction::LockAppend, LockAction::ReleaseAppend, "ANSWERS.TXT"},
};

// Points the node at the lock the peer holds. Record 7 gives 2.01 and so block 2 too, through a
// different record than the peer's. The message and user file need nothing, since MakeNode names
// them.
void SetArg(Node& node, const Contention& c) {
  // The same block as the peer's record 6.
  if (c.lock == LockAction::LockUserBlock) node.cycle.caller.CallerRecordNumber = 7;
  if (c.lock == LockAction::LockAppend) node.cycle.core.AppendLockTarget = c.arg;
}

// Runs the body for four locks under two methods, eight rounds, each with a new peer and a new
// node. The peer ends with its round, and its locks with it.
template <class Body>
void NodeLockTest::WhilePeerHoldsEachLock(Body body) {
  // Without this, writing to a peer that has died would kill the test program instead of making
  // write fail.
  signal(SIGPIPE, SIG_IGN);
  for (int type : {3, 6}) {
    for (const Contention& c : kContentions) {
      SCOPED_TRACE(std::string(c.what) + ", network type " + std::to_string(type));
      Peer peer(dir_, type);
      // The space belongs to the argument, so the commands read "lock 3" or "lock 6 6".
      std::string arg = *c.arg ? std::string(" ") + c.arg : "";
      // Fatal on purpose: if the peer does not hold the lock, the body would prove nothing.
      ASSERT_EQ(peer.Ask("lock " + std::to_string(int(c.lock)) + arg).substr(0, 4), "done");
      auto node = MakeNode(type);
      SetArg(*node, c);
      body(c, peer, arg, *node);
    }
  }
}

TEST_F(NodeLockTest, SecondProcessWaitsAndGetsTheLockWhenTheFirstLetsGo) {
  WhilePeerHoldsEachLock([](const Contention& c, Peer& peer, const std::string& arg, Node& node) {
    FakeClock& clock = ClockOf(node);
    std::string released;
    // The hook runs inside the node's own wait, so the peer lets go at a fixed point and the order
    // does not depend on real time.
    clock.SetSleepHook([&] {
      // The node is waiting: the lock is held. Now the peer lets go.
      if (clock.SleepCount() == 2) {
        // Kept for a check after the wait; if the second sleep never came, it would still be empty
        // and that check would fail.
        released = peer.Ask("lock " + std::to_string(int(c.release)) + arg);
      }
    });
    EXPECT_EQ(NodeLock(node, c.lock), LockOutcome::Done);
    // The try that follows the second sleep succeeds; a third sleep would mean the release had
    // gone unnoticed.
    EXPECT_EQ(clock.SleepCount(), 2) << "waited until the peer released, then had it";
    EXPECT_EQ(released.substr(0, 4), "done");

    // And now the peer is the one kept out.
    EXPECT_EQ(peer.Ask("try " + std::to_string(int(c.lock)) + arg).substr(0, 6), "nothad");
    NodeLock(node, c.release);
    EXPECT_EQ(peer.Ask("try " + std::to_string(int(c.lock)) + arg).substr(0, 4), "done");
  });
}

TEST_F(NodeLockTest, LockHeldByAnotherProcessIsNotHadWithinTheBound) {
  WhilePeerHoldsEachLock([](const Contention& c, Peer&, const std::string&, Node& node) {
    EXPECT_EQ(NodeLock(node, c.lock), LockOutcome::NotHad);
    EXPECT_EQ(node.cycle.ModeWord, -1);
    EXPECT_GE(ClockOf(node).SleptMillis(), kLockWaitMillis);
    // The upper limit shows that the wait ends soon after its bound and is not started a second
    // time.
    EXPECT_LT(ClockOf(node).SleptMillis(), kLockWaitMillis + 1000);
  });
}

TEST_F(NodeLockTest, ChildProgramStartedWhileALockIsHeldDoesNotHoldIt) {
  signal(SIGPIPE, SIG_IGN);
  for (int type : {3, 6}) {
    SCOPED_TRACE("network type " + std::to_string(type));
    auto node = MakeNode(type);
    ASSERT_EQ(NodeLock(*node, LockAction::LockMessageFile), LockOutcome::Done);
    Peer child(dir_, type);  // forked and exec'd while the lock is held, as a door is
    EXPECT_EQ(child.Ask("try 3").substr(0, 6), "nothad");
    // The node's descriptions close (a new cycle) without any explicit unlock. Had the child
    // inherited one, the lock would live on in the child and it could not take it.
    if (type == 3) {
      // Type 3 loses its locks through a fresh cycle and type 6 through DropAllLocks; both work by
      // closing the descriptions.
      node->cycle = CycleState{};
    } else {
      DropAllLocks(*node);  // as main does when the program ends from inside a call
      EXPECT_EQ(node->cycle.core.LockStateText, "UM UU UB UD");
    }
    // The child can take the lock as soon as the node's descriptions are closed, which shows that
    // it holds no copy of them.
    EXPECT_EQ(child.Ask("try 3").substr(0, 4), "done");
  }
}

}  // namespace
}  // namespace morv
