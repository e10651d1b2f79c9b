/*
 * Checks the steps a download request passes before its transfer: speed, time estimate, time
 * check, opening for sending and the AutoLogOff prompt. Most tests share RequestTest, whose node
 * has a known speed and ten minutes left; they queue the caller's answers or set the node's
 * fields, call a function, then read the screen output and the node's lists. TakeOutput empties
 * the output it hands over, so each look covers just what was sent since the one before.
 */
#include "files/download_request.h"

#include <gtest/gtest.h>

#include "core/node.h"
#include "platform/real.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The rates stand in index order, so index k is expected[k - 1]. Each is asked for with both
// signs, because the lookup goes by the size of the number and not by its sign.
TEST(TransferSpeed, EveryIndexOfTheTable) {
  const int expected[] = {30, 45, 120, 240, 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400, 2640, 2880, 3840, 5760};
  for (int k = 1; k <= 17; ++k) {
    EXPECT_EQ(TransferCharsPerSecond(-k), expected[k - 1]) << k;
    EXPECT_EQ(TransferCharsPerSecond(k), expected[k - 1]) << k;
  }
  // 0 and 18 lie just outside the two ends of the table.
  for (int k : {0, 18, -18, 32767}) EXPECT_EQ(TransferCharsPerSecond(k), 0) << k;
}

class RequestTest : public ::testing::Test {
 protected:
  RequestTest() {
    f.node.cycle.terminal.TransferSpeedIndex = -7;  // 9600 bps: 960 cps
    f.node.cycle.core.TimeCheckSuspended = true;
    // Ten minutes are the base of the limits below: with 5 directory minutes a refusal reports
    // "have 15".
    f.node.cycle.core.SessionAllowedSeconds = 10 * 60;
    // With the bank closed a short estimate goes straight to the refusal, with no offer that would
    // wait for an answer.
    f.node.cycle.core.TimeBankDisabled = true;
  }
  TerminalFixture f;
};

TEST_F(RequestTest, EstimateShowsSizeAndTime) {
  // 960 blocks of 128 bytes at 960 cps and efficiency 0.8: 160 seconds.
  EXPECT_DOUBLE_EQ(EstimateTransferTime(f.node, 960, 122880, 128, 0.8, true), 160);
  std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find(" 960 blocks  122880 bytes"), std::string::npos) << out;
  EXPECT_NE(out.find(" 2 min, 40 sec (approx)"), std::string::npos) << out;
  // An empty file: its size only; a quiet estimate: nothing.
  EXPECT_EQ(EstimateTransferTime(f.node, 0, 0, 128, 0.8, false), 0);
  out = f.port->TakeOutput();
  EXPECT_NE(out.find(" 0 bytes"), std::string::npos) << out;
  EXPECT_EQ(out.find("Transfer Time"), std::string::npos) << out;
  // Quiet drops the display alone: the seconds still come back, so a caller can add them up.
  EXPECT_DOUBLE_EQ(EstimateTransferTime(f.node, 960, 122880, 128, 0.8, true, true), 160);
  EXPECT_EQ(f.port->TakeOutput(), "");
}

TEST_F(RequestTest, TimeCheckCountsTheDirectoryMinutesAndRefusesWhenShort) {
  LibraryState& library = f.node.cycle.library;
  library.MarkedFiles = "BIG.ZIP\r";
  library.PendingMarkedFiles = "MORE.ZIP\r";
  // 10 minutes left: an estimate of 8:59 needs 9.
  EXPECT_TRUE(CheckRequestTime(f.node, "BIG.ZIP", 539));
  library.DirectoryTimeExtra = 5;
  // The need is the whole minutes of the estimate plus one: 899 seconds need 14 + 1 = 15 and pass,
  // 900 need 15 + 1 = 16 and are refused.
  EXPECT_TRUE(CheckRequestTime(f.node, "BIG.ZIP", 14 * 60 + 59));
  EXPECT_EQ(library.MarkedFiles, "BIG.ZIP\r");
  EXPECT_FALSE(CheckRequestTime(f.node, "BIG.ZIP", 15 * 60));
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("BIG.ZIP Not enough time left!  Need 16  have 15 mins."), std::string::npos) << out;
  EXPECT_NE(out.find("Time Bank NOT available now!"), std::string::npos) << out;
  EXPECT_EQ(library.MarkedFiles, "");
  EXPECT_EQ(library.PendingMarkedFiles, "");
}

TEST_F(RequestTest, ABatchShortOfTimeLogsEachFileAndARatioRefusalEachName) {
  ScratchCallersLog log{f.node};
  f.node.cycle.library.DirectoryTimeExtra = 5;
  EXPECT_TRUE(CheckBatchRequestTime(f.node, {"A.ZIP", "B.ZIP"}, 14 * 60 + 59));
  EXPECT_FALSE(CheckBatchRequestTime(f.node, {"A.ZIP", "B.ZIP"}, 15 * 60));
  EXPECT_NE(f.port->TakeOutput().find("Not enough time left!  Need 16 mins. & have 15"), std::string::npos);
  LogRatioRefusal(f.node, {"C.ZIP"});
  // The log has its own wording ("minutes left", no "mins."), and a batch gives one line a file
  // with the need of the whole batch in each.
  const std::vector<std::string> expected{"A.ZIP Not enough minutes left!  Need 16  have 15",
                                          "B.ZIP Not enough minutes left!  Need 16  have 15",
                                          "C.ZIP Exceeds Users Ratio"};
  EXPECT_EQ(log.Lines(), expected);
}

// A file is opened when it is sent: one gone since it was found, or no plain file, is
// omitted with a word to the caller and the log. The block engine follows the protocol;
// the file's line joins the batch list and its details the ".DET" file.
TEST_F(RequestTest, OpenFileForSendingOmitsWhatCannotBeOpenedAndListsTheRest) {
  ScratchCallersLog log{f.node};
  const ScratchDir& board = log.dir();
  board.MakeDir("FILES");
  // A directory with an archive's name exists but is no plain file, so it must be omitted like the
  // missing one.
  board.MakeDir("FILES/SUB.ZIP");
  // One byte over a 1024-byte block, so that a partial last block shows in the count.
  board.Write("FILES/A.ZIP", std::string(1025, 'a'));
  board.Write("FILES/B.ZIP", std::string(10, 'b'));
  f.node.cycle.core.NodeWorkPath = "C:\\";
  f.node.cycle.core.commandLine.NodeId = "1";
  TransferState& x = f.node.cycle.library.transfer;
  x.EstimateBlockSize = 1024;
  x.TransferEfficiency = 0.8;
  SendingFile sending;
  for (const char* name : {"GONE.ZIP", "SUB.ZIP"}) {
    EXPECT_FALSE(OpenFileForSending(f.node, name, std::string("C:\\FILES\\") + name, true, sending)) << name;
    EXPECT_NE(f.port->TakeOutput().find(std::string("Unable to access ") + name + " - File Omitted"), std::string::npos);
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Unable to access GONE.ZIP - File Omitted",
                                                   "Unable to access SUB.ZIP - File Omitted"}));

  struct Case {
    const char* letter;
    char header;
    int block;
  };
  for (const Case& c : {Case{"Y", 2, 1024}, Case{"X", 1, 128}, Case{"C", 1, 128}, Case{" ", 1, 128}}) {
    x.ProtocolLetter = c.letter;
    // Cleared so that the header left by the case before cannot pass for this one's.
    x.BlockHeaderChar = 0;
    // Each pass begins the lists afresh, so four openings of A.ZIP leave one line for it.
    ASSERT_TRUE(OpenFileForSending(f.node, "A.ZIP", "C:\\FILES\\A.ZIP", true, sending)) << c.letter;
    EXPECT_EQ(x.BlockHeaderChar, c.header) << c.letter;
    EXPECT_EQ(x.TransferBlockSize, c.block) << c.letter;
  }
  // 1025 bytes are two blocks of 1024 (the part counts): 2 / 960 * 1024 / 0.8 seconds.
  EXPECT_EQ(sending.bytes, 1025);
  // The count goes by EstimateBlockSize: the last case left TransferBlockSize at 128, which would
  // give 9 blocks.
  EXPECT_EQ(sending.blocks, 2);
  EXPECT_EQ(LRound(sending.seconds), 3);
  // Without freshList the line is added after A.ZIP. Ten bytes are one block: 1 / 960 * 1024 / 0.8
  // = 1.33 seconds, listed as 0:01.
  ASSERT_TRUE(OpenFileForSending(f.node, "B.ZIP", "C:\\FILES\\B.ZIP", false, sending));
  const std::string list = board.Read("NFDN1");
  EXPECT_EQ(list, board.path() + "/FILES/A.ZIP\r\n" + board.path() + "/FILES/B.ZIP\r\n");
  EXPECT_EQ(board.Read("NFDN1.DET"), "A.ZIP          1025        0:03\r\n"
                                     "B.ZIP          10          0:01\r\n");
  EXPECT_EQ(f.port->TakeOutput(), "") << "silent";
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

TEST_F(RequestTest, AutoLogoffMenuChoices) {
  LibraryState& library = f.node.cycle.library;
  f.node.cycle.caller.ExpertMode = true;
  std::vector<std::string> request = {"A.ZIP"};

  f.port->QueueInput("g\r");
  EXPECT_EQ(RunAutoLogoffMenu(f.node, request, true), AutoLogoffChoice::Continue);
  EXPECT_TRUE(f.node.cycle.terminal.AutoLogoffRequested);
  EXPECT_NE(f.port->TakeOutput().find("AutoLogOff command: A,[C],E,G,M,?,H"), std::string::npos);

  // A bare return takes the bracketed default, C.
  f.port->QueueInput("\r");
  EXPECT_EQ(RunAutoLogoffMenu(f.node, request, true), AutoLogoffChoice::Continue);

  library.MarkedFiles = "A.ZIP\r";
  library.PendingMarkedFiles = "B.ZIP\r";
  f.port->QueueInput("a\r");
  EXPECT_EQ(RunAutoLogoffMenu(f.node, request, true), AutoLogoffChoice::Abort);
  // Abort puts the pending names behind those still marked.
  EXPECT_EQ(library.MarkedFiles, "A.ZIP\rB.ZIP\r");

  // One marked file: the edit offers to remove it.
  f.port->QueueInput("e\ry\r");
  EXPECT_EQ(RunAutoLogoffMenu(f.node, request, true), AutoLogoffChoice::RequestEmptied);
  EXPECT_TRUE(request.empty());
  EXPECT_NE(f.port->TakeOutput().find("Remove the Marked File ([Y],N)"), std::string::npos);

  EXPECT_EQ(library.MarkedFiles, "B.ZIP\r") << "only that name unmarked";

  // A batch: the names kept become the request; those left out are no longer marked.
  request = {"A.ZIP", "B.ZIP", "C.ZIP"};
  library.MarkedFiles = "X.ZIP\rB.ZIP\r";
  library.PendingMarkedFiles = "A.ZIP\rC.ZIP\r";
  // In turn: E, yes to editing, keep A.ZIP, drop B.ZIP, keep C.ZIP, then C to go on with the two
  // left.
  f.port->QueueInput("e\ry\ry\rn\ry\rc\r");
  EXPECT_EQ(RunAutoLogoffMenu(f.node, request, true), AutoLogoffChoice::Continue);
  EXPECT_EQ(request, (std::vector<std::string>{"A.ZIP", "C.ZIP"}));
  // X.ZIP was not in the request, so the edit leaves its mark alone.
  EXPECT_EQ(library.MarkedFiles, "X.ZIP\r");
  EXPECT_EQ(library.PendingMarkedFiles, "A.ZIP\rC.ZIP\r");
}

}  // namespace
}  // namespace morv
