/*
 * Runs whole download and upload requests against a board in a scratch directory, then checks what
 * the caller saw, the files on disk, the callers log and the counters. A test fills the request
 * words, scripts the caller and calls Run, which enters the file section with a code and leaves
 * the result in the same field. The caller is scripted as text waiting in the line's inbox, or as
 * a peer that is called with the bytes the node writes and returns the reply. Receiver and Sender
 * play the far end of a block transfer, Answers the far end of a dialogue. Counters, marks and
 * written text stay on a fixture between requests, so a test that runs a second one clears the
 * written text first.
 */
#include "transfers/transfer_flow.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "files/file_section.h"
#include "platform/locks.h"
#include "tests/support/peer_port.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/protocols.h"
#include "transfers/xmodem.h"

namespace morv {
namespace {

// The bytes run 3, 8, 13 and so on. As 5 is odd, 256 bytes pass through each byte value once
// before the run repeats, so control characters such as CAN and Ctrl-Z occur inside the data too.
// A shorter pattern is the beginning of a longer one, so two files made this way differ by their
// length alone.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 5 + 3) & 0xFF);
  return s;
}

// A hit is a part of one line, so callers name just the stable words and leave out whatever stands
// around them in the log. Text that runs over two lines is not found.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

// A board in a scratch directory: download paths C:\FILES\ and the upload area C:\UPLOAD\,
// a plain upload directory file, a caller of level 50 on a scripted line.
struct FlowFixture : TerminalFixture {
  // Borrowed: the node's platform owns the port, and this pointer is good for as long as the node
  // keeps that port.
  PeerPort* line;
  // Takes the node of the base class, which is built before the members, so the log can be tied to
  // it here.
  ScratchCallersLog log{node};
  const ScratchDir& board() { return log.dir(); }

  // Bytes the peer sends once the node next waits (a receiver's first request, which a
  // node drops when it comes before its wait).
  std::string later;

  FlowFixture() {
    auto p = std::make_unique<PeerPort>();
    // The raw pointer has to be taken before the move; afterwards p is empty.
    line = p.get();
    node.platform.port = std::move(p);
    // A sleep of the node is the sign that it has begun to wait, so the held-back bytes go into
    // the inbox then. Clearing them at once keeps a second sleep from delivering them again.
    clock->SetSleepHook([this] {
      line->inbox += later;
      later.clear();
    });
    NodeConfig& c = node.config;
    c.DownloadPaths = {"C:\\FILES\\", "C:\\UPLOAD\\"};
    c.DownloadPathCount = 2;
    c.UploadPath = "C:\\UPLOAD";
    c.UploadDirFileName = "C:\\DIRS\\UPLOADS.DIR";
    c.FmsDirectoryName = "C:\\DIRS\\";
    c.DirExtension = "DIR";
    c.HelpFilePrefix = "C:\\HELP\\";
    c.DefaultArchiveExtension = "ZIP";
    c.DescriptionWidth = 45;
    c.KeyboardTimeout = 60;
    // The caller's level of 50 lies above this limit and below the limits of 100 that follow. The
    // overwrite test depends on it: the caller there is asked and may answer Y.
    c.OverwriteSecurity = 10;
    c.DuplicateEntrySecurity = 100;
    c.PersonalUploadSecurity = 100;
    c.CategoryQuestionSecurity = 100;
    c.ExtendedDescriptionSecurity = 100;
    c.UseDosFileCalls = -1;
    c.LastDownloadPathSecurity = 100;
    node.cycle.core.NodeWorkPath = "C:\\WORK\\";
    // The session begins at the present clock time with 3600 seconds, so a request starts with 60
    // minutes left. The batch time test counts on that figure.
    node.cycle.core.SessionStartTimer = clock->Now().SecondsSinceMidnight();
    node.cycle.core.SessionAllowedSeconds = 3600;
    node.cycle.caller.CallerSecurity = 50;
    node.cycle.caller.MainCountersTaken = true;  // as the logon leaves them
    node.cycle.caller.CallerName = "JANE CALLER";
    node.cycle.caller.DefaultProtocol = "N";
    node.cycle.caller.ExpertMode = true;
    node.cycle.terminal.PageLength = 0;
    board().MakeDir("FILES");
    board().MakeDir("UPLOAD");
    board().MakeDir("DIRS");
    board().MakeDir("WORK");
    board().MakeDir("HELP");
    // The upload directory starts empty, so a new entry is found at offset 0 of the file.
    board().Write("DIRS/UPLOADS.DIR", "");
  }

  // The words of a request as the command line left them (entry 10 and the upload's list).
  void Words(const std::vector<std::string>& words) {
    // The word slots count from 1. {"FILE.ZIP", "X"} goes to InputWords[1] and [2], with WordIndex
    // 1 and both limits 2. Slots above the limit keep what an earlier request put there, so the
    // limits must be set along with the words.
    TerminalState& t = node.cycle.terminal;
    for (std::size_t i = 0; i < words.size(); ++i) t.InputWords[i + 1] = words[i];
    t.WordIndex = 1;
    t.WordLimit = static_cast<int16_t>(words.size());
    t.InputWordCount = static_cast<int16_t>(words.size());
  }
  // The code must be set before the call, since it tells the file section which entry to run. The
  // same field holds the outcome afterwards, such as FileResultDone.
  void Run(int16_t code) {
    node.cycle.core.FileSectionCode = code;
    RunFileSection(node);
  }
  TransferState& x() { return node.cycle.library.transfer; }
};

// Continues at the AutoLogOff menu (or answers it from `menu`, one answer a file), then
// answers the banner with the request character, each block with ACK, EOT with ACK; file
// after file.
struct Receiver {
  Receiver(char s, std::string* l, std::vector<std::string> m = {}) : start(s), later(l), menu(std::move(m)) {}
  // The request character that opens the transfer: NAK asks for checksum blocks, "C" for CRC
  // blocks.
  char start;
  std::string* later;
  std::vector<std::string> menu;
  std::string data;
  // One entry for each transfer begun, padding included. `data` holds the same bytes run together.
  std::vector<std::string> files = {};
  bool begun = false;
  std::string seen = {};
  std::string operator()(std::string_view bytes) {
    if (!begun) {
      seen += bytes;
      const std::size_t prompt = seen.find("AutoLogOff command");
      if (prompt != std::string::npos) {
        // "AutoLogOff command" is 18 characters long. Everything up to its end is dropped, so that
        // the same prompt is not answered twice and the next file's menu is seen as a new one.
        seen.erase(0, prompt + 18);
        if (menu.empty()) return "\r";
        const std::string answer = menu.front();
        menu.erase(menu.begin());
        return answer;
      }
      // The word stands in the banner that comes before the transfer. The request character goes
      // to `later` instead of being returned, because the node is not waiting for it yet and would
      // drop it.
      if (seen.find("aborts") != std::string::npos) {
        begun = true;
        seen.clear();
        files.emplace_back();
        *later += start;
      }
      return "";
    }
    // Going back to the text phase lets the next file's menu and banner be recognised. Without it
    // a second file would never be requested.
    if (bytes.size() == 1 && bytes[0] == kEot) {
      begun = false;
      return std::string(1, kAck);
    }
    // A block is told from short control bytes by its length; a 128-byte block is 132 bytes with a
    // checksum and 133 with a CRC. The data begins after three bytes: the start byte, the block
    // number and its complement. The block has to come in one piece, and its check value is not
    // looked at.
    if (bytes.size() > 100) {
      const std::string block(bytes.substr(3, bytes[0] == kStx ? 1024 : 128));
      data += block;
      files.back() += block;
      return std::string(1, kAck);
    }
    return "";
  }
};

TEST(DownloadFlow, PresetProtocolSendsWithoutAsking) {
  FlowFixture f;
  f.board().Write("FILES/FILE.ZIP", Pattern(1000));
  // NAK as the start character asks for checksum blocks, the plain form of the protocol.
  Receiver receiver{kNak, &f.later};
  // Passed by reference, because the test reads the receiver's state after the run. A copy would
  // collect the data and leave this object empty.
  f.line->peer = std::ref(receiver);
  f.Words({"FILE.ZIP", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone);
  // The 1000 bytes fill seven blocks of 128 and part of an eighth, so 8 * 128 = 1024 arrive. The
  // log line and the byte counter below must still show the file's own 1000.
  ASSERT_EQ(receiver.data.size(), 1024u);
  EXPECT_EQ(receiver.data.substr(0, 1000), Pattern(1000));
  EXPECT_EQ(f.line->written.find("Transfer Protocol"), std::string::npos) << "no question";
  EXPECT_NE(f.line->written.find("Download successful!"), std::string::npos);
  EXPECT_TRUE(Has(f.log.Lines(), "FILE.ZIP Downloaded")) << ::testing::PrintToString(f.log.Lines());
  EXPECT_NE(f.board().Read("CALLERS.LOG").find(" using X 1000"), std::string::npos);
  EXPECT_EQ(f.node.cycle.caller.MainCounters.Downloads, 1);
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
  EXPECT_EQ(f.node.cycle.caller.CallerDownloadBytes, 1000);
  // The bytes held for the request must be back at zero once they are counted as downloaded, or
  // they would weigh on the next request.
  EXPECT_EQ(f.node.cycle.library.RequestBytes, 0);
}

TEST(DownloadFlow, CancelledDownloadIsLoggedAbortedAndNotCounted) {
  FlowFixture f;
  f.board().Write("FILES/FILE.ZIP", Pattern(1000));
  bool begun = false;
  std::string seen = {};
  f.line->peer = [&](std::string_view bytes) -> std::string {
    seen += bytes;
    if (!begun && seen.find("AutoLogOff command") != std::string::npos) {
      seen.clear();
      return "\r";
    }
    if (!begun && seen.find("aborts") != std::string::npos) {
      begun = true;
      // The CRC request waits for the node's next sleep, for the same reason as in Receiver.
      f.later = "C";
      return "";
    }
    // Two CAN bytes cancel the transfer. They answer the first block, so the node has already sent
    // data when it stops, and still neither counter may rise.
    return bytes.size() > 100 ? std::string(2, kCan) : std::string();
  };
  // The name is typed without an extension; the log line shows that the default archive extension
  // ZIP was added.
  f.Words({"FILE", "C"});
  f.Run(FileCodeDownloadWords);
  EXPECT_TRUE(Has(f.log.Lines(), "FILE.ZIP Aborted")) << ::testing::PrintToString(f.log.Lines());
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 0);
  EXPECT_EQ(f.node.cycle.caller.CallerDownloadBytes, 0);
}

TEST(DownloadFlow, AsciiSendsTextAndRefusesBinaries) {
  FlowFixture f;
  f.board().Write("FILES/README.TXT", "Hello\r\nWorld\r\n");
  f.board().Write("FILES/GAME.ZIP", "PK");
  f.board().Write("FILES/DATA.CQM", "xx");
  f.line->inbox = "\r\r";  // on at the AutoLogOff menu, then the key that starts the send
  f.Words({"README.TXT", "A"});
  f.Run(FileCodeDownloadWords);
  const std::string& out = f.line->written;
  const std::size_t text = out.find("World");
  ASSERT_NE(text, std::string::npos);
  // The search starts at the last line of the text, so the Ctrl-Z and the five bells must come
  // after the file's contents and not just anywhere in the output.
  EXPECT_NE(out.find(std::string("\x1a") + "\a\a\a\a\a", text), std::string::npos);
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
  // Two ways to be binary: ZIP as an archive extension and CQM through its second letter "Q". The
  // counter checked after the loop stays at the 1 of the text file.
  for (const char* binary : {"GAME.ZIP", "DATA.CQM"}) {
    f.line->written.clear();
    f.Words({binary, "A"});
    f.Run(FileCodeDownloadWords);
    EXPECT_NE(f.line->written.find("Switch to a non-ascii protocol"), std::string::npos) << binary;
  }
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
}

TEST(DownloadFlow, NotFoundIsLoggedAndAskedAgain) {
  FlowFixture f;
  // The empty line answers the question for a correct name and so ends the request. Without it the
  // node would be left waiting for input.
  f.line->inbox = "\r";
  f.Words({"NOSUCH.ZIP", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_TRUE(Has(f.log.Lines(), "NOSUCH.ZIP not found!"));
  EXPECT_NE(f.line->written.find(" Enter Correct name"), std::string::npos);
}

TEST(DownloadFlow, LocalSessionHasNoBlockProtocols) {
  FlowFixture f;
  f.board().Write("FILES/FILE.ZIP", Pattern(10));
  f.node.cycle.core.LocalSession = true;
  f.Words({"FILE.ZIP", "X"});
  f.Run(FileCodeDownloadWords);
  // A local session is read on the console, so the refusal is looked for there and not in what the
  // line wrote.
  EXPECT_NE(f.console->text().find("Protocol not available in local mode"), std::string::npos);
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 0);
}

// An outside batch protocol "Z" on the board; no test here gets as far as running it.
void AddBatchProtocol(FlowFixture& f) {
  // The letter in front of the bracket in the first field is the word that chooses the protocol in
  // a request, here Z.
  f.node.config.ProtocolDefinitionFileName = "C:\\PROTO.DEF";
  f.board().Write("NOSUCH.BAT", "");
  f.board().Write("PROTO.DEF",
                  "\"Z)modem\",0,\"SS\",\"8\",\"\",\"B\",1024,\"\",0.95,\"\",\"1=E-11\","
                  "\"C:\\NOSUCH.BAT sz\",\"C:\\NOSUCH.BAT rz\"\r\n");
}

// Answers each prompt in turn once the node has written it.
struct Answers {
  // Pairs of a prompt and its reply, in the order in which the node must ask. `next` is the pair
  // being waited for; a test compares it with the script's size to prove that each prompt came.
  std::vector<std::pair<std::string, std::string>> script;
  std::size_t next = 0;
  std::string seen = {};
  std::string operator()(std::string_view bytes) {
    seen += bytes;
    // Past the end of the script the caller falls silent, and a further question is met with no
    // input.
    if (next >= script.size()) return "";
    // Only the pair that is next is looked for. A prompt that comes out of order gets no reply,
    // and `next` stays short of the end.
    const std::size_t at = seen.find(script[next].first);
    if (at == std::string::npos) return "";
    // Text up to the end of the prompt is dropped and the rest is kept. That lets a script name
    // the same prompt twice, as with the two AutoLogOff menus below, without the first one
    // matching again.
    seen.erase(0, at + script[next].first.size());
    return script[next++].second;
  }
};

TEST(DownloadFlow, ABatchThatFitsOnlyFileByFileIsRefusedAsAWhole) {
  FlowFixture f;
  AddBatchProtocol(f);
  // At 30 characters a second 63000 bytes need 2100 seconds, 35 minutes before any overhead. One
  // file fits in the hour and two do not, so a check made file by file would let both through.
  f.node.cycle.terminal.TransferSpeedIndex = -1;  // 30 characters a second
  f.node.cycle.core.TimeBankDisabled = true;
  // About 37 minutes each of the caller's 60.
  f.board().Write("FILES/A.ZIP", Pattern(63000));
  f.board().Write("FILES/B.ZIP", Pattern(63000));
  f.Words({"A.ZIP", "B.ZIP", "Z"});
  f.Run(FileCodeDownloadWords);
  // Both files are logged with the need of the whole batch, 75 minutes, and not with their own
  // share.
  EXPECT_TRUE(Has(f.log.Lines(), "A.ZIP Not enough minutes left!  Need 75  have")) << ::testing::PrintToString(f.log.Lines());
  EXPECT_TRUE(Has(f.log.Lines(), "B.ZIP Not enough minutes left!  Need 75  have"));
  EXPECT_NE(f.line->written.find("Not enough time left!  Need 75 mins. & have"), std::string::npos);
  // The refusal has to come before the menu and before the protocol's program is started.
  EXPECT_EQ(f.line->written.find("AutoLogOff"), std::string::npos) << f.line->written;
  EXPECT_EQ(f.line->written.find("Ready to send"), std::string::npos);
}

TEST(DownloadFlow, TheAutoLogoffMenuComesBeforeTheTransferAndItsEditShowsTheDetails) {
  FlowFixture f;
  AddBatchProtocol(f);
  f.board().Write("FILES/A.ZIP", Pattern(1000));
  f.board().Write("FILES/B.ZIP", Pattern(2000));
  // The marked list is one string in which each name ends with a carriage return, the last one
  // too. The word "M" in a request stands for this list.
  f.node.cycle.library.MarkedFiles = "A.ZIP\rB.ZIP\r";
  Answers answers{{{"AutoLogOff command", "e\r"},
                   {"Edit files to download", "\r"},
                   {"Download A.ZIP (Y,[N])", "y\r"},
                   {"Download B.ZIP (Y,[N])", "n\r"},
                   {"AutoLogOff command", "a\r"}}};
  f.line->peer = std::ref(answers);
  f.Words({"M", "Z"});
  f.Run(FileCodeDownloadWords);
  // Fails when a prompt was missing or came in another order, for instance when the details were
  // not asked for file by file.
  EXPECT_EQ(answers.next, answers.script.size()) << f.line->written;
  // The batch list's detail lines: name, size, estimated time.
  EXPECT_NE(f.line->written.find("A.ZIP          1000"), std::string::npos) << f.line->written;
  EXPECT_NE(f.line->written.find("B.ZIP          2000"), std::string::npos) << f.line->written;
  // Aborted: nothing sent and the marks are kept.
  EXPECT_EQ(f.line->written.find("Ready to send"), std::string::npos);
  EXPECT_NE(f.node.cycle.library.MarkedFiles.find("A.ZIP\r"), std::string::npos);
}

// The node's own protocols offer the menu before each file. M)ark starts the request again
// with the new marks in front; G)oodbye is kept for after the transfer; every marked file
// sent leaves the marked list.
TEST(DownloadFlow, XmodemOffersTheAutoLogoffMenuAndMarkMoreStartsTheRequestAgain) {
  FlowFixture f;
  f.board().Write("FILES/A.ZIP", Pattern(300));
  f.board().Write("FILES/B.ZIP", Pattern(200));
  f.board().Write("FILES/C.ZIP", Pattern(100));
  f.node.cycle.library.MarkedFiles = "A.ZIP\r";
  // The first answer chooses M)ark and gives the name to mark in one go, which starts the request
  // again before anything is sent. The second passes the menu of C.ZIP, the third chooses G)oodbye
  // at the next one. A menu after that would get a plain return.
  Receiver receiver{kNak, &f.later, {"m\rB.ZIP\r", "\r", "g\r"}};
  f.line->peer = std::ref(receiver);
  f.Words({"C.ZIP", "M", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone) << f.line->written;
  // C.ZIP as typed, then the whole marked list: B.ZIP before A.ZIP.
  ASSERT_EQ(receiver.files.size(), 3u) << f.line->written;
  EXPECT_EQ(receiver.files[0].substr(0, 100), Pattern(100));
  EXPECT_EQ(receiver.files[1].substr(0, 200), Pattern(200));
  EXPECT_EQ(receiver.files[2].substr(0, 300), Pattern(300));
  EXPECT_TRUE(f.node.cycle.terminal.AutoLogoffRequested);
  // Both lists must be empty, or files already sent would be offered again.
  EXPECT_EQ(f.node.cycle.library.MarkedFiles, "");
  EXPECT_EQ(f.node.cycle.library.PendingMarkedFiles, "");
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 3);
  EXPECT_EQ(f.line->written.find("Transfer Protocol"), std::string::npos) << "asked once at most";
}

TEST(DownloadFlow, AnAbortAtTheMenuSendsNothingAndAFailedSendKeepsTheMarkAndDropsTheWish) {
  FlowFixture f;
  f.board().Write("FILES/A.ZIP", Pattern(300));
  f.board().Write("FILES/B.ZIP", Pattern(200));
  f.node.cycle.library.MarkedFiles = "A.ZIP\rB.ZIP\r";
  Receiver receiver{kNak, &f.later, {"a\r"}};
  f.line->peer = std::ref(receiver);
  f.Words({"M", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_TRUE(receiver.files.empty());
  // The abort leaves the list as it was, in names and in order.
  EXPECT_EQ(f.node.cycle.library.MarkedFiles, "A.ZIP\rB.ZIP\r");
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 0);

  // G)oodbye, then the caller cancels the transfer: nothing counted, the mark and the
  // session stay.
  bool begun = false;
  std::string seen = {};
  // The same board goes on with a second request. The old text would otherwise be searched along
  // with the new.
  f.line->written.clear();
  f.line->peer = [&](std::string_view bytes) -> std::string {
    seen += bytes;
    if (!begun && seen.find("AutoLogOff command") != std::string::npos) {
      seen.clear();
      return "g\r";
    }
    if (!begun && seen.find("aborts") != std::string::npos) {
      begun = true;
      f.later = "C";
      return "";
    }
    return bytes.size() > 100 ? std::string(2, kCan) : std::string();
  };
  // A.ZIP is typed by name here and is also in the marked list. A successful send would take the
  // mark away, so finding it afterwards shows that the failure kept it.
  f.Words({"A.ZIP", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_TRUE(Has(f.log.Lines(), "A.ZIP Aborted")) << f.line->written;
  // The wish was set at the menu, before the transfer. It must be dropped again on failure, or the
  // caller would be logged off without the file.
  EXPECT_FALSE(f.node.cycle.terminal.AutoLogoffRequested);
  EXPECT_EQ(f.node.cycle.library.MarkedFiles, "A.ZIP\rB.ZIP\r");
}

// A wildcard search over C:\FILES\, which holds ONLY.ZIP (500 bytes) and NOTES.TXT.
void WildcardBoard(FlowFixture& f, const std::string& notes) {
  // The name and the flag are both set by hand, since the step that looks for the file at start-up
  // does not run here.
  f.node.config.WildcardSearchFileName = "C:\\WILDCARD.DEF";
  f.node.cycle.core.WildcardSearchFileExists = true;
  f.board().Write("WILDCARD.DEF", "100,9999\r\n0,C:\\FILES\\\r\n");
  f.board().Write("FILES/ONLY.ZIP", Pattern(500));
  f.board().Write("FILES/NOTES.TXT", notes);
}

// "*.ZIP" at the download: the matches listed, the one picked sent; a pattern naming the
// node's own files is a violation, "?" is refused.
TEST(DownloadFlow, AWildcardWordListsTheMatchesAndSendsThePicked) {
  FlowFixture f;
  WildcardBoard(f, "text");
  Answers answers{{{"Ex: 1 2 5-9 14", "1\r"}, {"WildCommand", "q\r"}}};
  Receiver receiver{kNak, &f.later};
  // The dialogue is tried first, and the receiver gets the bytes when the dialogue has no answer
  // for them. A piece of output that the dialogue answers is thus not seen by the receiver.
  f.line->peer = [&](std::string_view bytes) {
    const std::string answer = answers(bytes);
    return answer.empty() ? receiver(bytes) : answer;
  };
  f.Words({"*.ZIP", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_NE(f.line->written.find("ONLY.ZIP"), std::string::npos);
  ASSERT_EQ(receiver.files.size(), 1u) << f.line->written;
  EXPECT_EQ(receiver.files[0].substr(0, 500), Pattern(500));
  EXPECT_TRUE(Has(f.log.Lines(), "ONLY.ZIP Downloaded"));

  f.line->written.clear();
  // Both words are refused before a search begins, each for its own reason, and the request must
  // leave the download counter at 1. The dialogue's script is used up by now, so a match list
  // would find nobody to answer it.
  f.Words({"*.DEF", "NOTE?.TXT", "X"});
  f.Run(FileCodeDownloadWords);
  EXPECT_NE(f.line->written.find("? Character Not Allowed when Downloading"), std::string::npos);
  EXPECT_EQ(f.line->written.find("Looking for Matches"), std::string::npos) << f.line->written;
  EXPECT_TRUE(Has(f.log.Lines(), "Download *.DEF")) << ::testing::PrintToString(f.log.Lines());
  EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
}

// Words stacked after the wildcard word are still the request's after the match dialogue,
// and what the caller leaves stacked in the dialogue answers nothing after it: here a "g"
// after the "q" would otherwise choose G)oodbye at the AutoLogOff menu of the first file.
TEST(DownloadFlow, TheMatchDialogueKeepsTheRequestAndItsLeftoversAnswerNothingAfterIt) {
  FlowFixture f;
  // The notes are a 300-byte pattern here, so that the second file received can be compared as
  // well.
  WildcardBoard(f, Pattern(300));
  Answers answers{{{"Ex: 1 2 5-9 14", "1\r"}, {"WildCommand", "q g\r"}}};
  Receiver receiver{kNak, &f.later};
  f.line->peer = [&](std::string_view bytes) {
    const std::string answer = answers(bytes);
    return answer.empty() ? receiver(bytes) : answer;
  };
  f.Words({"*.ZIP", "NOTES.TXT", "X"});
  f.Run(FileCodeDownloadWords);
  ASSERT_EQ(receiver.files.size(), 2u) << f.line->written;
  EXPECT_EQ(receiver.files[0].substr(0, 500), Pattern(500));
  EXPECT_EQ(receiver.files[1].substr(0, 300), Pattern(300));
  EXPECT_TRUE(Has(f.log.Lines(), "ONLY.ZIP Downloaded"));
  EXPECT_TRUE(Has(f.log.Lines(), "NOTES.TXT Downloaded"));
  EXPECT_FALSE(f.node.cycle.terminal.AutoLogoffRequested);
  // No word may be left over once the request is done, as the next prompt would take it for an
  // answer.
  EXPECT_EQ(f.node.cycle.terminal.WordLimit, 0);
}

// Position 234 quiets downloads from the personal-files list only: the banner and the
// estimate for the first file, Ctrl-Z and "Download successful!" for the last.
TEST(DownloadFlow, AQuietPersonalDownloadSpeaksForTheFirstAndLastFileOnly) {
  struct Case {
    int16_t quiet;
    bool personal;
    std::size_t each;  // how often each text is seen
  } cases[] = {{0, true, 2}, {1, false, 2}, {1, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "quiet " << c.quiet << " personal " << c.personal);
    FlowFixture f;
    f.node.config.QuietPersonalDownloads = c.quiet;
    f.node.cycle.library.PersonalDownload = c.personal;
    f.board().Write("FILES/ONE.TXT", "first text\r\n");
    f.board().Write("FILES/TWO.TXT", "second text\r\n");
    std::string seen;
    f.line->peer = [&](std::string_view bytes) -> std::string {
      seen += bytes;
      // Both prompts are answered with a plain return wherever they turn up, so the peer works for
      // the loud and the quiet cases alike. Dropping the text up to the prompt keeps one prompt
      // from being answered again and again.
      for (const char* prompt : {"AutoLogOff command", "Press Any Key to start"}) {
        const std::size_t at = seen.find(prompt);
        if (at != std::string::npos) {
          seen.erase(0, at + std::string(prompt).size());
          return "\r";
        }
      }
      return "";
    };
    f.Words({"ONE.TXT", "TWO.TXT", "A"});
    f.Run(FileCodeDownloadWords);
    const std::string& out = f.line->written;
    const auto count = [&](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
      return n;
    };
    // Guards the counts below: a request that stopped after the first file would also show each
    // text at most once.
    ASSERT_NE(out.find("second text"), std::string::npos) << out;
    EXPECT_EQ(count("File Size"), c.each) << out;
    EXPECT_EQ(count("Transfer Time"), c.each);
    EXPECT_EQ(count("Press Any Key to start"), c.each);
    EXPECT_EQ(count("\x1a"), c.each);
    EXPECT_EQ(count("Download successful!"), c.each);
    // Quiet touches what is shown and not what is counted.
    EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 2);
  }
}

TEST(DownloadFlow, MarkMoreAtABatchStartsAgainWithTheTypedNameAndTheWholeList) {
  FlowFixture f;
  AddBatchProtocol(f);
  f.board().Write("FILES/A.ZIP", Pattern(1000));
  f.board().Write("FILES/B.ZIP", Pattern(2000));
  // The edit after the second menu is there to make the node list the batch: it has to hold the
  // typed A.ZIP and the newly marked B.ZIP. The final "a" ends the request before the program
  // would run.
  Answers answers{{{"AutoLogOff command", "m\r"},
                   {"Mark what", "B\r"},
                   {"AutoLogOff command", "e\r"},
                   {"Edit files to download", "\r"},
                   {"Download A.ZIP (Y,[N])", "y\r"},
                   {"Download B.ZIP (Y,[N])", "y\r"},
                   {"AutoLogOff command", "a\r"}}};
  f.line->peer = std::ref(answers);
  f.Words({"A.ZIP", "Z"});
  f.Run(FileCodeDownloadWords);
  EXPECT_EQ(answers.next, answers.script.size()) << f.line->written;
  EXPECT_NE(f.line->written.find("B.ZIP          2000"), std::string::npos) << f.line->written;
  EXPECT_EQ(f.line->written.find("Ready to send"), std::string::npos);
  // Only B.ZIP was marked; the typed A.ZIP does not find its way into the list.
  EXPECT_EQ(f.node.cycle.library.MarkedFiles, "B.ZIP\r");
}

// Sends `data` in 128-byte CRC blocks once the node asks; `dropAfter` blocks then drops
// the carrier (0: never).
struct Sender {
  // The port is borrowed from the fixture and is needed just to drop the carrier.
  Sender(std::string d, PeerPort* l, std::size_t drop = 0) : data(std::move(d)), line(l), dropAfter(drop) {}
  std::string data;
  PeerPort* line;
  std::size_t dropAfter = 0;
  // Blocks sent so far, and one more than the block count once the EOT has gone out.
  std::size_t next = 0;
  bool asked = false;
  std::string operator()(std::string_view bytes) {
    const bool request = bytes.size() == 1 && (bytes[0] == 'C' || bytes[0] == kNak);
    const bool ack = bytes.size() == 1 && bytes[0] == kAck;
    // Output is ignored until the node sends a lone "C" or NAK, so the text of prompts and banners
    // does not set the transfer off.
    if (!asked && !request) return "";
    asked = true;
    if (!request && !ack) return "";
    // Checked when the block before has been acknowledged. With 3, three blocks are delivered and
    // accepted, and the carrier falls in place of the fourth.
    if (dropAfter != 0 && next == dropAfter) {
      line->carrier = false;
      return "";
    }
    // Rounded up: 300 bytes give (300 + 127) / 128 = 3 blocks, 1000 bytes give 8. Empty data gives
    // none, and the EOT follows at once.
    const std::size_t blocks = (data.size() + 127) / 128;
    if (next < blocks) {
      std::string d = data.substr(next * 128, 128);
      // The last block is filled with Ctrl-Z to its full 128 bytes. That is why 300 bytes sent are
      // stored as 384.
      d.resize(128, 26);
      // Counted up before the header is built, since block numbers start at 1. The number is cut
      // to one byte and followed by its complement, so block 256 is sent as 0 and 255.
      ++next;
      std::string b;
      b += kSoh;
      b += static_cast<char>(next & 0xFF);
      b += static_cast<char>(255 - (next & 0xFF));
      b += d;
      // The CRC covers the 128 data bytes with their padding and not the three header bytes. Its
      // high byte goes first.
      BlockCheck c = ComputeBlockCheck(d);
      b += static_cast<char>(c.crcHigh);
      b += static_cast<char>(c.crcLow);
      return b;
    }
    if (next == blocks) {
      // Moves past the block count, so that the acknowledgement of the EOT gets no second EOT.
      ++next;
      return std::string(1, kEot);
    }
    return "";
  }
};

TEST(UploadFlow, ReceivedDescribedAndEntered) {
  FlowFixture f;
  Sender sender{Pattern(300), f.line};
  f.line->peer = std::ref(sender);
  // The description is asked for before the transfer, so it can wait in the inbox. The sender
  // keeps quiet until the node requests the first block.
  f.line->inbox = "A test upload of some size\r";
  f.Words({"U", "NEW.ZIP", "C"});
  f.Run(FileCodeUpload);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone) << f.line->written;
  ASSERT_TRUE(f.board().Exists("UPLOAD/NEW.ZIP")) << f.line->written;
  EXPECT_EQ(f.board().Read("UPLOAD/NEW.ZIP").size(), 384u);
  // The name the file was received under must be gone, as the checked file now has its final name.
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP.UP~"));
  const std::string dir = f.board().Read("DIRS/UPLOADS.DIR");
  // The eight characters from offset 23 are copied from the entry itself, so the comparison fixes
  // just the 23 before them: the name, the size ending in column 18 or later, and two blanks.
  EXPECT_EQ(dir.substr(0, 31), "NEW.ZIP           384  " + dir.substr(23, 8)) << dir;
  EXPECT_NE(dir.find("  A test upload of some size\r\n"), std::string::npos) << dir;
  EXPECT_TRUE(Has(f.log.Lines(), "NEW.ZIP >> uploaded <<")) << ::testing::PrintToString(f.log.Lines());
  EXPECT_NE(f.board().Read("CALLERS.LOG").find(" using C 384"), std::string::npos);
  EXPECT_EQ(f.node.cycle.caller.CallerUploads, 1);
  EXPECT_EQ(f.node.cycle.caller.CallerUploadBytes, 384);
  // The main board's counters, which the end of the call writes, rise too.
  EXPECT_EQ(f.node.cycle.caller.MainCounters.Uploads, 1);
  EXPECT_EQ(f.node.cycle.caller.MainCounters.UploadBytes, 384);
  EXPECT_NE(f.line->written.find("Thanks for the upload!"), std::string::npos);
}

TEST(UploadFlow, AbortDescriptionDropsTheFile) {
  FlowFixture f;
  // No sender is attached: the answer drops the upload at the description, before a block is asked
  // for.
  f.line->inbox = "abort\r";
  f.Words({"U", "NEW.ZIP", "C"});
  f.Run(FileCodeUpload);
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP"));
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_EQ(f.node.cycle.caller.CallerUploads, 0);
}

TEST(UploadFlow, NameTakenOnAnotherNodeIsRefused) {
  FlowFixture f;
  f.board().Write("UPLOAD/NEW.ZIP.UP~", "");
  // Plays the other node by holding a lock on the name the upload would be received under. `other`
  // lives until the end of the test, so the lock is held during the whole request.
  auto other = RangeLockFile::Open(f.board() / "UPLOAD/NEW.ZIP.UP~", false);
  ASSERT_TRUE(other && other->TryLock(0, 0));
  f.line->inbox = "A test upload of some size\r";
  f.Words({"U", "NEW.ZIP", "C"});
  f.Run(FileCodeUpload);
  EXPECT_NE(f.line->written.find("NEW.ZIP is being uploaded on another node"), std::string::npos);
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP"));
}

TEST(UploadFlow, OverwriteCutByHangUpKeepsTheOldFile) {
  FlowFixture f;
  f.board().Write("UPLOAD/NEW.ZIP", "the old file");
  // Three of eight blocks arrive, 384 of the 1000 bytes, before the carrier drops.
  Sender sender{Pattern(1000), f.line, 3};
  f.line->peer = std::ref(sender);
  // Y agrees to overwrite the file, and the description follows. The old contents survive even so,
  // because the new data goes to the receiving name and takes the final one after its checks.
  f.line->inbox = "Y\rA test upload of some size\r";
  f.Words({"U", "NEW.ZIP", "C"});
  f.Run(FileCodeUpload);
  EXPECT_EQ(f.board().Read("UPLOAD/NEW.ZIP"), "the old file");
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP.UP~"));
}

TEST(UploadFlow, AsciiUploadEndsAtCtrlKAndOneStartingWithItIsAborted) {
  FlowFixture f;
  f.line->inbox = "A plain text upload here\r";
  // The peer keeps all the text it has seen, so " ready" goes on matching. The flag makes sure the
  // text is sent once.
  bool fed = false;
  std::string seen = {};
  f.line->peer = [&](std::string_view bytes) -> std::string {
    seen += bytes;
    if (!fed && seen.find(" ready") != std::string::npos) {
      fed = true;
      return "line one\r\nline two\x0b";
    }
    return "";
  };
  f.Words({"U", "NOTES.TXT", "A"});
  f.Run(FileCodeUpload);
  ASSERT_TRUE(f.board().Exists("UPLOAD/NOTES.TXT")) << f.line->written;
  // The Ctrl-K is not stored, and the unfinished last line is given its line end.
  EXPECT_EQ(f.board().Read("UPLOAD/NOTES.TXT"), "line one\r\nline two\r\n");

  // A fresh fixture, because the first upload left NOTES.TXT on the other board and the checks
  // below want it absent.
  FlowFixture g;
  g.line->inbox = "A plain text upload here\r";
  bool fed2 = false;
  std::string seen2;
  g.line->peer = [&](std::string_view bytes) -> std::string {
    seen2 += bytes;
    if (!fed2 && seen2.find(" ready") != std::string::npos) {
      fed2 = true;
      // The hex escape ends at the "l", which is no hex digit. Text beginning with a digit or a
      // letter from a to f would be read as part of the escape and needs a split literal.
      return "\x0bline";
    }
    return "";
  };
  g.Words({"U", "NOTES.TXT", "A"});
  g.Run(FileCodeUpload);
  EXPECT_FALSE(g.board().Exists("UPLOAD/NOTES.TXT"));
  EXPECT_FALSE(g.board().Exists("UPLOAD/NOTES.TXT.UP~"));
  EXPECT_NE(g.line->written.find("Upload aborted"), std::string::npos);
}

// A bidirectional protocol "H" whose program stands in for the two ends of a real one: it
// notes each run in RUNS, logs each file of the download list as sent (status Z), and
// "receives" CALLER\UP.ZIP, when there is one, into the node's receiving directory (status H).
void AddBidirectionalProtocol(FlowFixture& f) {
  f.node.config.ProtocolDefinitionFileName = "C:\\PROTO.DEF";
  f.board().MakeDir("CALLER");
  // The arguments are the node number, the list's name behind an "@" and the upload path. The loop
  // strips the carriage return from each listed name and also takes a last line that has no line
  // end. RUNS gains one line a run, which is how the tests count runs, while the log is emptied at
  // each start.
  f.board().Write("BOTH.BAT",
                  "node=$1; list=${2#@}; updir=$3; log=XFER$node.DEF; cr=$(printf '\\r')\n"
                  "echo run >> RUNS; : > \"$log\"\n"
                  "while IFS= read -r f || [ -n \"$f\" ]; do f=${f%\"$cr\"}; [ -n \"$f\" ] || continue\n"
                  "  printf 'Z %8d 0 bps 0 cps 0 errors 0 1024 %s\\n' $(wc -c < \"$f\") \"${f##*/}\" >> \"$log\"\n"
                  "done < \"$list\"\n"
                  "if [ -f CALLER/UP.ZIP ]; then\n"
                  "  mkdir -p \"$updir/NODE${node}RECV\" && cp CALLER/UP.ZIP \"$updir/NODE${node}RECV/UP.ZIP\"\n"
                  "  printf 'H %8d 0 bps 0 cps 0 errors 0 1024 UP.ZIP\\n' $(wc -c < CALLER/UP.ZIP) >> \"$log\"\n"
                  "fi\n");
  // Sending and receiving name the same command, so the program runs alike whichever half began
  // the request.
  f.board().Write("PROTO.DEF",
                  "\"H)both ways\",0,\"SS\",\"8\",\"H\",\"B\",1024,\"\",0.95,\"\",\"1=E-11\","
                  "\"C:\\BOTH.BAT [NODE] [FILE] [UPDIR]\",\"C:\\BOTH.BAT [NODE] [FILE] [UPDIR]\"\r\n");
  f.board().Write("FILES/A.ZIP", Pattern(1000));
  // The file the caller will send. A test that wants nothing received removes it.
  f.board().Write("CALLER/UP.ZIP", Pattern(700));
}

// Counts places where the text begins, so a text that overlaps itself is counted at each start.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Chosen in a download or in an upload, the protocol is asked for once; the other half's
// dialogue gathers its names, and one run moves a file down and a file up: both counted,
// the upload described and entered.
TEST(BidirectionalFlow, EitherHalfBeginsAndOneRunMovesBoth) {
  for (const bool fromUpload : {false, true}) {
    SCOPED_TRACE(fromUpload ? "begun by an upload" : "begun by a download");
    FlowFixture f;
    AddBidirectionalProtocol(f);
    Answers answers;
    if (fromUpload) {
      // "-|" is part of what the node shows when it wants a description, and serves as the sign to
      // type one. With no protocol in the words, the question for it comes inside the script in
      // both directions.
      answers.script = {{"-|", "Both ways in one\r"},
                        {"Protocol", "h\r"},
                        {"Dnld what", "A.ZIP\r"},
                        {"AutoLogOff command", "\r"}};
      f.Words({"U", "UP.ZIP"});
    } else {
      // G)oodbye at the menu: the wish waits for the run (the upload's answers do not undo it).
      answers.script = {{"Protocol", "h\r"},
                        {"AutoLogOff command", "g\r"},
                        {"Upld what", "UP.ZIP\r"},
                        {"-|", "Both ways in one\r"}};
      f.Words({"A.ZIP"});
    }
    f.line->peer = std::ref(answers);
    f.Run(fromUpload ? FileCodeUpload : FileCodeDownloadWords);
    const std::string& out = f.line->written;
    EXPECT_EQ(answers.next, answers.script.size()) << out;
    EXPECT_EQ(Count(out, "Transfer Protocol"), 1u) << out;
    EXPECT_EQ(f.board().Read("RUNS"), "run\n");
    // G)oodbye is chosen in the download round only, so the logoff notice must appear in that one
    // and be absent from the other.
    EXPECT_EQ(out.find("Automatic LogOff if") != std::string::npos, !fromUpload) << out;
    EXPECT_NE(out.find(fromUpload ? "Ready to receive: " : "Ready to send: "), std::string::npos) << out;
    EXPECT_NE(out.find("Download successful!"), std::string::npos) << out;
    EXPECT_NE(out.find("UPLOAD successful!"), std::string::npos) << out;
    EXPECT_TRUE(Has(f.log.Lines(), "A.ZIP Downloaded")) << ::testing::PrintToString(f.log.Lines());
    // The name given for the upload must not be looked up as a file to download.
    EXPECT_FALSE(Has(f.log.Lines(), "UP.ZIP Not Found!"));
    EXPECT_TRUE(Has(f.log.Lines(), "UP.ZIP >> uploaded <<")) << ::testing::PrintToString(f.log.Lines());
    EXPECT_EQ(f.board().Read("UPLOAD/UP.ZIP"), Pattern(700));
    EXPECT_NE(f.board().Read("DIRS/UPLOADS.DIR").find("Both ways in one"), std::string::npos);
    EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 1);
    EXPECT_EQ(f.node.cycle.caller.CallerDownloadBytes, 1000);
    EXPECT_EQ(f.node.cycle.caller.CallerUploads, 1);
    // The program's log and the download list must be gone after the run, or a later request could
    // take them for its own. The flag for the side that began is reset for the same reason.
    EXPECT_FALSE(f.board().Exists("XFER1.DEF"));
    EXPECT_FALSE(f.board().Exists("WORK/NFDN1"));
    EXPECT_FALSE(f.node.cycle.library.transfer.BidirectionalFromUpload);
  }
}

// The other half without names: "Continue with transfer" runs the one half on its own, or
// ends the request with nothing moved (the marked file still marked).
TEST(BidirectionalFlow, ContinueWithTransferWhenTheOtherHalfGetsNoNames) {
  struct Case {
    bool fromUpload;
    const char* answer;
    bool runs;
  } cases[] = {{false, "\r", true}, {false, "n\r", false}, {true, "y\r", true}, {true, "n\r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.fromUpload ? "upload" : "download") << " answer " << c.answer[0]);
    FlowFixture f;
    AddBidirectionalProtocol(f);
    // A list an earlier request left must not be sent.
    f.board().Write("WORK/NFDN1", f.board().path() + "/FILES/A.ZIP\r\n");
    Answers answers;
    if (c.fromUpload) {
      answers.script = {{"-|", "Up alone, nothing down\r"}, {"Dnld what", "\r"}, {"Continue with transfer ([Y],N)", c.answer}};
      f.Words({"U", "UP.ZIP", "H"});
    } else {
      // Marked instead of typed, so that the last check can tell a sent file, which loses its
      // mark, from one left alone.
      f.node.cycle.library.MarkedFiles = "A.ZIP\r";
      ::unlink((f.board() / "CALLER/UP.ZIP").c_str());  // the caller sends nothing
      answers.script = {{"AutoLogOff command", "\r"}, {"Upld what", "\r"}, {"Continue with transfer ([Y],N)", c.answer}};
      f.Words({"M", "H"});
    }
    f.line->peer = std::ref(answers);
    f.Run(c.fromUpload ? FileCodeUpload : FileCodeDownloadWords);
    const std::string& out = f.line->written;
    EXPECT_EQ(answers.next, answers.script.size()) << out;
    // RUNS is written by the program itself, so its absence proves that "n" started nothing.
    EXPECT_EQ(f.board().Exists("RUNS"), c.runs) << out;
    EXPECT_EQ(out.find("Transfer Protocol"), std::string::npos);
    if (c.fromUpload) {
      EXPECT_EQ(f.board().Exists("UPLOAD/UP.ZIP"), c.runs);
      EXPECT_EQ(f.node.cycle.caller.CallerUploads, c.runs ? 1 : 0);
      // The old list in the work directory names A.ZIP. Were it not replaced or removed, the
      // program would send that file and the log would show it here.
      EXPECT_FALSE(Has(f.log.Lines(), "A.ZIP Downloaded"));
      EXPECT_EQ(f.node.cycle.caller.CallerDownloads, 0);
    } else {
      EXPECT_EQ(Has(f.log.Lines(), "A.ZIP Downloaded"), c.runs);
      EXPECT_EQ(f.node.cycle.caller.CallerDownloads, c.runs ? 1 : 0);
      EXPECT_FALSE(f.board().Exists("UPLOAD/UP.ZIP"));
      EXPECT_EQ(f.node.cycle.library.MarkedFiles, c.runs ? "" : "A.ZIP\r");
    }
    EXPECT_FALSE(f.board().Exists("UPLOAD/UP.ZIP.UP~")) << out;
  }
}

TEST(UploadFlow, ForbiddenAndBadNamesAreRefused) {
  FlowFixture f;
  // The entry has no extension, and HACKER.ZIP is still caught by it. The line starting with a
  // semicolon is a remark.
  f.board().Write("DIRS/HACK.COL", "; names nobody may upload\r\nHACKER\r\n");
  f.board().Write("HELP/HACK.HLP", "No hacking tools here.\r\n");
  f.line->inbox = "\r";
  f.Words({"U", "HACKER.ZIP", "C"});
  f.Run(FileCodeUpload);
  EXPECT_NE(f.line->written.find("No hacking tools here."), std::string::npos);
  EXPECT_NE(f.line->written.find("Invalid file name <HACKER.ZIP>"), std::string::npos);
}

}  // namespace
}  // namespace morv
