// Writing messages through the caller's line: the line editor's typing and menu, the entry
// dialogue, the addressee question, comments, and the reader's reply, forward and header edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/node.h"
#include "messages/line_editor.h"
#include "messages/message_commands.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/message_reader.h"
#include "messages/message_records.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;

// A board with a message file and a caller on line; names are not looked up in a user file
// (the board is keyed otherwise) unless a test says so.
struct Desk {
  // The order of these members matters: the terminal fixture takes the path of the directory, and
  // the node reference is bound to the fixture. Destruction runs the other way, so the directory
  // outlives the terminal.
  ScratchDir dir;
  TerminalFixture f{dir.path()};
  fixtures::MessageFileFixture file{2};
  Node& node = f.node;

  Desk() {
    MessageState& m = node.cycle.messages;
    m.MessageFileName = m.MainMessageFileName = "MESSAGES";
    m.MaxMessageLines = 10;
    // The caller's security of 10 set below lies under the kill-any, header and sysop levels, so
    // the tests run as an ordinary caller.
    node.config.KillAnySecurity = 100;
    node.config.HeaderSecurityLevel = 100;
    node.config.SysopSecurity = 110;
    node.config.MessageSecurity = 10;
    node.config.KeyboardTimeout = 60;
    node.config.HashFieldStart = 30;
    node.config.CommentsFileName = "COMMENTS.TXT";
    node.cycle.core.CurrentBoardName = "MAIN";
    node.cycle.core.CommandLetters = "QBCDEFGHIJKLMNOPQRSTUVWXYZ";
    node.cycle.terminal.PageLength = 0;
    node.cycle.core.TimeCheckSuspended = TrueValue;
    CallerState& c = node.cycle.caller;
    c.CallerName = c.LogonCallerName = "BOB RAY";
    c.CallerFirstName = "BOB";
    c.CallerSecurity = 10;
    // Several expected line breaks below depend on this margin of 30; tests that need another one
    // set it themselves.
    c.RightMargin = 30;
    c.ExpertMode = true;
    FixtureMessage first;
    first.number = 1;
    first.sender = "ANN LEE";
    first.receivers = {"BOB RAY"};
    first.subject = "LUNCH";
    first.lines = {"Shall we meet at noon by the", "old fountain?"};
    // The message is so far only in the fixture. A test that needs the file on disk calls Write,
    // after adding its own messages.
    file.Add(first);
  }
  void Write() { file.WriteTo(dir / "MESSAGES"); }
  // Runs one message command as if its words had been typed at the prompt. Word 1 is the command
  // and the given words follow from 2: {"1"} puts "1" in word 2 and sets the limit to 2. All
  // answers are queued before the command starts, so `typed` must hold every key the dialogue
  // reads, in order. The result is the command code left behind, which the tests expect to be 0.
  int16_t Run(int16_t entry, const std::string& typed, std::vector<std::string> words = {}) {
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
  // The output piles up over the life of the Desk, so a text found here may come from an earlier
  // step of the same test.
  std::string Out() { return f.port->output(); }
  bool Shows(const std::string& text) { return Out().find(text) != std::string::npos; }
  // The last message in the file: its header and its lines.
  MessageHeader LastHeader(std::vector<std::string>* lines = nullptr) {
    const std::string bytes = dir.Read("MESSAGES");
    // With two nodes, record 1 is the checkpoint and 2-3 are node records, so headers can start at
    // 4. The file must hold at least one header: if `last` stayed 0, the substr below would start
    // out of range and throw.
    long last = 0;
    for (long r = 4; r * 128 <= static_cast<long>(bytes.size()); ++r) {
      Record record(128);
      record.SetText(1, 128, bytes.substr((r - 1) * 128, 128));
      if (IsHeaderRecord(record)) last = r;
    }
    Record header(128);
    header.SetText(1, 128, bytes.substr((last - 1) * 128, 128));
    if (lines != nullptr) {
      std::vector<Record> text;
      const int32_t count = HeaderRecordCount(header);
      // The record count includes the headers, and `last` is the final one of them. With 3 headers
      // and a count of 4, the first header is last - 2 and the message ends before last + 2, which
      // leaves one text record.
      for (long r = last + 1; r < last - HeaderCountByte(header) + 1 + count; ++r) {
        Record record(128);
        record.SetText(1, 128, bytes.substr((r - 1) * 128, 128));
        text.push_back(record);
      }
      *lines = MessageTextLines(text, "");
    }
    return DecodeHeader(header);
  }
};

TEST(LineEditorTest, TypingTabsErasesAndTheCarriedWord) {
  struct Case {
    const char* what;
    std::string typed;
    bool echo;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a tab at column 1: the next key lands in column 5", "\tX\r", true, {"    X"}},
      {"227, DEL and backspace erase; never stored", "ab\xe3" "c\x7f" "d\bef\r", true, {"aef"}},
      {"past the width the last word goes on", "one two three four five sixtyseven\r", true,
       {"one two three four five", "sixtyseven"}},
      {"a word longer than the line breaks before the last column",
       "abcdefghijklmnopqrstuvwxyz0123456789\r", true,
       {"abcdefghijklmnopqrstuvwxyz0123", "456789"}},
      {"without echo the line stays whole", "one two three four five sixtyseven\r", false,
       {"one two three four five sixtyse"}},
  };
  // The width passed is 31, one more than the margin. In the erase case the typed text is split
  // into separate literals because "\xe3c" would be read as one longer hex escape.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    d.node.cycle.terminal.NodeEchoes = c.echo;
    d.f.port->QueueInput(c.typed);
    std::vector<std::string> lines;
    EXPECT_EQ(ReadMessageLine(d.node, lines, 0, 31), LineReadEnd::Line);
    if (lines.size() == 2 && c.lines.size() == 2) {
      // The carried word starts the next line; typing it on ends it.
      d.f.port->QueueInput("\r");
      EXPECT_EQ(ReadMessageLine(d.node, lines, 1, 31), LineReadEnd::Line);
    }
    EXPECT_EQ(lines, c.lines);
    // The case is picked by its description, so rewording "goes on" would silently drop this
    // check. Eight backspaces and eight blanks wipe the seven letters shown so far and the blank
    // before them.
    if (std::string(c.what).find("goes on") != std::string::npos) {
      // The word is rubbed out on the caller's screen.
      EXPECT_NE(d.Out().find("sixtyse\b\b\b\b\b\b\b\b        \r\n"), std::string::npos) << d.Out();
    }
  }
}

TEST(LineEditorTest, DeleteRangesAndReplaceForms) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<std::string> after;
    const char* shown;
  };
  // Each line has its own number in its text, so the lines that are left show at once which ones
  // were deleted or changed.
  const std::vector<std::string> six = {"l1", "l2", "l3", "l4", "l5", "l6"};
  const Case cases[] = {
      {"3-5", "d\r3-5\ry\rs\r", {"l1", "l2", "l6"}, "Deleted 3 line(s)"},
      {"3 - 5", "d\r3 - 5\ry\rs\r", {"l1", "l2", "l6"}, "Deleted 3 line(s)"},
      {"3 5", "d\r3 5\ry\rs\r", {"l1", "l2", "l6"}, "Deleted 3 line(s)"},
      {"an end asked", "d\r3\r4\ry\rs\r", {"l1", "l2", "l5", "l6"}, "Deleted 2 line(s)"},
      {"3-500 is held to the text: the end is asked", "d\r3-500\r6\ry\rs\r", {"l1", "l2"},
       "Up to and including Line #"},
      {"not confirmed", "d\r2-3\rn\rs\r", six, "NOT Deleted"},
      {"delimited replace", "e\r2\r/l/X/\r\rs\r", {"l1", "X2", "l3", "l4", "l5", "l6"}, "Line # 2 is:"},
      {"old;new", "e\r3\rl3;three\r\rs\r", {"l1", "l2", "three", "l4", "l5", "l6"}, "Search for"},
      {"asked replacement", "e\r4\r4\rour\r\rs\r", {"l1", "l2", "l3", "lour", "l5", "l6"},
       "And replace by"},
      {"not found", "e\r1\rzz;y\r\rs\r", six, "<zz> not found in line 1"},
      {"a longer text is re-wrapped", "e\r6\rl6;alpha beta gamma delta epsilon zeta\r\rs\r",
       {"l1", "l2", "l3", "l4", "l5", "alpha beta gamma delta epsilon", "zeta"}, "Search for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    d.node.cycle.messages.MessageLines = six;
    d.f.port->QueueInput(c.typed);
    EditorTarget target;
    const EditorResult result = RunLineEditor(d.node, target, false);
    EXPECT_EQ(result.end, EditorEnd::Save);
    EXPECT_EQ(d.node.cycle.messages.MessageLines, c.after);
    EXPECT_TRUE(d.Shows(c.shown)) << d.Out();
  }
}

TEST(LineEditorTest, LimitTextsInsertAndMargin) {
  Desk d;
  d.node.cycle.messages.MaxMessageLines = 4;
  d.node.cycle.messages.MessageLines = {"a", "b"};
  // Continue: two lines left, the last line, full; then insert before 1 refused when full.
  d.f.port->QueueInput("c\rb\rc\ri\rm\r40\rs\r");
  EditorTarget target;
  EXPECT_EQ(RunLineEditor(d.node, target, false).end, EditorEnd::Save);
  EXPECT_EQ(d.node.cycle.messages.MessageLines, (std::vector<std::string>{"a", "b", "b", "c"}));
  EXPECT_TRUE(d.Shows("2 lines left")) << d.Out();
  EXPECT_TRUE(d.Shows("Last line   "));
  EXPECT_TRUE(d.Shows("Full"));
  EXPECT_TRUE(d.Shows("Message full"));
  EXPECT_EQ(d.node.cycle.caller.RightMargin, 40);
  // Two blanks stand before 30 because the number is shown with a leading blank of its own.
  EXPECT_TRUE(d.Shows("Change Right margin from  30 to ( 8 - 72, [Q]uit)")) << "the old value shown";
  EXPECT_TRUE(d.Shows("Set to  40"));

  Desk insert;
  insert.node.cycle.messages.MessageLines = {"a", "d"};
  insert.f.port->QueueInput("i\r2\rb\rc\r\rs\r");
  EXPECT_EQ(RunLineEditor(insert.node, target, false).end, EditorEnd::Save);
  EXPECT_EQ(insert.node.cycle.messages.MessageLines,
            (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(MessageEntryTest, ANewMessageIsTypedAndSaved) {
  Desk d;
  d.Write();
  // The answers are the addressee, the subject, two lines of text, an empty line that ends them, s
  // to save and one more Enter.
  EXPECT_EQ(d.Run(message_entry::EnterMessage, "cal doe\rlunch plans\rHello Cal,\rsee you.\r\rs\r\r"),
            0);
  EXPECT_TRUE(d.Shows("Type message 10 lines max")) << d.Out();
  // The number is one above that of the message already in the file.
  EXPECT_TRUE(d.Shows("Adding new msg # 2"));
  std::vector<std::string> lines;
  const MessageHeader header = d.LastHeader(&lines);
  EXPECT_EQ(header.Number, 2);
  EXPECT_EQ(header.Sender, "BOB RAY");
  // Addressee and subject are stored in upper case, while the text lines below keep the case they
  // were typed in.
  EXPECT_EQ(header.Receiver, "CAL DOE");
  EXPECT_EQ(header.Subject, "LUNCH PLANS");
  EXPECT_EQ(lines, (std::vector<std::string>{"Hello Cal,", "see you."}));
}

TEST(MessageEntryTest, AddresseeAnswers) {
  struct Case {
    const char* what;
    std::string typed;
    std::string addressee;
    const char* shown;
  };
  const Case cases[] = {
      {"A with ALL allowed", "a\r", "ALL", "To A)ll,(S)ysop,"},
      {"S", "s\r", "SYSOP", "(S)ysop,"},
      {"one's own name asks", "bob ray\rn\r\r", "", "Really send this to YOURSELF (Y,[N])"},
      {"a network address", "JOE @NET\r", "JOE @NET", ""},
      {"a blank first", " x\r\r", "", "Name can't begin with a SPACE"},
      {"too long", std::string(31, 'X') + "\r\r", "", "30 Char. Max"},
      {"commas removed", "ann, lee\r", "ANN LEE", ""},
  };
  // An answer that is refused leads back to the question, so those cases end with an extra Enter,
  // which gives an empty addressee.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    d.f.port->QueueInput(c.typed);
    AddresseeOptions options;
    options.allAllowed = true;
    const AddresseeAnswer answer = AskAddressee(d.node, "", "BOB RAY", options);
    EXPECT_EQ(answer.addressee, c.addressee);
    // An empty `shown` is found in any output, so for those cases only the addressee is really
    // checked.
    EXPECT_TRUE(d.Shows(c.shown)) << d.Out();
  }
  Desk noAll;
  noAll.f.port->QueueInput("a\r\r");
  // Where ALL is not allowed, the same letter is no shortcut and is taken as a name.
  EXPECT_EQ(AskAddressee(noAll.node, "", "BOB RAY", {}).addressee, "A");
}

// The search by part of a name reads a full user file to its last record and ends there.
TEST(MessageEntryTest, NameByPartThroughAFullUserFile) {
  Desk d;
  d.node.config.UsersFileName = "USERS";
  // 32767 is the largest value of a signed 16-bit number, so a record counter of that size cannot
  // step past the last record. The end of the search must be found without doing so.
  ASSERT_EQ(CreateBlankUserFile(d.dir / "USERS", 32767), 0);
  UserRecord ann;
  ann.SetUserRecName("ANN LEE");
  std::string users = d.dir.Read("USERS");
  // Record 32767 starts at offset 32766 times the record length. The cast makes the product a
  // size_t, and the replacement keeps the file's length unchanged.
  users.replace(static_cast<std::size_t>(32766) * UserRecordLength, UserRecordLength, ann.bytes());
  d.dir.Write("USERS", users);
  std::string name = "nobody";
  // No input is queued for this search: without a match it must end without asking anything.
  EXPECT_FALSE(FindUserByNamePart(d.node, name));
  d.f.port->QueueInput("y\r");
  name = "lee";
  // The name is both input and result: on a confirmed match the part "lee" is replaced by the full
  // name from the user record.
  ASSERT_TRUE(FindUserByNamePart(d.node, name));
  EXPECT_EQ(name, "ANN LEE");
  EXPECT_TRUE(d.Shows("Send to: ")) << d.Out();
}

TEST(MessageEntryTest, PrivacyChoices) {
  struct Case {
    const char* what;
    std::string receiver;
    std::string before;
    std::string typed;
    std::string field;
    const char* prompt;
  };
  const Case cases[] = {
      {"ALL offers U only", "ALL", "", "r\ru\r", "^KILL^", "Make msg [U]nrestricted, (E)dit more"},
      {"receiver only, default shown", "ANN LEE", "^READ^", "\r", "^READ^",
       "Make msg (U)nrestricted, [R]eceiver Only, (P)assworded, (E)dit more"},
      {"a password", "ANN LEE", "", "p\ry\rsecret\r", "!SECRET", "Use password (Y,[N])"},
      {"the old password kept", "ANN LEE", "!OLD", "p\ry\r\r", "!OLD", "Password is OLD"},
      {"edit more", "ANN LEE", "", "e\r", "", "(E)dit more"},
  };
  // The result is the text for the header's password field: U gives "^KILL^", and a password gets
  // "!" in front and is put in upper case. An empty result means that the caller wants to edit
  // more. For ALL the r is not accepted, so the question is asked again and takes the u.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    d.node.cycle.messages.PrivacyLetters = "URPEH";
    d.f.port->QueueInput(c.typed);
    EXPECT_EQ(AskMessagePrivacy(d.node, c.receiver, c.before), c.field);
    EXPECT_TRUE(d.Shows(c.prompt)) << d.Out();
  }
  Desk limited;
  limited.node.cycle.messages.PrivacyLetters = "UEH";
  // Neither R nor P is among the letters, so both answers are passed over and the Enter takes the
  // default in brackets, U.
  limited.f.port->QueueInput("r\rp\r\r");
  EXPECT_EQ(AskMessagePrivacy(limited.node, "ANN LEE", ""), "^KILL^");
  EXPECT_TRUE(limited.Shows("Make msg [U]nrestricted, (E)dit more, H)elp"));
}

TEST(MessageEntryTest, TheFullScreenEditorForAColourCaller) {
  Desk d;
  d.Write();
  // With colours on, the dialogue asks about the full screen editor after the subject; the y in
  // the keys accepts it.
  d.node.cycle.terminal.ColorsOff = false;
  d.node.cycle.caller.RightMargin = 20;
  // Typing past the margin, an arrow key, J, S; the pads are blanks in the saved text.
  const std::string keys = "cal doe\rlunch\ry\r" "aa bb cc dd ee ff gg hh" "\x1b[A" "\x1b\x1bJ" "\x1b\x1bS" "\r";
  EXPECT_EQ(d.Run(message_entry::EnterMessage, keys), 0);
  EXPECT_TRUE(d.Shows("Use the ANSI Full Screen Editor (Y,[N])")) << d.Out();
  std::vector<std::string> lines;
  const MessageHeader header = d.LastHeader(&lines);
  EXPECT_EQ(header.Subject, "LUNCH");
  // The first line was typed as 17 characters, and three added blanks bring it to the margin of
  // 20. The second line has no added blanks: ESC [ A had moved the cursor up before J.
  EXPECT_EQ(lines, (std::vector<std::string>{"aa  bb cc dd  ee  ff", "gg hh"}));
}

TEST(MessageEntryTest, ACommentGoesToTheCommentsFile) {
  Desk d;
  d.Write();
  // The clock must be set before the command runs, because the comment's heading carries the time:
  // 15:04 appears as 03:04 PM, and the year with two digits.
  d.f.clock->SetLocalTime(2026, 12, 17, 15, 4, 0);
  // The y accepts leaving a comment, although N is the default. No subject is asked for, and no
  // Enter follows the s as it does for a message.
  EXPECT_EQ(d.Run(message_entry::LeaveComment, "y\rNice board.\r\rs\r"), 0);
  EXPECT_TRUE(d.Shows("Want a Reply?  Use E instead.  Leave a comment (Y,[N])")) << d.Out();
  EXPECT_TRUE(d.Shows("BOB, Thanks for the comments!"));
  EXPECT_EQ(d.dir.Read("COMMENTS.TXT"),
            "BOB RAY 12-17-26 03:04 PM Node 1\r\nNice board.\r\n\r\r\n");
}

TEST(MessageReaderWritingTest, AQuotedReplyAndAForward) {
  Desk d;
  d.Write();
  d.node.cycle.caller.RightMargin = 30;
  // Read message 1, reply with a quote, add a line, save; then quit the reader.
  EXPECT_EQ(d.Run(message_entry::ReadMessages, "r\ry\rThanks!\r\rs\r\rq\rq\r", {"1"}), 0) << d.Out();
  EXPECT_TRUE(d.Shows("Quote ANN LEE's message (Y,[N])")) << d.Out();
  std::vector<std::string> lines;
  MessageHeader header = d.LastHeader(&lines);
  EXPECT_EQ(header.Receiver, "ANN LEE");
  EXPECT_EQ(header.Subject, "(R)LUNCH");
  // The quote mark is made of the sender's initials and counts towards the margin: the first line
  // would be 32 characters with its mark, so "the" moves on to the next one.
  EXPECT_EQ(lines, (std::vector<std::string>{"AL> Shall we meet at noon by", "AL> the old fountain?",
                                             "Thanks!"}));

  // A second Desk starts again from a file that holds only message 1, so the reply above cannot be
  // mistaken for the forwarded message.
  Desk f;
  f.Write();
  EXPECT_EQ(f.Run(message_entry::ReadMessages, "f\rcal doe\r\rs\r\rq\rq\r", {"1"}), 0);
  header = f.LastHeader(&lines);
  // A forward keeps the original sender, not the caller who sends it on, and the subject gets no
  // "(R)". The text follows without quote marks and with its own line breaks.
  EXPECT_EQ(header.Sender, "ANN LEE");
  EXPECT_EQ(header.Receiver, "CAL DOE");
  EXPECT_EQ(header.Subject, "LUNCH");
  // Forwarded by its receiver: the notice names the forwarder.
  EXPECT_EQ(lines, (std::vector<std::string>{"Msg was to BOB RAY, forwarded by BOB RAY", "",
                                             "Shall we meet at noon by the", "old fountain?"}));
}

TEST(MessageReaderWritingTest, AForwardByANonSenderIsMarkedAndItsNoticeProtected) {
  Desk d;
  FixtureMessage other;
  other.number = 2;
  other.sender = "ANN LEE";
  other.receivers = {"BOB RAY"};
  other.lines = {"Hi all."};
  // The message must be added before Write, which puts the fixture's messages on disk. It comes
  // after number 1, and the word "2" selects it.
  d.file.Add(other);
  d.Write();
  // The notice line cannot be deleted: the range starts after it.
  EXPECT_EQ(d.Run(message_entry::ReadMessages, "f\rcal doe\r\rd\r1\r\rs\r\rq\rq\r", {"2"}), 0);
  std::vector<std::string> lines;
  d.LastHeader(&lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Msg was to BOB RAY, forwarded by BOB RAY", "", "Hi all."}));
  EXPECT_TRUE(d.Shows("Delete from Line # ( 2 - 3, [Q]uit)")) << d.Out();
  EXPECT_TRUE(d.Shows("NO Lines Deleted!"));
}

}  // namespace
}  // namespace morv
