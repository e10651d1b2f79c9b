/*
 * Runs the command bodies directly on a simulated node and judges them by the entry they return,
 * the text sent to the caller and the state left behind. A test sets the node's configuration and
 * cycle state, queues the caller's answers, calls a body and then takes the port's output. Answers
 * must be queued before the call, because the body reads them while it runs. Doors and remote DOS
 * leave by an exception, which the fixture turns into a recorded call and an ordinary result.
 * Files the bodies read or write lie in the scratch directory of the callers log.
 */
#include "core/main_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/program_exit.h"
#include "messages/message_file.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;
using fixtures::MessageFileFixture;

// A node that answers calls, with doors; every outside unit a body reaches records itself.
struct CommandFixture : TerminalFixture {
  // These defaults get past the first refusals of both the door and the remote DOS command, so a
  // test case has to change only the setting it is about. Run reads the batch file back under the
  // name given here.
  CommandFixture() : log(node) {
    node.config.RingsToAnswer = 1;
    node.config.DoorsEnabled = 1;
    node.config.ExitBatchFileName = "DOOR1.BAT";
  }
  // Runs a command body; a door or the remote console that runs leaves through the exit
  // batch file, recorded by what its batch runs. The body's result, or the prompt after an exit.
  Entry Run(Entry (*body)(Node&, int16_t)) {
    try {
      // The bodies run here leave their command number unnamed and unused, so 0 will do for each
      // of them.
      return body(node, 0);
    } catch (const ProgramExit&) {
      // The exit itself does not say what was to run, so the batch text is searched: an
      // interactive shell means the remote console, a door's name means that door. A run of HELLO
      // is recorded as "exit HELLO".
      const std::string batch = log.dir().Read("DOOR1.BAT");
      std::string what = "exit";
      if (batch.find("/bin/sh -i") != std::string::npos) what += " COMMAND >";
      for (const char* word : {"HELLO", "OTHER"}) {
        if (batch.find(word) != std::string::npos) what += std::string(" ") + word;
      }
      calls.push_back(what);
      // An exit gives the same entry as a return to the prompt, so tests must look at calls to
      // tell the two apart.
      return Entry::CommandLoopTop;
    }
  }
  void Type(const std::string& line) {
    // Each line is due 50 after the one before, the first at 50, the second at 100, so answers
    // arrive in the order they were queued. The carriage return ends the answer; an empty line is
    // a bare Enter.
    typed += 50;
    port->QueueInputAt(At(typed), line + "\r");
  }
  ScratchCallersLog log;
  // What a run led to, in order. Run adds exits; the Refusals test puts a time lock in front.
  std::vector<std::string> calls;
  // Does not replace the lock check. The Refusals test reads it to decide whether to set up a real
  // lock that is still running.
  bool timeLockAllows = true;
  int64_t typed = 0;
};

// Each row changes a fresh fixture, runs one body and names the single refusal text expected, if
// there is one, and the calls made. Rows with no text and no calls show that the body got past its
// refusals and ended at the unanswered menu.
TEST(MainCommands, Refusals) {
  using Body = Entry (*)(Node&, int16_t);
  struct Case {
    const char* what;
    std::function<void(CommandFixture&)> set;
    Body body;
    const char* said;  // "" when nothing is said
    std::vector<std::string> calls;
  } cases[] = {
      {"doors on a node that answers no calls",
       [](CommandFixture& f) { f.node.config.RingsToAnswer = 0; }, OpenDoorCommand,
       "No doors available", {}},
      {"doors switched off", [](CommandFixture& f) { f.node.config.DoorsEnabled = 0; },
       OpenDoorCommand, "No doors available", {}},
      {"doors without a modem when set to",
       [](CommandFixture& f) {
         // With no rings to answer, the second half of AnswersForDoors decides: 0 != 0 is false, 1
         // != 0 is true, so the door menu is reached.
         f.node.config.RingsToAnswer = 0;
         f.node.config.DoorsWithoutModem = 1;
       },
       OpenDoorCommand, "", {}},
      {"doors under the time lock",
       [](CommandFixture& f) {
         f.node.config.TimeLockFlags = TimeLockDoors;
         f.timeLockAllows = false;
       },
       OpenDoorCommand, "", {"time lock"}},
      {"doors after a resume skip the time lock",
       [](CommandFixture& f) {
         f.node.config.TimeLockFlags = TimeLockDoors;
         f.timeLockAllows = false;
         // The lock bit is set and the lock is running, yet the exemption makes TimeLockApplies
         // false before the check is called.
         f.node.cycle.core.ResumedOrExternal = true;
       },
       OpenDoorCommand, "", {}},
      {"doors: the library's lock bit is not theirs",
       [](CommandFixture& f) { f.node.config.TimeLockFlags = TimeLockLibrary; }, OpenDoorCommand,
       "", {}},
      {"remote DOS on a node that answers no calls",
       [](CommandFixture& f) { f.node.config.RingsToAnswer = 0; }, RemoteDosCommand,
       "Remote DOS unavailable", {}},
      {"remote DOS at the console", [](CommandFixture& f) { f.node.cycle.core.LocalSession = true; },
       RemoteDosCommand, "Only for remote SysOps", {}},
      {"remote DOS at the console with DEBUG",
       [](CommandFixture& f) {
         // The console is refused only while DebugMode is off; with both flags set the condition
         // is false and the shell is opened.
         f.node.cycle.core.LocalSession = true;
         f.node.cycle.core.commandLine.DebugMode = true;
       },
       RemoteDosCommand, "", {"exit COMMAND >"}},
      {"remote DOS on the line", [](CommandFixture&) {}, RemoteDosCommand, "", {"exit COMMAND >"}},
      {"library download without a disk", [](CommandFixture&) {}, LibraryDownloadCommand,
       "You must select a Library disk first!", {}},
      {"library download under the time lock",
       [](CommandFixture& f) {
         f.node.config.TimeLockFlags = TimeLockLibrary;
         f.timeLockAllows = false;
         // A chosen disk rules out the refusal for a missing one, so the time lock alone can stop
         // this download.
         f.node.cycle.library.CurrentLibraryDisk = "0001";
       },
       LibraryDownloadCommand, "", {"time lock"}},
      {"library download after an external transfer skips the time lock",
       [](CommandFixture& f) {
         f.node.config.TimeLockFlags = TimeLockLibrary;
         f.timeLockAllows = false;
         // Downloads are exempted by this flag, doors by ResumedOrExternal. The disk is still
         // "0000" here, so the refusal that follows the lock check proves the lock was passed.
         f.node.cycle.core.ResumedAfterExternal = true;
       },
       LibraryDownloadCommand, "You must select a Library disk first!", {}},
      {"library download: the doors' lock bit is not its",
       [](CommandFixture& f) { f.node.config.TimeLockFlags = TimeLockDoors; },
       LibraryDownloadCommand, "You must select a Library disk first!", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandFixture f;
    c.set(f);
    // A lock of an hour has just begun.
    if (!f.timeLockAllows) {
      // The session starts at the clock's present second, so none of the 3600 seconds has gone by
      // when the body asks.
      f.node.cycle.caller.Limits.TimeLockSeconds = 3600;
      f.node.cycle.core.SessionStartTimer = f.clock->Now().SecondsSinceMidnight();
    }
    f.Type("");  // the door menu's question gets nothing
    EXPECT_EQ(f.Run(c.body), Entry::CommandLoopTop);
    // A console session is shown on the local screen only.
    const std::string out = f.port->TakeOutput() + f.console->TakeText();
    // The lock is recognised by its message. It goes to the front because the bodies check it
    // before anything that could exit, while Run has already recorded the exit.
    if (out.find(", function locked") != std::string::npos) f.calls.insert(f.calls.begin(), "time lock");
    // Tests both directions: the row's own text must appear and the other three must not. A row
    // with "" allows none of the four.
    for (const char* text : {"No doors available", "Remote DOS unavailable", "Only for remote SysOps",
                             "You must select a Library disk first!"}) {
      EXPECT_EQ(out.find(text) != std::string::npos, std::string(c.said) == text) << text;
    }
    EXPECT_EQ(f.calls, c.calls);
  }
}

// One call of the body takes several answers, since its loop returns to the menu after a door that
// did not run.
TEST(MainCommands, TheDoorMenuOpensTheChosenDoorAndAsksAgain) {
  CommandFixture f;
  f.log.dir().Write("DOORS.MNU", "HELLO  a greeting\r\n");
  f.log.dir().Write("HELLO.BAT", "@echo hello\r\n");
  // OTHER has a batch file just as HELLO does, so the missing menu line is what sets them apart:
  // OpenDoor is then told to require a definition record, and there is none.
  f.log.dir().Write("OTHER.BAT", "@echo other\r\n");
  // Element 5 is the one OpenDoorCommand takes its menu from; its constant is private to that
  // source file.
  f.node.config.MenuFiles[5] = "DOORS.MNU";
  f.Type("OTHER");
  f.Type("NOSUCH");
  f.Type("HELLO");
  f.Type("");
  EXPECT_EQ(f.Run(OpenDoorCommand), Entry::CommandLoopTop);
  // A door the menu lists may run without a definition record; one it does not, only with.
  // The one that runs leaves the node.
  EXPECT_EQ(f.calls, std::vector<std::string>{"exit HELLO"});
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("No such option NOSUCH"), std::string::npos);
}

TEST(MainCommands, ADoorThatLosesTheCallerEndsTheSession) {
  CommandFixture f;
  f.log.dir().Write("HELLO.BAT", "@echo hello\r\n");
  f.log.dir().Write("DOORS.MNU", "HELLO\r\n");
  f.node.config.MenuFiles[5] = "DOORS.MNU";
  f.Type("HELLO");
  // The carrier is already down when the body starts. Its test after the menu comes before
  // OpenDoor, so a caller who is gone opens no door. Run is not used, so an unexpected exit would
  // fail the test instead of passing for a prompt.
  f.port->DropCarrier();
  EXPECT_EQ(OpenDoorCommand(f.node, 4), Entry::NegativeModeDispatch);
}

TEST(MainCommands, LibraryDownloadGivesTheNoticeThenTheDownload) {
  CommandFixture f;
  f.node.cycle.library.LibraryAvailable = true;
  f.node.cycle.library.CurrentLibraryDisk = "0003";
  f.node.config.TextFileExtension = "TXT";
  // The first line gives the name and the second the address; the notice joins them with a comma
  // and takes the disk number from CurrentLibraryDisk.
  f.log.dir().Write("LIBORDER.TXT", "Owl Disk\r\nPO Box 1, Springfield\r\n");
  f.node.config.TimeLockFlags = TimeLockLibrary;
  // Cleared so that the 3 found at the end must have been set by this download.
  f.node.cycle.library.FileSubCommand = 0;
  for (int i = 0; i < 3; ++i) f.Type("");  // the download's questions get nothing
  LibraryDownloadCommand(f.node, 41);
  // No lock time: the download goes on.
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("The Owl Disk Library file that you are about to\r\n"
                     "download can also be ordered as DISK 0003\r\n"
                     "from Owl Disk, PO Box 1, Springfield\r\n\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(f.node.cycle.library.FileSubCommand, 3) << "the file section's download";
}

TEST(MainCommands, LibraryDiskCommands) {
  CommandFixture f;
  f.node.cycle.library.LibraryAvailable = true;
  f.node.config.LibraryDiskCount = 5;
  // No disk is chosen yet, so the archive step asks for one first. The "0000" in the next prompt
  // is that same state, and its upper limit of 5 is LibraryDiskCount.
  LibraryArchiveCommand(f.node, 39);
  EXPECT_NE(f.port->TakeOutput().find("First select a Library disk!"), std::string::npos);
  f.Type("");
  ChangeLibraryDiskCommand(f.node, 40);
  EXPECT_NE(f.port->TakeOutput().find("Change Library disk from 0000 to (1 - 5)"), std::string::npos);
  // On a CD-ROM: no archive; a choice left unanswered keeps the disk.
  f.node.cycle.library.CdRomActive = true;
  f.node.cycle.core.NodeWorkPath = "";
  f.log.dir().Write("CDR1.CFG", "Disk one,E:\\CD1.DIR,M.CDR,D,F,L,E,N,N\r\n");
  // A marker: if it is still there after the unanswered choice, the settings of the listed disk
  // were not taken over.
  f.node.config.FileIndexName = "C:\\KEEP.DEF";
  // One answer serves both calls, because the archive command asks nothing while a CD-ROM is
  // active.
  f.Type("");
  EXPECT_EQ(LibraryArchiveCommand(f.node, 39), Entry::CommandLoopTop);
  EXPECT_EQ(ChangeLibraryDiskCommand(f.node, 40), Entry::CommandLoopTop);
  const std::string out = f.port->TakeOutput();
  EXPECT_EQ(out.find("First select"), std::string::npos);
  EXPECT_NE(out.find("List which CD-ROM [ENTER] = Quit"), std::string::npos) << out;
  // The listing reports an unanswered choice through this flag, and the command must clear it
  // before returning so that it does not outlive the choice.
  EXPECT_FALSE(f.node.cycle.library.UploadAbandoned);
  EXPECT_EQ(f.node.config.FileIndexName, "C:\\KEEP.DEF");
}

// Message 5 is alive and 7 is killed. Typing 5, 7 and Enter gives false, then true, so restoredAny
// is true and the index is built once, after the loop. With 5 alone nothing comes back and no
// build follows.
TEST(MainCommands, RecoveringRebuildsTheIndexOnceWhenSomethingCameBack) {
  struct Case {
    std::vector<std::string> typed;
    int builds;
  } cases[] = {{{"5", "7", ""}, 1}, {{"5", ""}, 0}, {{""}, 0}};
  for (const Case& c : cases) {
    CommandFixture f;
    MessageFileFixture file(1);
    FixtureMessage five;
    five.number = 5;
    file.Add(five);
    FixtureMessage seven;
    seven.number = 7;
    seven.killed = {true};
    file.Add(seven);
    file.WriteTo(f.log.dir() / "MESSAGES");
    f.node.cycle.messages.MainMessageFileName = "MESSAGES";
    f.node.cycle.messages.MessageFileName = "MESSAGES";
    OpenMessageFile(f.node);  // as the logon left it
    ReadCheckpointRecord(f.node);
    for (const std::string& line : c.typed) f.Type(line);
    EXPECT_EQ(RecoverMessages(f.node, 52), Entry::CommandLoopTop);
    const std::string out = f.port->TakeOutput();
    int builds = 0;
    // Counts the index builds by their message; starting again at one past each hit keeps the
    // search from finding the same one twice.
    for (std::size_t at = out.find("Loading messages"); at != std::string::npos;
         at = out.find("Loading messages", at + 1)) {
      ++builds;
    }
    EXPECT_EQ(builds, c.builds) << c.typed.size() << out;
    if (c.typed.size() == 3) {
      EXPECT_NE(out.find("Msg # 5 not Dead"), std::string::npos);
      EXPECT_NE(out.find("Restored Msg # 7"), std::string::npos);
      // The restored message counts again beside the one that was alive: 5 and 7 make 2.
      EXPECT_EQ(f.node.cycle.messages.MessageCount, 2);
    }
  }
}

// Enter alone means No, the bracketed default. Y opens the file for output, which empties it, so
// the test looks for empty contents.
TEST(MainCommands, TheCommentsFile) {
  for (const char* answer : {"N", "", "Y"}) {
    CommandFixture f;
    f.node.config.CommentsFileName = "COMMENTS";
    f.log.dir().Write("COMMENTS", "From JANE: thanks for the board\r\n");
    f.Type(answer);
    EXPECT_EQ(DeleteComments(f.node, 53), Entry::CommandLoopTop);
    const bool deleted = std::string(answer) == "Y";
    EXPECT_EQ(f.log.dir().Read("COMMENTS").empty(), deleted) << answer;
    EXPECT_NE(f.port->TakeOutput().find("Delete comments (Y,[N])"), std::string::npos);
  }
  CommandFixture f;
  f.node.config.CommentsFileName = "COMMENTS";
  f.log.dir().Write("COMMENTS", "From JANE: thanks for the board\r\n");
  EXPECT_EQ(ShowCommentsFile(f.node, 50), Entry::CommandLoopTop);
  const std::string out = f.port->TakeOutput();
  const std::size_t hint = out.find(CommentsAbortHint);
  ASSERT_NE(hint, std::string::npos);
  EXPECT_LT(hint, out.find("From JANE: thanks for the board"));
}

// The node's own protocols (no protocol file): A, X, C and Y.
TEST(MainCommands, ProtocolShowsTheCurrentCodeAndKeepsTheChoice) {
  struct Case {
    const char* preset;
    const char* current;
  } cases[] = {{"X", "X"}, {"Q", "N"}, {" ", "N"}};  // not offered: the N line's code
  for (const Case& c : cases) {
    CommandFixture f;
    f.node.cycle.caller.DefaultProtocol = c.preset;
    f.Type("a");
    EXPECT_EQ(ProtocolCommand(f.node, 30), Entry::CommandLoopTop);
    const std::string out = f.port->TakeOutput();
    EXPECT_NE(out.find(std::string("Current Protocol: ") + c.current + "\r\n"), std::string::npos)
        << c.preset << "\n" << out;
    EXPECT_NE(out.find("Protocol: Ascii\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Default Transfer Protocol\r\n"), std::string::npos) << out;
    EXPECT_EQ(f.node.cycle.caller.DefaultProtocol, "A");
  }
  // Nothing chosen: an earlier transfer's code does not become the default.
  CommandFixture f;
  f.node.cycle.caller.DefaultProtocol = "X";
  // A leftover from an earlier transfer. The command clears it before asking, so quitting leaves
  // nothing to copy; without that step the default would change from X to C.
  f.node.cycle.library.UsedProtocolCode = "C";
  f.Type("q");
  ProtocolCommand(f.node, 30);
  EXPECT_EQ(f.node.cycle.caller.DefaultProtocol, "X");
}

TEST(MainCommands, PageLength) {
  CommandFixture f;
  f.t().PageLength = 23;
  f.Type("40");
  EXPECT_EQ(SetPageLength(f.node, 32), Entry::CommandLoopTop);
  EXPECT_EQ(f.t().PageLength, 40);
  f.Type("");
  SetPageLength(f.node, 32);
  EXPECT_EQ(f.t().PageLength, 40);
  // Zero is a valid length and differs from no answer: the body tests whether a number was given,
  // not its value, so 0 is stored while the empty answer before it kept 40.
  f.Type("0");
  SetPageLength(f.node, 32);
  EXPECT_EQ(f.t().PageLength, 0);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("Change Page Length from  23 to ( 0 - 255, [Q]uit)"), std::string::npos);
  EXPECT_NE(out.find("Unchanged"), std::string::npos);
}

// The body makes no checks of its own after the viewer returns. The three outcomes come from the
// common end of the commands, which looks at the lost carrier and the pending lock-out.
TEST(MainCommands, AfterViewingAnArchive) {
  // Nothing to view (an empty answer), the caller gone, a caller locked out meanwhile.
  struct Case {
    bool carrier;
    bool lockOut;
    Entry next;
  } cases[] = {
      {true, false, Entry::CommandLoopTop},
      // A caller lost while viewing ends the session: the call's minutes are saved.
      {false, false, Entry::NegativeModeDispatch},
      {true, true, Entry::LogonDenied},
  };
  for (const Case& c : cases) {
    CommandFixture f;
    f.Type("");
    if (!c.carrier) f.port->DropCarrier();
    f.node.cycle.caller.LockOutPending = c.lockOut;
    EXPECT_EQ(ViewArchiveCommand(f.node, 26), c.next);
  }
}

}  // namespace
}  // namespace morv
