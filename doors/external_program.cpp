#include "doors/external_program.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/template_variables.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/network_line.h"
#include "platform/pumped_pty.h"
#include "platform/serial_port.h"
#include "platform/console.h"
#include "platform/stop_signal.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "terminal/smart_text.h"

namespace morv {

namespace {

// How often the node looks at the child and the line while it runs (node clock), and how
// long of that it waits for the child's end itself (real time).
constexpr int kWatchSliceMillis = 200;
constexpr int kChildPollMillis = 20;
// A child asked to end gets this long before it is killed.
constexpr int kStopGraceMillis = 1000;
// What the child reported on its error output is shown locally, this much of it.
constexpr std::size_t kErrorTextLimit = 1024;
constexpr int kErrorLinesShown = 5;

// The host path of a DOS name a template gave ("C:\UP\" keeps its closing separator); the
// name itself when it leads nowhere.
std::string HostPathOf(Node& node, const std::string& dosName) {
  const bool directory = !dosName.empty() && dosName.back() == '\\';
  const std::string name = directory ? dosName.substr(0, dosName.size() - 1) : dosName;
  if (name.empty()) return dosName;
  const ResolvedName resolved = NodeNames(node).Resolve(
      name, directory ? DosNames::Purpose::Directory : DosNames::Purpose::Create);
  if (!resolved.ok() || resolved.isDevice() || resolved.hostPath.empty()) return dosName;
  return resolved.hostPath + (directory ? "/" : "");
}

// A value that names one of the board's files or directories ([FILE], [UPDIR]).
bool NamesBoardPath(const Node& node, const std::string& value) {
  const std::string& upload = node.config.UploadPath;
  return (!upload.empty() && (value == upload || value == upload + "\\")) ||
         (!node.cycle.terminal.WorkFileName.empty() && value == node.cycle.terminal.WorkFileName);
}

std::string QuotedValue(Node& node, const std::string& token, std::string value) {
  if (value.empty()) return "";
  const bool variable = token.size() > 1 && token[1] >= '0' && token[1] <= '9';
  if (!variable) {
    if (value[0] == '@' && value.size() > 1) {
      value = "@" + HostPathOf(node, value.substr(1));
    } else if (NamesBoardPath(node, value)) {
      value = HostPathOf(node, value);
    }
  }
  return ShellQuote(value);
}

// While a command line is expanded, a "[" inside a variable stands in disguise, so that the
// variable's value is put in as the caller typed it and never read as a token of its own.
class HiddenBrackets {
 public:
  explicit HiddenBrackets(std::vector<std::string>& variables) : variables_(variables) {
    std::string all;
    for (const std::string& v : variables) all += v;
    for (char c = 1; c < ' '; ++c) {
      if (all.find(c) == std::string::npos) {
        stand_ = c;
        break;
      }
    }
    if (stand_ == '\0') return;
    for (std::string& v : variables_) std::replace(v.begin(), v.end(), '[', stand_);
  }
  ~HiddenBrackets() {
    for (std::string& v : variables_) Reveal(v);
  }
  HiddenBrackets(const HiddenBrackets&) = delete;
  HiddenBrackets& operator=(const HiddenBrackets&) = delete;
  void Reveal(std::string& text) const {
    if (stand_ != '\0') std::replace(text.begin(), text.end(), stand_, '[');
  }

 private:
  std::vector<std::string>& variables_;
  char stand_ = '\0';
};

// One pass over the text: each template token and smart-text code is expanded on its own and
// its value put in as one quoted word; the text between stays as written and nothing that
// was put in is looked at again.
std::string ExpandQuoted(Node& node, std::string_view text, bool smartText) {
  const std::string& markerText = node.cycle.core.SmartTextMarker;
  const char marker =
      smartText && node.config.SmartTextMarkerCode != 0 && !markerText.empty() ? markerText[0] : '\0';
  TerminalState& terminal = node.cycle.terminal;
  HiddenBrackets hidden(terminal.MacroVariables);
  std::string out;
  bool templates = true;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t bracket = templates ? text.find('[', p) : std::string_view::npos;
    const std::size_t code = marker != '\0' ? text.find(marker, p) : std::string_view::npos;
    const std::size_t at = std::min(bracket, code);
    if (at == std::string_view::npos) {
      out += text.substr(p);
      break;
    }
    out += text.substr(p, at - p);
    if (at == code) {
      if (at + 2 < text.size()) {
        const std::string candidate(text.substr(at, 3));
        std::string value = candidate;
        // A marker cut off at the end of an earlier text must not join this one.
        const std::string carry = std::exchange(terminal.SmartTextCarry, std::string());
        ExpandSmartText(node, value, true, false);
        terminal.SmartTextCarry = carry;
        if (value != candidate) {
          out += QuotedValue(node, candidate, value);
          p = at + 3;
          continue;
        }
      }
      out += text[at];
      p = at + 1;
      continue;
    }
    const std::size_t close = text.find(']', at);
    if (close == std::string_view::npos) {
      // A "[" without a "]" ends the template scan: the rest is taken as written.
      templates = false;
      p = at;
      continue;
    }
    std::size_t end = close + 1;
    if (end < text.size() && text[end] == '(') {
      const std::size_t paren = text.find(')', end);
      if (paren != std::string_view::npos) end = paren + 1;
    }
    bool replaced = false;
    for (std::size_t last : {end, close + 1}) {
      const std::string candidate(text.substr(at, last - at));
      std::string value = candidate;
      ExpandTemplateVariables(node, value, false);
      hidden.Reveal(value);
      if (value != candidate) {
        out += QuotedValue(node, candidate, value);
        p = last;
        replaced = true;
        break;
      }
      if (end == close + 1) break;
    }
    if (!replaced) {
      out += '[';
      p = at + 1;
    }
  }
  return out;
}

bool EndsWithBat(const std::string& name) {
  return name.size() >= 4 && UpperCase(name.substr(name.size() - 4)) == ".BAT";
}

// The error output of a child: an unnamed file that nobody else can open.
class ErrorCapture {
 public:
  ErrorCapture() {
    fd_ = open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  }
  ~ErrorCapture() {
    if (fd_ >= 0) close(fd_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  int fd() const { return fd_ >= 0 ? fd_ : ChildOptions::Null; }

  // The first lines of what was written, on the local screen.
  void ShowLocally(Node& node) {
    if (fd_ < 0) return;
    std::string text(kErrorTextLimit, '\0');
    const ssize_t n = pread(fd_, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    int shown = 0;
    std::size_t start = 0;
    while (start < text.size() && shown < kErrorLinesShown) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = StripOutsideRange(text.substr(start, end - start), 31, 127);
      if (!line.empty()) {
        WriteLocalText(node, line.substr(0, 79) + "\r\n");
        ++shown;
      }
      start = end + 1;
    }
  }

 private:
  int fd_ = -1;
};

// Waits for the child, watching the caller's line: a child still running
// kChildAfterHangUpMillis after the carrier went is ended.
void WaitWatchingCarrier(Node& node, ChildProcess& child, bool watchCarrier) {
  Clock& clock = *node.platform.clock;
  Port& port = *node.platform.port;
  int64_t goneAt = -1;
  while (!child.Poll(kChildPollMillis)) {
    // A node told to stop does not wait for the program: the call then ends as it always does.
    if (StopSignalReceived() != 0) {
      child.Stop(kStopGraceMillis);
      return;
    }
    if (watchCarrier && !port.Carrier()) {
      if (goneAt < 0) goneAt = clock.MonotonicMillis();
      if (clock.MonotonicMillis() - goneAt >= kChildAfterHangUpMillis) {
        child.Stop(kStopGraceMillis);
        return;
      }
    }
    clock.SleepMillis(kWatchSliceMillis - kChildPollMillis);
  }
}

// On a network line: the child's terminal is relayed to the caller while it runs.
void RunRelayed(Node& node, NetworkLine& line, ChildOptions& options, ChildProcess& child) {
  PumpedPty pty;
  if (!pty.Open()) {
    WriteLocalText(node, "No terminal for the program\r\n");
    return;
  }
  options.stdinFd = options.stdoutFd = pty.childSide();
  options.newSession = true;
  if (!child.Start(options)) return;
  pty.ReleaseChildSide();
  Clock& clock = *node.platform.clock;
  int64_t goneAt = -1;
  for (;;) {
    const PumpedPty::State state = pty.Pump(line, kWatchSliceMillis);
    if (state == PumpedPty::State::ChildDone && child.Poll(0)) break;
    if (StopSignalReceived() != 0) {
      child.Stop(kStopGraceMillis);
      break;
    }
    if (state == PumpedPty::State::CallerGone || !line.Carrier()) {
      if (goneAt < 0) goneAt = clock.MonotonicMillis();
      if (clock.MonotonicMillis() - goneAt >= kChildAfterHangUpMillis) {
        child.Stop(kStopGraceMillis);
        break;
      }
      if (child.Poll(kChildPollMillis)) break;
      clock.SleepMillis(kWatchSliceMillis - kChildPollMillis);
    }
  }
}

void RunChildOnLine(Node& node, const std::string& commandLine, bool local) {
  ChildOptions options;
  options.argv = ShellCommand(commandLine);
  options.workingDirectory = NodeNames(node).CurrentHostDirectory();
  ErrorCapture errors;
  options.stderrFd = errors.fd();
  ChildProcess child;
  Port& port = *node.platform.port;

  if (local) {
    // The sysop's own terminal: the console steps aside while the program has it.
    Console& console = *node.platform.console;
    const bool terminal = console.WaitDescriptor() >= 0;
    if (terminal) {
      console.Restore();
      options.stdinFd = options.stdoutFd = options.stderrFd = ChildOptions::Inherit;
      options.foregroundTerminal = true;
    }
    if (child.Start(options)) WaitWatchingCarrier(node, child, false);
    if (terminal) {
      ReclaimTerminal(STDIN_FILENO);
      console.Resume();
    }
  } else if (auto* network = dynamic_cast<NetworkLine*>(&port)) {
    RunRelayed(node, *network, options, child);
  } else {
    auto* serial = dynamic_cast<SerialPort*>(&port);
    const int fd = serial != nullptr ? serial->descriptor() : -1;
    int flags = -1;
    termios lineSettings{};
    bool haveSettings = false;
    if (fd >= 0) {
      // The child shares the line's open description: it gets the line blocking, as programs
      // expect, and the node takes it back as it was.
      flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      // A read of the child waits for a byte (the node's own reads never wait in the line).
      if (tcgetattr(fd, &lineSettings) == 0) {
        termios waiting = lineSettings;
        waiting.c_cc[VMIN] = 1;
        waiting.c_cc[VTIME] = 0;
        haveSettings = tcsetattr(fd, TCSANOW, &waiting) == 0;
      }
      options.stdinFd = options.stdoutFd = fd;
      options.newSession = true;
    }
    if (child.Start(options)) WaitWatchingCarrier(node, child, true);
    if (haveSettings) tcsetattr(fd, TCSANOW, &lineSettings);
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
  }
  if (child.end() == ChildEnd::NotStarted) {
    WriteLocalText(node, "Cannot run " + StripOutsideRange(commandLine, 31, 127).substr(0, 60) + "\r\n");
  }
  errors.ShowLocally(node);
}

}  // namespace

std::string ShellCommandLine(Node& node, std::string_view command, CommandCodes codes) {
  if (codes == CommandCodes::Prepared) return std::string(command);
  const bool smartText = codes == CommandCodes::SmartTextAndTemplates;
  std::size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  command.remove_prefix(start);
  const std::size_t blank = command.find(' ');
  const std::string program(command.substr(0, blank));
  const std::string_view rest = blank == std::string_view::npos ? std::string_view() : command.substr(blank);
  const std::string& marker = node.cycle.core.SmartTextMarker;
  const bool literal = program.find('[') == std::string::npos &&
                       (!smartText || marker.empty() || program.find(marker[0]) == std::string::npos);
  if (!literal) return ExpandQuoted(node, command, smartText);

  std::string head = program;
  const ResolvedName resolved = NodeNames(node).Resolve(program, DosNames::Purpose::Existing);
  if (resolved.ok() && resolved.exists && !resolved.isDevice() && !resolved.hostPath.empty()) {
    head = ShellQuote(resolved.hostPath);
    if (EndsWithBat(program)) head = "/bin/sh " + head;
  }
  return head + ExpandQuoted(node, rest, smartText);
}

void RunExternalProgram(Node& node, std::string_view command, CommandCodes codes) {
  const bool local = IsLocalLogon(node);
  // Output on its way to the caller gets time to leave before the program takes the line.
  if (!local) WaitSeconds(node, 8 + node.cycle.terminal.SpeedCode);
  NodeFiles(node).Close(2);
  RunChildOnLine(node, ShellCommandLine(node, command, codes), local);
  if (!local) WaitSeconds(node, 2);
  SelectLineSettings(node);
}

void SelectLineSettings(Node& node) {
  if (IsLocalLogon(node)) return;
  SetPortSpeed(node);
  node.platform.port->SetLine(node.cycle.terminal.EightBitLine ? LineSettings::EightNoneOne
                                                               : LineSettings::SevenEvenOne);
}

}  // namespace morv
