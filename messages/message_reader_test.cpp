/*
 * Runs the message commands against a message file in a scratch directory and checks the terminal
 * output, the node's state and the bytes left on disk. A test adds messages to a board, writes
 * them out, sets the caller's rights and runs an entry with the command's words and the answers
 * queued as input. The entry code goes in through the node's message command code, and the exit
 * code comes back in the same field. The last two tests call the thread and text helpers directly.
 */
#include "messages/message_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/command_translators.h"
#include "core/node.h"
#include "messages/message_commands.h"
#include "messages/message_file.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;

// A board with one message file and a caller on line; each command runs the real message
// part with what the caller typed.
struct Board {
  // The order matters: the fixture takes the path of the directory, and node refers into the
  // fixture, so neither may move above what it uses.
  ScratchDir dir;
  TerminalFixture f{dir.path()};
  fixtures::MessageFileFixture file{2};
  Node& node = f.node;

  // The default caller has security 10, below the kill-any level of 100 and the sysop's 110, so a
  // test works with an ordinary caller's rights unless it calls Caller again.
  Board() {
    node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.config.KillAnySecurity = 100;
    node.config.HeaderSecurityLevel = 100;
    node.config.SysopSecurity = 110;
    node.config.ListMailYouLeft = TrueValue;
    node.config.CommandSecurity[54] = 100;  // user maintenance: the sysop's
    node.cycle.core.CurrentBoardName = "MAIN";
    node.cycle.terminal.PageLength = 0;  // no page pauses unless a test asks for them
    node.cycle.core.TimeCheckSuspended = TrueValue;  // time limits are not tested here
    Caller("BOB RAY", 10);
  }
  void Caller(const std::string& name, int16_t security) {
    CallerState& c = node.cycle.caller;
    c.CallerName = c.LogonCallerName = name;
    c.CallerFirstName = name.substr(0, name.find(' '));
    c.CallerSecurity = security;
    c.CallerPassword = "OWN            ";
  }
  // Returns the record number of the message's first header, counted from 1, which Record and the
  // patch offsets build on. Write has to follow before Run, or the message is not in the file the
  // command opens.
  long Add(long number, const std::string& from, const std::string& to,
           const std::string& password = "", std::vector<std::string> lines = {"Hello there."}) {
    FixtureMessage m;
    m.number = number;
    m.sender = from;
    m.receivers = {to};
    m.password = password;
    m.subject = "SUBJECT " + std::to_string(number);
    m.lines = std::move(lines);
    return file.Add(m);
  }
  void Write() { file.WriteTo(dir / "MESSAGES"); }
  // Reads the file from disk again, so it shows what a command really wrote. Column c of a record
  // is index c - 1 here: the status in column 116 is [115], the stamp in columns 123-128 is
  // substr(122, 6).
  std::string Record(long number) { return dir.Read("MESSAGES").substr((number - 1) * 128, 128); }
  // Runs an entry with the words typed after the command letter and the caller's answers.
  int16_t Run(int16_t entry, std::vector<std::string> words, const std::string& typed) {
    // The command letter takes word 1, so the given words start at 2: "zebra" and "1+" give a
    // limit of 3. The letter is R even for scans and kills, because the entry code picks the
    // command.
    TerminalState& t = node.cycle.terminal;
    t.InputWords[1] = "R";
    for (std::size_t i = 0; i < words.size(); ++i) t.InputWords[i + 2] = words[i];
    t.WordIndex = 1;
    t.WordLimit = static_cast<int16_t>(words.size() + 1);
    t.InputWordCount = t.WordLimit;
    f.port->QueueInput(typed);
    node.cycle.core.MessageCommandCode = entry;
    RunMessageCommand(node, false, false, false, false);
    return node.cycle.core.MessageCommandCode;
  }
  std::string Out() { return f.port->output(); }
  bool Shows(const std::string& text) { return Out().find(text) != std::string::npos; }
};

TEST(MessageIndexTest, TwentyUnreadAreListedFifteenToALineReceiverOnlyStarred) {
  Board b;
  // Only number 3 is receiver-only, through its ^READ^ password. Number 21 is from the caller, so
  // it belongs under the mail he left and not among the new.
  for (long n = 1; n <= 20; ++n) b.Add(n, "ANN LEE", "BOB RAY", n == 3 ? "^READ^" : "");
  b.Add(21, "BOB RAY", "ANN LEE");
  b.Write();
  b.node.cycle.caller.ExpertMode = true;
  EXPECT_EQ(b.Run(message_entry::CheckPersonalMail, {}, ""), 0);
  const std::string out = b.Out();
  const std::size_t at = out.find("New mail for you (* = Private)\r\n");
  ASSERT_NE(at, std::string::npos) << out;
  // The heading has 30 characters and a line end of 2, so the numbers start 32 further on. Fifteen
  // fields of 5 and a line end then make 77 characters, and the remaining five fields make 27.
  const std::string lines = out.substr(at + 32);
  // Each number as the header's columns 1-5 hold it; "*" in column 1 for receiver-only.
  auto field = [](long n) {
    std::string text = (n == 3 ? "*" : " ") + std::to_string(n);
    text.resize(5, ' ');
    return text;
  };
  std::string first, second;
  for (long n = 1; n <= 15; ++n) first += field(n);
  for (long n = 16; n <= 20; ++n) second += field(n);
  EXPECT_EQ(lines.substr(0, 77), first + "\r\n");
  EXPECT_EQ(lines.substr(77, 27), second + "\r\n");
  EXPECT_NE(out.find("Mail you left\r\n 21  \r\nPlease K)ill your old messages"),
            std::string::npos) << out;
  EXPECT_EQ(b.node.cycle.messages.MessageCount, 21);
}

TEST(MessageIndexTest, NoMailAndABadRecordCount) {
  Board b;
  b.Add(1, "ANN LEE", "CAL DOE");
  b.Write();
  b.node.cycle.caller.ExpertMode = true;
  b.node.cycle.core.MessageCommandCode = message_entry::CheckPersonalMail;
  RunMessageCommand(b.node, false, false, true, false);
  EXPECT_TRUE(b.Shows("Sorry, BOB, No NEW mail for you")) << b.Out();

  Board bad;
  const long first = bad.Add(1, "ANN LEE", "BOB RAY");
  // Letters in columns 117-120 replace the message's record count, so the check must end in a file
  // error instead of stepping on to a next header.
  fixtures::PutAt(bad.file.record(first), 117, "XX  ");
  bad.Write();
  EXPECT_EQ(bad.Run(message_entry::CheckPersonalMail, {}, ""), message_exit::FileError);
  EXPECT_EQ(bad.node.cycle.LineMarker, 1905);
}

TEST(MessageIndexTest, TheLogonCheckAsksUnlessAutomatic) {
  Board b;
  b.Add(1, "ANN LEE", "BOB RAY");
  b.Write();
  b.node.cycle.caller.ExpertMode = true;
  EXPECT_EQ(b.Run(message_entry::CheckMailAtLogon, {}, "n\r"), 0);
  EXPECT_TRUE(b.Shows("Check mail in MAIN ([Y],N)"));
  EXPECT_FALSE(b.Shows("New mail"));

  Board quiet;
  quiet.Add(1, "ANN LEE", "BOB RAY");
  quiet.Write();
  quiet.node.cycle.core.MessageCommandCode = message_entry::CheckMailAtLogon;
  // With the first flag set nothing is asked or announced although mail is waiting, yet the index
  // is still read and the count becomes 1.
  RunMessageCommand(quiet.node, true, false, false, false);
  EXPECT_FALSE(quiet.Shows("Check mail"));
  EXPECT_FALSE(quiet.Shows("New mail"));
  EXPECT_EQ(quiet.node.cycle.messages.MessageCount, 1);
}

// Who sees what: a third caller, the receiver, the sender and the kill-any level.
TEST(MessageReaderTest, VisibilityByCallerAndMode) {
  struct Case {
    const char* caller;
    int16_t security;
    std::vector<std::string> words;
    std::string typed;
    bool text;        // the message text is shown
    const char* shows;
  };
  // ^READ^ keeps message 2 to its sender, its receiver and the kill-any level, while the ! on
  // message 4 admits others who know the password. A closed message asked for by number shows a
  // placeholder, but a run leaves it out. The small letters of pw open !PW, so case does not
  // count.
  const Case cases[] = {
      {"CAL DOE", 10, {"2"}, "\r\r", false, "<PROTECTED>"},       // asked by number
      {"CAL DOE", 10, {"1+"}, "\r\r\r", false, "Msg #:  3"},       // a run passes it silently
      {"BOB RAY", 10, {"2"}, "\r\r", true, "SUBJECT 2"},          // the receiver
      {"ANN LEE", 10, {"2"}, "\r\r", true, "SUBJECT 2"},          // the sender
      {"CAL DOE", 100, {"2"}, "\r\r", true, "SUBJECT 2"},         // the kill-any level
      {"CAL DOE", 10, {"4"}, "nope\rnope\r\r", false, "<PASSWORD>"},  // "!" wrong twice
      {"CAL DOE", 10, {"4"}, "pw\r\r", true, "   Re:  SUBJECT 4"},  // "!" right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caller) + " " + c.words[0]);
    Board b;
    b.Add(1, "ANN LEE", "ALL");
    b.Add(2, "ANN LEE", "BOB RAY", "^READ^", {"Secret text."});
    b.Add(3, "ANN LEE", "ALL");
    b.Add(4, "ANN LEE", "ALL", "!PW", {"Secret text."});
    b.Write();
    b.Caller(c.caller, c.security);
    b.node.cycle.caller.ExpertMode = true;
    b.Run(message_entry::ReadMessages, c.words, c.typed + "q\r");
    EXPECT_EQ(b.Shows("Secret text."), c.text) << b.Out();
    EXPECT_TRUE(b.Shows(c.shows)) << b.Out();
    if (std::string(c.words[0]) == "1+") {
      EXPECT_FALSE(b.Shows("Msg #: *2 "));
    }
  }
}

TEST(MessageReaderTest, NonStopPassesAPasswordMessageUnasked) {
  Board b;
  b.Add(1, "ANN LEE", "ALL", "!PW", {"Secret text."});
  b.Add(2, "ANN LEE", "ALL");
  b.Write();
  // The only queued answer is q, so a password question would take it as its reply.
  b.node.cycle.terminal.NonStopOutput = true;
  b.Run(message_entry::ReadMessages, {"1+"}, "q\r");
  EXPECT_FALSE(b.Shows("Enter Password"));
  EXPECT_FALSE(b.Shows("Secret text."));
  EXPECT_TRUE(b.Shows("SUBJECT 2"));
}

TEST(MessageReaderTest, ScanShowsPasswordSubjectsAndPassesProtectedOnes) {
  Board b;
  b.Add(1, "ANN LEE", "ALL");
  b.Add(2, "ANN LEE", "BOB RAY", "^READ^");
  b.Add(3, "ANN LEE", "ALL", "!PW");
  b.Write();
  b.Caller("CAL DOE", 10);
  b.Run(message_entry::ScanMessages, {"1"}, "\rq\r");
  EXPECT_TRUE(b.Shows("SUBJECT 1"));
  EXPECT_FALSE(b.Shows("SUBJECT 2"));
  EXPECT_TRUE(b.Shows("<PASSWORD>"));
  EXPECT_FALSE(b.Shows("SUBJECT 3"));
  EXPECT_TRUE(b.Shows("-- End of Msgs --"));
  EXPECT_TRUE(b.Shows(" -> ")) << "nothing received yet";
}

TEST(MessageReaderTest, TheEndPromptMarksOrStacksAReadCommand) {
  Board b;
  b.Add(1, "ANN LEE", "ALL");
  b.Add(2, "ANN LEE", "ALL");
  b.Write();
  b.node.cycle.core.CommandLetters = "ABCR";
  b.node.config.CommandScopes = "   R";
  // The 2 1 typed at the end prompt is stored as if R 2 1 had been the command, with the index at
  // 1 and the limit at 3. The exit code reports that a read is waiting.
  EXPECT_EQ(b.Run(message_entry::ScanSubjects, {"1"}, "2 1\r"), message_exit::StackedRead);
  const TerminalState& t = b.node.cycle.terminal;
  EXPECT_EQ(t.WordIndex, 1);
  EXPECT_EQ(t.WordLimit, 3);
  EXPECT_EQ(t.InputWords[1], "R");
  EXPECT_EQ(t.InputWords[2], "2");
  EXPECT_EQ(t.InputWords[3], "1");

  Board m;
  m.Add(1, "ANN LEE", "ALL");
  m.Write();
  EXPECT_EQ(m.Run(message_entry::ScanMessages, {"1"}, "m 1\r\rq\r"), 0);
  EXPECT_EQ(m.node.cycle.messages.MarkedMessages, "1\r");
}

TEST(MessageReaderTest, Selections) {
  struct Case {
    std::vector<std::string> words;
    int16_t lastRead;
    const char* shows;
    int16_t exitCode;
  };
  // Message 17 is killed: asked for alone it is missing, and with + the run starts at the next
  // live one, 18. S with 18 as the last read finds nothing newer. 40000 lies above 32767, the top
  // of a 16-bit number, and ends in a file error. HELLO, T and M only set a filter, so the prompt
  // still asks what to read.
  const Case cases[] = {
      {{"17"}, 0, "No such msg # 17", 0},
      {{"17+"}, 0, "Msg #:  18", 0},
      {{"S"}, 18, "No new messages", 0},
      {{"40000"}, 0, "", message_exit::FileError},
      {{"L"}, 0, "Msg #:  18", 0},
      {{"HELLO"}, 0, "Include only msgs with text HELLO.  Read what msgs (? for help)", 0},
      {{"T"}, 0, "Include only msgs TO you.  Read what msgs (? for help)", 0},
      {{"M"}, 0, "Include only msgs TO/FROM you.", 0},
      {{}, 0, "Msg # 16-18 (H)lp,S)ince,L)ast,T)o,F)rom,M)ine, text, [Q]uit)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words[0]);
    Board b;
    b.Add(16, "ANN LEE", "ALL");
    FixtureMessage killed;
    killed.number = 17;
    killed.killed = {true};
    b.file.Add(killed);
    b.Add(18, "ANN LEE", "ALL");
    b.Write();
    b.node.cycle.caller.ExpertMode = true;
    b.node.cycle.caller.LastMessageRead = c.lastRead;
    EXPECT_EQ(b.Run(message_entry::ReadMessages, c.words, "\r\rq\r"), c.exitCode);
    EXPECT_TRUE(b.Shows(c.shows)) << b.Out();
    if (c.exitCode == message_exit::FileError) {
      EXPECT_EQ(b.node.cycle.LineMarker, 4371);
    }
    if (std::string(c.shows) == "No new messages") {
      EXPECT_EQ(b.node.cycle.caller.LastMessageRead, 18);
    }
  }
}

// Another node's change of one byte of the file, made in place while this node waits.
void PatchByte(const std::string& path, long offset, uint8_t value) {
  // Opening for both input and output keeps the other bytes; output alone would empty the file
  // first. The offset counts from 0.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.put(static_cast<char>(value));
}

TEST(MessageReaderTest, ReceivedStampForOthersOnlyAndAKillOnAnotherNodeStays) {
  Board b;
  const long all = b.Add(1, "ANN LEE", "ALL");
  const long own = b.Add(2, "BOB RAY", "ALL");
  b.Write();
  b.f.clock->SetLocalTime(2026, 12, 17, 15, 4, 5);
  b.node.cycle.caller.ExpertMode = true;
  b.Run(message_entry::ReadMessages, {"1"}, "\rq\r");
  // Month 12, day 17, year 26, then 15:04:05, one byte each.
  EXPECT_EQ(b.Record(all).substr(122, 6), std::string("\x0c\x11\x1a\x0f\x04\x05", 6));
  EXPECT_TRUE(b.Shows(" Rcvd: -NO-")) << "the header shown was read before the stamp";
  b.Run(message_entry::ReadMessages, {"2"}, "\rq\r");
  EXPECT_EQ(b.Record(own).substr(122, 6), "      ") << "one's own message is not stamped";

  // Node 2 kills message 1 while the sysop reads it; his Z clears the stamp of the header
  // as it now is, so the kill stays.
  Board z;
  const long first = z.Add(1, "ANN LEE", "ALL");
  z.Write();
  z.Caller("SYSOP", 110);
  z.node.cycle.caller.SysopFlag = TrueValue;
  z.node.cycle.caller.ExpertMode = true;
  bool killed = false;
  // The hook holds back until the prompt after the message is on the screen, so the header has
  // been read by then, and the flag makes it act once. The answers are queued after the bytes are
  // changed, so z cannot be handled before the kill.
  z.f.clock->SetSleepHook([&] {
    if (killed || z.Out().find(",H,") == std::string::npos) return;
    killed = true;
    // A reader that wrote back its older copy of the header would make the status active again.
    PatchByte(z.dir / "MESSAGES", (first - 1) * 128 + 115, kKilledMark);
    PatchByte(z.dir / "MESSAGES", (first - 1) * 128 + 122, 12);
    z.f.port->QueueInput("z\r\rq\r");
  });
  z.Run(message_entry::ReadMessages, {"1"}, "");
  EXPECT_TRUE(killed);
  EXPECT_EQ(static_cast<uint8_t>(z.Record(first)[115]), kKilledMark);
  EXPECT_EQ(z.Record(first).substr(122, 6), "      ");
}

TEST(MessageReaderTest, TheTextPassesTheFilterAndTheSearchSkipsHiddenMessages) {
  Board b;
  // The title sequence from ESC ] to BEL must vanish with its text, while the colour sequence
  // passes. The literal is split after \x07 because the a of "after" would otherwise count as
  // another hex digit.
  b.Add(1, "ANN LEE", "ALL", "", {"Before\x1b]0;owned\x07" "after", "\x1b[31mred"});
  b.Add(2, "ANN LEE", "CAL DOE", "^READ^", {"the word ZEBRA"});
  b.Add(3, "ANN LEE", "ALL", "!PW", {"another ZEBRA"});
  b.Write();
  b.node.cycle.caller.ExpertMode = true;
  b.Run(message_entry::ReadMessages, {"1"}, "\rq\r");
  EXPECT_TRUE(b.Shows("Beforeafter"));
  EXPECT_TRUE(b.Shows("\x1b[31mred"));
  EXPECT_FALSE(b.Shows("owned"));

  Board s;
  s.Add(1, "ANN LEE", "ALL");
  s.Add(2, "ANN LEE", "CAL DOE", "^READ^", {"the word ZEBRA"});
  s.Add(3, "ANN LEE", "ALL", "!PW", {"another ZEBRA"});
  s.Write();
  s.node.cycle.caller.ExpertMode = true;
  // Both hidden messages contain the word, so a match on the text alone, without the check of
  // rights, would show them.
  s.Run(message_entry::ReadMessages, {"zebra", "1+"}, "q\r");
  EXPECT_FALSE(s.Shows("the word")) << s.Out();
  EXPECT_FALSE(s.Shows("another")) << s.Out();
}

TEST(MessageReaderTest, AfterMessageLettersByRights) {
  Board b;
  b.Add(1, "ANN LEE", "ALL");
  b.Write();
  // The caller's 10 is below the 20 set here, so the prompt leaves out the letters for these
  // commands, and typing k anyway counts as a violation.
  b.node.config.CommandSecurity[5] = 20;  // entering messages
  b.node.config.CommandSecurity[9] = 20;  // killing
  b.node.cycle.caller.ExpertMode = true;
  b.Run(message_entry::ReadMessages, {"1"}, "k\rq\r");
  EXPECT_TRUE(b.Shows(",H,T,M,=,+,-)")) << b.Out();
  EXPECT_EQ(b.node.cycle.caller.SecurityViolationCount, 1);

  Board full;
  full.Add(1, "ANN LEE", "BOB RAY");
  full.Write();
  full.node.cycle.caller.ExpertMode = false;
  full.Run(message_entry::ReadMessages, {"1"}, "m\r\r\rq\r");
  EXPECT_TRUE(full.Shows(",H)lp\r\n           R)ply,T)hrd,M)rk,F)wd,K)ill,=,+,- "))
      << full.Out();
  EXPECT_EQ(full.node.cycle.messages.MarkedMessages, "1\r");
  EXPECT_TRUE(full.Shows(" 1 msg(s) now marked"));
}

TEST(MessageCommandsTest, KillMarkedKillsEachAndEmptiesTheList) {
  Board b;
  std::vector<long> first;
  for (long n = 1; n <= 4; ++n) first.push_back(b.Add(n, "BOB RAY", "ANN LEE"));
  b.Write();
  b.node.cycle.caller.ExpertMode = true;
  // Message 3 is not in the list, so it alone must keep its active status.
  b.node.cycle.messages.MarkedMessages = "1\r2\r4\r";
  EXPECT_EQ(b.Run(message_entry::KillMessages, {}, "m\r\r"), 0);
  EXPECT_TRUE(b.Shows("Msg #(s) to Kill, M)arked ([ENTER] quits)"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(b.Record(first[i])[115]), i == 2 ? kActiveMark : kKilledMark)
        << i + 1;
  }
  EXPECT_EQ(b.node.cycle.messages.MarkedMessages, "");
}

TEST(MessageReaderTest, ThreadWords) {
  Board b;
  b.f.port->QueueInput("-\r");
  // The direction - starts one below message 40, hence 39-. The leading (R) is dropped and two
  // spaces are added to the subject, but the whole is held to 22 characters, so the longer subject
  // is cut and gets none. A direction passed in is used without asking: 1 becomes 1+.
  EXPECT_EQ(AskThreadDirection(b.node, 40, "(R)HELLO WORLD", ""),
            (std::vector<std::string>{"R", "HELLO WORLD  ", "39-"}));
  EXPECT_EQ(AskThreadDirection(b.node, 40, "LONGER THAN TWENTY TWO CHARS", "1"),
            (std::vector<std::string>{"R", "LONGER THAN TWENTY TWO", "1+"}));
}

TEST(MessageReaderTest, TextLinesJoinAcrossRecordsAndDropControlLines) {
  std::vector<Record> records;
  // The first line has 130 characters, so it runs past the 128 of one record and must be joined
  // again.
  for (const std::string& r : fixtures::MessageFileFixture::TextRecords(
           {std::string(120, 'a') + "bcdefghijk", "\x01" "PID: x", "SEEN-BY: 1/2", "last"})) {
    records.emplace_back(r);
  }
  EXPECT_EQ(MessageTextLines(records, "SEEN-BY"),
            (std::vector<std::string>{std::string(120, 'a') + "bcdefghijk", "last"}));
}

}  // namespace
}  // namespace morv
