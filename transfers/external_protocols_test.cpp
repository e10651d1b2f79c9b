/*
 * Checks the handling of outside transfer programs without running one. The parsing functions get
 * literal strings, while the tests of files, screen text and session state run on a node whose
 * drive C: is a scratch directory. Those tests set the node's state and files, call the function,
 * then look at the files left, the terminal output, the callers log or the node's fields.
 * XFER3.DEF plays two parts: the control file written before a run, and the protocol's log read
 * after it.
 */
#include "transfers/external_protocols.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The node number 3 set here is what makes the names XFER3.DEF, NODE3RECV and NFUP3 in the tests
// below; changing it breaks them. The directories are made on the host side, where FILES and
// UPLOAD stand for C:\FILES and C:\UPLOAD.
struct ExternalFixture : TerminalFixture {
  ScratchCallersLog log{node};
  const ScratchDir& board() { return log.dir(); }
  ExternalFixture() {
    node.config.UploadPath = "C:\\UPLOAD";
    node.config.DownloadPaths = {"C:\\FILES\\"};
    node.config.DefaultArchiveExtension = "ZIP";
    node.config.HelpFilePrefix = "C:\\HELP\\";
    node.cycle.core.commandLine.NodeId = "3";
    node.cycle.core.NodeWorkPath = "C:\\";
    board().MakeDir("FILES");
    board().MakeDir("UPLOAD");
  }
};

// The field reads as status word, "=", failure status, "-", name word, with "=A" before the "-"
// for the one-line form. So "3=X=A-7" gives status word 3, failure "X", one line, name word 7.
TEST(ExternalProtocols, ResultLayouts) {
  struct Case {
    const char* field;
    int status;
    const char* failure;
    bool oneLine;
    int name;
  } cases[] = {
      {"4=E-11", 4, "E", false, 11},
      {"1=E-11", 1, "E", false, 11},
      {"2=F", 2, "F", false, 11},          // no "-": name word 11
      {"3=X=A-7", 3, "X", true, 7},        // the one-line control file
      {"", 4, "F", false, 11},             // no "=": the usual layout
      {"=E-5", 4, "F", false, 11},         // "=" first
      {"4=", 4, "F", false, 11},           // "=" last
      {"999=E-999", 4, "E", false, 11},    // positions out of reach
  };
  // A misplaced "=" drops the whole field: "=E-5" keeps neither the "E" nor the 5. A position out
  // of range loses only itself, so "999=E-999" falls back to words 4 and 11 but still fails on
  // "E".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const ResultLayout l = ParseResultLayout(c.field);
    EXPECT_EQ(l.statusWord, c.status);
    EXPECT_EQ(l.failureStatus, c.failure);
    EXPECT_EQ(l.oneLineControl, c.oneLine);
    EXPECT_EQ(l.nameWord, c.name);
  }
}

// Counted by blanks, the name is word 11 of these lines: in the first, "Z" is 1, "24000" is 3,
// "errors" is 8 and "1024" is 10.
TEST(ExternalProtocols, TheLogGivesBareNamesOnly) {
  const ResultLayout layout = ParseResultLayout("1=E-11");
  const std::string log =
      "Z    12345  24000 bps   2400 cps   0 errors     0  1024 GAMES.ZIP\r\n"
      "E      100      0 bps      0 cps   3 errors     0  1024 broken.zip\n"
      "Z      100      0 bps      0 cps   0 errors     0  1024 ..\\ESCAPE.ZIP\n"
      "Z      100      0 bps      0 cps   0 errors     0  1024 /etc/passwd\n"
      "Z      100      0 bps      0 cps   0 errors     0  1024 NUL.ZIP\n"
      "Z      100      0 bps      0 cps   0 errors     0  1024 ..\n"
      "B      100      0 bps      0 cps   0 errors     0  1024 SKIPPED.ZIP\n"
      "H      100      0 bps      0 cps   0 errors     0  1024 HALF.ZIP\n"
      "short line\n";
  // Direction 1 is a download, so HALF.ZIP with status "H" drops out and two names remain. The
  // same log read as an upload gives three.
  const std::vector<ProtocolLogEntry> down = ParseProtocolLog(log, layout, 1);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].status, "Z");
  EXPECT_EQ(down[0].name, "GAMES.ZIP");
  // The log has this name in lower case; it comes back in upper case. The failed file stays in the
  // list, since sorting out failures is left to FailedStatus.
  EXPECT_EQ(down[1].name, "BROKEN.ZIP");
  EXPECT_TRUE(FailedStatus(down[1].status, layout, 1));
  EXPECT_FALSE(FailedStatus(down[0].status, layout, 1));
  // "H" counts on an upload.
  EXPECT_EQ(ParseProtocolLog(log, layout, 2).size(), 3u);
  // "L" always fails, "s" only a download.
  EXPECT_TRUE(FailedStatus("L", layout, 2));
  EXPECT_TRUE(FailedStatus("l", layout, 2));
  EXPECT_TRUE(FailedStatus("s", layout, 1));
  EXPECT_FALSE(FailedStatus("s", layout, 2));
  // A runaway log is read only so far.
  std::string many;
  // The same name 2000 times also shows that repeated names are not merged: the list stops at the
  // limit of 512, not at one entry.
  for (int i = 0; i < 2000; ++i) many += "Z 1 2 bps 3 cps 0 errors 0 1024 A.ZIP\n";
  EXPECT_EQ(ParseProtocolLog(many, layout, 1).size(), kMaxLogEntries);
}

TEST(ExternalProtocols, TheNameAroundTheFirstDot) {
  EXPECT_EQ(LogLineFileName("Z    12345  2400 bps  220 cps   0 errors   0  1024 GAMES.ZIP"), "GAMES.ZIP");
  // The window starts 8 characters before the dot and is 12 long, which here is exactly
  // LONGNAME.ZIP, so the path falls outside it.
  EXPECT_EQ(LogLineFileName("Z  46532 19200 bps 1650 cps   0 errors    59  1024 C:\\DL\\LONGNAME.ZIP -1"),
            "LONGNAME.ZIP");
  // With a short name the window reaches back into earlier words, here "0 1024 A.Z", and these
  // have to be cut off.
  EXPECT_EQ(LogLineFileName("Z 1 1 bps 1 cps 0 errors 0 1024 A.Z"), "A.Z");
  EXPECT_EQ(LogLineFileName("no dot here"), "");
}

TEST(ExternalProtocols, TheControlFileInBothForms) {
  ExternalFixture f;
  f.board().Write("FILES/GAMES.ZIP", "zip");
  TransferState& x = f.node.cycle.library.transfer;
  f.node.cycle.terminal.WorkFileName = "C:\\FILES\\GAMES.ZIP";
  // The control file carries the host's path, not the DOS name held in WorkFileName.
  const std::string host = f.board() / "FILES/GAMES.ZIP";

  x.StatisticsOff = true;  // field 8 "F"
  x.ResultLayout = "4=E-11";
  WriteTransferControlFile(f.node, "Z");
  EXPECT_EQ(f.board().Read("XFER3.DEF"), host + "\r\n\r\nZ\r\nS\r\n");

  // Switched off so that the "=A" in the layout alone asks for the one-line form.
  x.StatisticsOff = false;
  x.ResultLayout = "4=E=A-11";
  WriteTransferControlFile(f.node, "Z");
  EXPECT_EQ(f.board().Read("XFER3.DEF"), host + ",,Z\r\n");

  // Neither form asked for: nothing is written.
  ::unlink((f.board() / "XFER3.DEF").c_str());
  x.ResultLayout = "4=E-11";
  WriteTransferControlFile(f.node, "Z");
  // This proves something only because the file from the step before was deleted first.
  EXPECT_FALSE(f.board().Exists("XFER3.DEF"));
}

// The marker is "rs ", which the first line holds at the end of "errors ".
TEST(ExternalProtocols, StatisticsOfTheLogLines) {
  ExternalFixture f;
  f.board().Write("XFER3.DEF",
                  "Z    12345  24000 bps   2400 cps   0 errors     0  1024 GAMES.ZIP\r\n"
                  "a line without the marker\r\n");
  ShowTransferStatistics(f.node);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find(" Stats on this Transfer ..."), std::string::npos);
  EXPECT_NE(out.find("FileName         Bytes  Dtr Rate   CPS      Errors "), std::string::npos);
  EXPECT_NE(out.find(std::string(54, '~')), std::string::npos);
  // The name, last on the log line, is shown first, and the status letter is left out between it
  // and the byte count.
  EXPECT_NE(out.find("GAMES.ZIP          12345  24000 bps   2400 cps   0 errors"), std::string::npos) << out;
  EXPECT_EQ(out.find("without the marker"), std::string::npos);
}

TEST(ExternalProtocols, AnUnannouncedUploadIsKeptOrDeletedAsADuplicate) {
  ExternalFixture f;
  TransferState& x = f.node.cycle.library.transfer;
  x.ResultLayout = "1=E-11";
  x.DescribeAfterUpload = true;  // recorded now, described later
  f.node.cycle.library.BatchUploadActive = true;
  f.board().Write("FILES/OLD.ZIP", "old");
  // Must come before the two received files are written, because it empties the receiving
  // directory.
  ASSERT_TRUE(PrepareReceivingDirectory(f.node));
  f.board().Write("UPLOAD/NODE3RECV/OLD.ZIP", "again");
  f.board().Write("UPLOAD/NODE3RECV/NEW.ZIP", "new bytes");
  f.board().Write("XFER3.DEF",
                  "Z 5 0 bps 0 cps 0 errors 0 1024 OLD.ZIP\n"
                  "Z 9 0 bps 0 cps 0 errors 0 1024 new.zip\n");
  // OLD.ZIP is a duplicate because C:\FILES, a download path, has it already. The log's "new.zip"
  // has to match the file NEW.ZIP on disk.
  FinishExternalUpload(f.node);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("Additional File OLD.ZIP Detected!"), std::string::npos);
  EXPECT_NE(out.find("Additional File OLD.ZIP already exists here!"), std::string::npos);
  EXPECT_NE(out.find("Deleting file & removing credits!"), std::string::npos);
  EXPECT_NE(out.find("Additional File NEW.ZIP Detected!"), std::string::npos);
  EXPECT_EQ(out.find("NEW.ZIP already exists"), std::string::npos);
  EXPECT_FALSE(f.board().Exists("UPLOAD/NODE3RECV/OLD.ZIP"));
  // Only the received copy may go; the board's own file keeps its contents.
  EXPECT_EQ(f.board().Read("FILES/OLD.ZIP"), "old");
  bool logged = false;
  for (const std::string& line : f.log.Lines()) logged = logged || line.find("Duplicate additional file OLD.ZIP deleted!") != std::string::npos;
  EXPECT_TRUE(logged);
  // The kept file waits under its receive name, listed for the completion.
  EXPECT_EQ(f.board().Read("UPLOAD/NEW.ZIP.UP~"), "new bytes");
  EXPECT_NE(f.board().Read("NFUP3").find("C:\\UPLOAD\\NEW.ZIP"), std::string::npos);
  // Taking NEW.ZIP left this node holding the upload lock, which stays held until this call.
  ReleaseReceivedUploads(f.node);
}

// After an exit-form upload the directory file and FMS form the session left with decide
// where the entries go, and the configuration's come back afterwards.
TEST(ExternalProtocols, TheUploadReturnTakesTheRestoredDirectoryFile) {
  struct Case {
    const char* name;
    std::string restoredDir;
    bool restoredFms;
    int16_t configFms;
    std::string dirDuring;
    int16_t fmsDuring;
  };
  // FMS is -1 for on and 0 for off. In the last case the restored name equals the FMS path,
  // default name and extension joined, C:\FMS\MAIN.DIR; the name is taken, but the configured 0
  // stays although the restored setting is on.
  const std::vector<Case> cases = {
      {"nothing restored", "", true, 0, "C:\\UPLOADS.DIR", 0},
      {"another directory, FMS on", "C:\\CONF\\UP.DIR", true, 0, "C:\\CONF\\UP.DIR", -1},
      {"another directory, FMS off", "C:\\CONF\\UP.DIR", false, -1, "C:\\CONF\\UP.DIR", 0},
      {"the default directory says nothing of the setting", "C:\\FMS\\MAIN.DIR", true, 0, "C:\\FMS\\MAIN.DIR", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExternalFixture f;
    f.node.config.UploadDirFileName = "C:\\UPLOADS.DIR";
    f.node.config.FmsDirectoryName = "C:\\FMS\\";
    f.node.config.DefaultDirectoryName = "MAIN";
    f.node.config.DirExtension = "DIR";
    f.node.config.FmsDirectoryInUse = c.configFms;
    f.node.cycle.doors.RestoredUploadDirFileName = c.restoredDir;
    f.node.cycle.doors.RestoredFmsUpload = c.restoredFms;
    const UploadTarget saved = TakeRestoredUploadTarget(f.node);
    EXPECT_EQ(f.node.config.UploadDirFileName, c.dirDuring);
    EXPECT_EQ(f.node.config.FmsDirectoryInUse, c.fmsDuring);
    // When nothing was restored, this has to leave the configuration as it is.
    PutBackUploadTarget(f.node, saved);
    EXPECT_EQ(f.node.config.UploadDirFileName, "C:\\UPLOADS.DIR");
    EXPECT_EQ(f.node.config.FmsDirectoryInUse, c.configFms);
  }
}

TEST(ExternalProtocols, TheDownloadTimeLock) {
  ExternalFixture f;
  CallerState& caller = f.node.cycle.caller;
  caller.CallerFirstName = "JANE";
  caller.Limits.TimeLockSeconds = 150;
  // The session starts at the clock's present time, so the full 150 seconds remain, told to the
  // caller as 2 minutes 30 seconds.
  f.node.cycle.core.SessionStartTimer = f.clock->Now().SecondsSinceMidnight();
  f.node.cycle.core.SessionAllowedSeconds = 3600;
  // Starts above zero so that the drop of the stacked words can be seen.
  f.node.cycle.terminal.WordLimit = 4;
  EXPECT_FALSE(CheckDownloadTimeLock(f.node));
  EXPECT_NE(f.port->TakeOutput().find("Sorry, Jane, function locked 2 more minutes 30 seconds"), std::string::npos);
  EXPECT_EQ(f.node.cycle.CheckResult, 0);
  EXPECT_EQ(f.node.cycle.terminal.WordLimit, 0);
  caller.Limits.TimeLockSeconds = 0;
  // The session must have lasted longer than the lock, so one second has to pass even with a lock
  // of 0.
  f.clock->Advance(1);
  EXPECT_TRUE(CheckDownloadTimeLock(f.node));
}

}  // namespace
}  // namespace morv
