/*
 * Checks the command line built for outside programs and the way a child runs on the caller's
 * line. The ShellCommandLine tests compare strings, while the RunExternalProgram tests start real
 * shells and look at the files, screen text and port output they leave. In the tests with PtyLine
 * a second thread plays the caller, because RunExternalProgram blocks until the child is gone;
 * that thread must be joined before its results are read.
 */
#include "doors/external_program.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/node.h"
#include "platform/serial_port.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Node 3 on its start directory as drive C:, with a program DOORS\RUN.BAT, the smart-text
// marker "@" and six macro variables.
struct ProgramFixture : TerminalFixture {
  ProgramFixture() {
    dir.MakeDir("DOORS");
    dir.Write("DOORS/RUN.BAT", "exit 0\n");
    dir.MakeDir("UP");
    node.config.SmartTextMarkerCode = '@';
    node.cycle.core.SmartTextMarker = "@";
    node.config.MacroVariableCount = 6;
    node.config.UploadPath = "C:\\UP";
    node.cycle.core.commandLine.NodeId = "3";
  }
  std::string Program() const { return "/bin/sh '" + dir.path() + "/DOORS/RUN.BAT'"; }
};

TEST(ShellCommandLine, ValuesAreQuotedOnceAndPathsAreTheHosts) {
  struct Case {
    const char* name;
    std::string command;
    std::string variable;  // macro variable 1
    std::string city;
    std::string expected;  // after the program
  };
  // The values come back inside single quotes, where the shell expands nothing. A quote in a value
  // closes the word, adds an escaped quote and opens the word again, so it's becomes 'it'\''s'. An
  // empty value leaves no '' behind, which is why two blanks remain before "end".
  const std::vector<Case> cases = {
      {"a plain argument", "DOORS\\RUN.BAT 7", "", "", " 7"},
      {"a keyword", "DOORS\\RUN.BAT [NODE] x", "", "", " '3' x"},
      {"shell syntax in an answer", "DOORS\\RUN.BAT [1]", "$(touch X); rm -rf /", "",
       " '$(touch X); rm -rf /'"},
      {"a quote in an answer", "DOORS\\RUN.BAT [1]", "it's", "", " 'it'\\''s'"},
      {"a token in an answer stays as typed", "DOORS\\RUN.BAT [1]", "[FILE]", "", " '[FILE]'"},
      {"part of a variable", "DOORS\\RUN.BAT [1](1:4)", "JOHNSON", "", " 'JOHN'"},
      {"an empty variable is no word", "DOORS\\RUN.BAT [1] end", "", "", "  end"},
      {"a city stays one word", "DOORS\\RUN.BAT @CT", "", "$(X) CITY", " '$(X) CITY'"},
      {"no token", "DOORS\\RUN.BAT [0] [baud] a[b", "", "", " [0] [baud] a[b"},
      {"a bracket without its end", "DOORS\\RUN.BAT [NODE] [ @CT", "", "HOME", " '3' [ 'HOME'"},
      {"the upload directory", "DOORS\\RUN.BAT [UPDIR]", "", "", ""},  // filled in below
  };
  for (const Case& c : cases) {
    ProgramFixture f;
    f.node.cycle.terminal.MacroVariables[1] = c.variable;
    f.node.cycle.caller.UserRecordBuffer.SetUserRecCity(c.city);
    // The table is built before any fixture exists, so the one result that holds the directory's
    // path is put together here.
    const std::string expected =
        std::string(c.name) == "the upload directory" ? " '" + f.dir.path() + "/UP'" : c.expected;
    EXPECT_EQ(ShellCommandLine(f.node, c.command, CommandCodes::SmartTextAndTemplates),
              f.Program() + expected)
        << c.name;
  }
}

TEST(ShellCommandLine, FirstWordAndCodes) {
  ProgramFixture f;
  f.node.cycle.caller.UserRecordBuffer.SetUserRecCity("TOWN");
  // A program the board does not have is left to the shell's search.
  EXPECT_EQ(ShellCommandLine(f.node, "  echo [NODE]", CommandCodes::Templates), "echo '3'");
  // Smart-text codes only where asked for; a prepared line is taken as it stands.
  EXPECT_EQ(ShellCommandLine(f.node, "echo @CT", CommandCodes::Templates), "echo @CT");
  EXPECT_EQ(ShellCommandLine(f.node, "echo [1]", CommandCodes::Prepared), "echo [1]");
  // Without an extension the host path stands alone, with no /bin/sh in front; the lower-case DOS
  // name still has to find the upper-case file.
  f.dir.Write("DOORS/GAME", "");
  EXPECT_EQ(ShellCommandLine(f.node, "doors\\game -x", CommandCodes::Templates),
            "'" + f.dir.path() + "/DOORS/GAME' -x");
}

TEST(RunExternalProgram, RunsInTheCurrentDirectoryAndShowsErrorsLocally) {
  ProgramFixture f;
  // Only values are quoted, so the redirection and the semicolon in the command itself still work.
  // The second command is there to make the shell report an error.
  RunExternalProgram(f.node, "echo [NODE] > OUT.TXT; nosuchprogram-here");
  EXPECT_EQ(f.dir.Read("OUT.TXT"), "3\n");
  EXPECT_NE(f.console->text().find("not found"), std::string::npos) << f.console->text();
  EXPECT_EQ(f.port->output(), "");
}

TEST(RunExternalProgram, AChildOutlivingTheCallerByThirtySecondsIsEnded) {
  ProgramFixture f;
  f.port->DropCarrier();
  const auto started = std::chrono::steady_clock::now();
  // The sleep is longer than the 60 seconds allowed below, so a run that simply waited for the
  // child would fail the test.
  RunExternalProgram(f.node, "sleep 120; echo late > LATE.TXT");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_GE(f.Elapsed(), kChildAfterHangUpMillis);
  EXPECT_FALSE(f.dir.Exists("LATE.TXT"));
}

TEST(SelectLineSettings, ParityAndLocalSession) {
  ProgramFixture f;
  f.node.cycle.terminal.EightBitLine = false;
  SelectLineSettings(f.node);
  EXPECT_EQ(f.port->line, LineSettings::SevenEvenOne);
  f.node.cycle.terminal.EightBitLine = true;
  SelectLineSettings(f.node);
  EXPECT_EQ(f.port->line, LineSettings::EightNoneOne);
  // The call before left the line at eight bits, so a local session that still touched the port
  // would show up as SevenEvenOne.
  f.node.cycle.core.LocalSession = true;
  f.node.cycle.terminal.EightBitLine = false;
  SelectLineSettings(f.node);
  EXPECT_EQ(f.port->line, LineSettings::EightNoneOne);
}

// The caller's line on a pseudo-terminal: the child talks to the caller through it, has it as
// its controlling terminal, and the caller hanging up ends it at once.
struct PtyLine {
  int master = -1;
  std::string slavePath;
  PtyLine() {
    int slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      slavePath = name;
      // Only the path is kept, since SerialPort opens this end itself by that name. While nobody
      // has it open, reads on the master can fail, which ReadFor treats as no data yet.
      close(slave);
    }
  }
  ~PtyLine() {
    if (master >= 0) close(master);
  }
  std::string ReadFor(int millis) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    // Without O_NONBLOCK a quiet line would hold read past the deadline.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end) {
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }
};

TEST(RunExternalProgram, TheChildHasTheCallersLine) {
  ProgramFixture f;
  PtyLine line;
  ASSERT_GE(line.master, 0);
  auto serial = std::make_unique<SerialPort>(line.slavePath);
  ASSERT_TRUE(serial->Open({}));
  f.node.platform.port = std::move(serial);
  f.node.cycle.terminal.SpeedCode = -8;  // no wait before the run
  std::thread caller([&] {
    std::string seen = line.ReadFor(1500);
    // The newline completes the line that the child's read command waits for.
    ssize_t ignored = write(line.master, "yes\n", 4);
    (void)ignored;
    seen += line.ReadFor(1000);
    f.dir.Write("SEEN.TXT", seen);
  });
  // Opening /dev/tty works only for a process with a controlling terminal, so " ctty" is printed
  // in that case alone. The subshell keeps a failed open from ending the whole command.
  RunExternalProgram(f.node,
                     "printf 'ready?'; read answer; printf 'got %s' \"$answer\"; "
                     "(: < /dev/tty) 2>/dev/null && printf ' ctty'");
  caller.join();
  const std::string seen = f.dir.Read("SEEN.TXT");
  EXPECT_NE(seen.find("ready?"), std::string::npos) << seen;
  EXPECT_NE(seen.find("got yes"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" ctty"), std::string::npos) << seen;
  // The node's line is as it was: it still reads without waiting.
  EXPECT_EQ(f.node.platform.port->ReadByte(0), -1);
}

TEST(RunExternalProgram, AHangUpEndsTheChild) {
  ProgramFixture f;
  PtyLine line;
  ASSERT_GE(line.master, 0);
  auto serial = std::make_unique<SerialPort>(line.slavePath);
  ASSERT_TRUE(serial->Open({}));
  f.node.platform.port = std::move(serial);
  f.node.cycle.terminal.SpeedCode = -8;
  std::thread caller([&] {
    line.ReadFor(500);
    close(line.master);
    // Marked as closed so that the destructor does not close the same number again, which could
    // belong to another file by then.
    line.master = -1;
  });
  RunExternalProgram(f.node, "sleep 120; echo late > LATE.TXT");
  caller.join();
  // Staying below the 30 seconds shows that the hang-up ended the child, not the carrier limit.
  EXPECT_LT(f.Elapsed(), kChildAfterHangUpMillis);
  EXPECT_FALSE(f.dir.Exists("LATE.TXT"));
}

}  // namespace
}  // namespace morv
