/*
 * Carries the viewer's talk with its caller, over a Port when one is open and on the local console
 * otherwise. Output funnels through SendViewerText, which translates the text, sends it piece by
 * piece and mirrors what was sent. Input passes through two one-key stores in the Viewer,
 * pendingLocalKey and pendingByte, which CheckViewerKey and YieldViewerSlice fill and
 * WaitViewerKey empties. A send that fails or stalls sets lineLost, which stops further traffic
 * until OpenViewerPort clears it. The waiting functions report why they ended through
 * viewer.state, so callers must look there and not only at the key.
 */
#include "viewer/viewer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ostream>

#include "platform/serial_port.h"

namespace morv {

namespace {

// An idle wait gives up this much time per round: a waiting viewer costs no CPU to speak of.
constexpr int kSliceMillis = 100;
// While the line takes nothing, the sender looks again this often.
constexpr int kSendSliceMillis = 20;
constexpr int kScreenColumns = 80;

int64_t Now(Viewer& v) { return v.clock->MonotonicMillis(); }

// The bytes that go out for a text: a tab is 8 blanks, a line feed or form feed is a line
// feed and a carriage return.
std::string LineBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\t') {
      // Always eight blanks, whatever the column; there are no tab stops.
      out.append(8, ' ');
    } else if (c == '\n' || c == '\f') {
      // The carriage return is what brings TrackColumn back to column 1, since a line feed leaves
      // the column alone.
      out += "\n\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Follows the caller's cursor column through what was sent.
void TrackColumn(Viewer& v, std::string_view sent) {
  for (char c : sent) {
    if (c == '\r') {
      v.column = 1;
    } else if (c == '\b') {
      if (v.column > 1) --v.column;
    } else if (c == '\n' || c == 7) {
      // a line feed keeps the column; a bell shows nothing
    } else if (++v.column > kScreenColumns) {
      // Columns run from 1 to 80: a character sent at column 80 makes 81, which wraps to 1.
      v.column = 1;
    }
  }
}

// Expects bytes already translated by LineBytes. The column is followed even when there is no
// console.
void ShowLocally(Viewer& v, std::string_view text) {
  if (v.console) v.console->Write(text);
  TrackColumn(v, text);
}

}  // namespace

// Writes to the local output only; the caller never receives this text.
void ShowViewerLocal(Viewer& viewer, std::string_view text) {
  if (!viewer.localOut) return;
  viewer.localOut->write(text.data(), static_cast<std::streamsize>(text.size()));
  viewer.localOut->flush();
}

std::unique_ptr<Port> OpenViewerLine(const DosNames& names, int number, bool fossil) {
  std::unique_ptr<SerialPort> line;
  if (fossil) {
    // The line the node hands a door: standard input and output.
    if (!isatty(0)) return nullptr;
    // ttyname can return null, and the path is then left empty.
    const char* name = ttyname(0);
    std::string path = name ? name : "";
    int fd;
    if ((fcntl(0, F_GETFL) & O_ACCMODE) == O_RDWR) {
      // The port gets a descriptor of its own, numbered 3 or higher so that it stays clear of the
      // standard ones, and closed on exec so that programs started later do not inherit it.
      fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
    } else {
      // Standard input is not open for both directions here, so the terminal is opened again by
      // name; O_NOCTTY keeps it from becoming the controlling terminal.
      fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) return nullptr;
    line = std::make_unique<SerialPort>(fd, path);
  } else {
    DeviceName device;
    device.kind = DosDevice::Com;
    device.number = number;
    std::string path = names.DevicePath(device);
    if (path.empty()) return nullptr;
    line = std::make_unique<SerialPort>(path);
  }
  PortSettings settings;  // speed 0: the line keeps the speed and format it has
  if (!line->Open(settings)) return nullptr;
  return line;
}

// Port 0 means a local session: it succeeds without a port, whatever the fossil setting. With
// fossil set any other number is passed to openLine; without it only 1 and 2 are. On failure a
// message is shown locally and viewer.port is left empty.
bool OpenViewerPort(Viewer& viewer, int number) {
  viewer.port.reset();
  viewer.lineLost = false;
  if (viewer.settings.fossil != 0 && number != 0) {
    if (viewer.openLine) viewer.port = viewer.openLine(number, true);
    if (!viewer.port) {
      ShowViewerLocal(viewer, "\nNo FOSSIL driver loaded!\n\n");
      return false;
    }
  } else if (number == 0) {
    return true;
  } else if (number != 1 && number != 2) {
    ShowViewerLocal(viewer,
                    "\nCan only use port 1 or 2 with internal, non-FOSSIL routines.\n"
                    "\nHint:  Get and use a FOSSIL driver.\n");
    return false;
  } else if (viewer.openLine) {
    viewer.port = viewer.openLine(number, false);
  }
  // A line that could not be opened without fossil ends here as well, with the same message as one
  // that has no carrier.
  if (!viewer.port || !viewer.port->Carrier()) {
    ShowViewerLocal(viewer, "\nError:  No carrier on port " + std::to_string(number) + ".\n");
    if (viewer.port) viewer.port->Close();
    viewer.port.reset();
    return false;
  }
  return true;
}

void CloseViewerPort(Viewer& viewer) {
  if (!viewer.port) return;
  viewer.port->Close();
  viewer.port.reset();
}

// Without a port there is no carrier to lose, so the answer is true. lineLost is asked before the
// port, because a stalled caller may still show carrier.
bool CheckViewerCarrier(Viewer& viewer) {
  if (!viewer.port) return true;
  if (viewer.lineLost) return false;
  return viewer.port->Carrier();
}

// Only looks: the byte stays where it is until ReadViewerByte takes it.
bool CheckViewerInput(Viewer& viewer) {
  if (viewer.pendingByte >= 0) return true;
  if (!viewer.port || viewer.lineLost) return false;
  return viewer.port->Peek() >= 0;
}

int ReadViewerByte(Viewer& viewer) {
  // The kept byte was read from the port earlier than anything still waiting there, so it must go
  // first to keep the typing in order.
  if (viewer.pendingByte >= 0) {
    int b = viewer.pendingByte;
    viewer.pendingByte = -1;
    return b;
  }
  if (!viewer.port) return -1;
  return viewer.port->ReadByte(0);
}

bool CheckViewerKey(Viewer& viewer) {
  // The console is read only when no key is kept, otherwise an untaken key would be overwritten.
  // The local keyboard counts even while a caller is on the port.
  if (viewer.pendingLocalKey.empty() && viewer.console) {
    std::string key = viewer.console->ReadKey();
    // Extended keys (a zero byte and a scan code) mean nothing to the viewer.
    if (!key.empty() && key[0] != '\0') viewer.pendingLocalKey = key.substr(0, 1);
  }
  return !viewer.pendingLocalKey.empty() || CheckViewerInput(viewer);
}

bool CheckViewerTransmitRoom(Viewer& viewer) { return true; }
bool CheckViewerOutputDrained(Viewer& viewer) { return true; }

void YieldViewerSlice(Viewer& viewer) {
  // With a byte already kept the port is not read, since a second byte would replace the first.
  if (viewer.port && !viewer.lineLost && viewer.pendingByte < 0) {
    const int64_t before = Now(viewer);
    int b = viewer.port->ReadByte(kSliceMillis);
    if (b >= 0) {
      viewer.pendingByte = b;
      return;
    }
    // A line that answered at once (gone, or a test's line) must not make a busy loop.
    if (Now(viewer) != before) return;
  }
  // Reached without a usable line, with a byte already kept, or when the read returned without any
  // time passing.
  viewer.clock->SleepMillis(kSliceMillis);
}

// Returns ViewerSent once everything is out, or ViewerSendLost, after which part of the text may
// already have gone.
int SendViewerText(Viewer& viewer, std::string_view text) {
  DrawStatusLine(viewer);
  const std::string out = LineBytes(text);
  if (!viewer.port) {
    ShowLocally(viewer, out);
    return ViewerSent;
  }
  std::size_t done = 0;
  int64_t lastProgress = Now(viewer);
  while (done < out.size()) {
    // Asked again in every round, as the carrier can drop between two partial writes.
    if (!CheckViewerCarrier(viewer)) return ViewerSendLost;
    WriteResult r = viewer.port->Write(std::string_view(out).substr(done));
    if (r.written > 0) {
      // Only the part the port accepted is mirrored, so the local screen and the column agree with
      // what was sent.
      ShowLocally(viewer, std::string_view(out).substr(done, r.written));
      done += r.written;
      lastProgress = Now(viewer);
    }
    if (done == out.size()) break;
    if (r.status == WriteStatus::Failed) {
      // With the port still set, CheckViewerCarrier now answers false, and the next WaitViewerKey
      // turns that into ViewerCarrierLost.
      viewer.lineLost = true;
      return ViewerSendLost;
    }
    // Measured from the last accepted byte, not from the start, so a slow line that keeps moving
    // is not cut off.
    if (Now(viewer) - lastProgress >= ViewerSendStallMillis) {
      // A caller that holds the line (XOFF, a terminal that stopped reading) is as gone
      // as one whose carrier dropped.
      viewer.lineLost = true;
      viewer.state = ViewerCarrierLost;
      return ViewerSendLost;
    }
    viewer.clock->SleepMillis(kSendSliceMillis);
  }
  return ViewerSent;
}

int SendViewerChar(Viewer& viewer, char c) { return SendViewerText(viewer, std::string_view(&c, 1)); }

int SendViewerFormat(Viewer& viewer, const char* format, ...) {
  // Holds 203 characters and the closing zero; vsnprintf cuts off anything longer.
  char text[204];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return SendViewerText(viewer, text);
}

// Draws at most once per clock second, so SendViewerText and WaitViewerKey can call it freely:
// after a call at 61500 ms one at 61900 returns at once. It writes straight to the console, which
// leaves the caller's column alone and avoids a loop through SendViewerText.
void DrawStatusLine(Viewer& viewer) {
  const int64_t now = Now(viewer);
  const int64_t second = now / 1000;
  if (second == viewer.lastStatusSecond) return;
  viewer.lastStatusSecond = second;
  if (!viewer.console) return;
  const int64_t online = (now - viewer.startMillis) / 1000;
  const ViewerSettings& s = viewer.settings;
  char line[512];
  if (s.timeLimit != 0) {
    // With a limit of 2 minutes and 50 seconds gone this is 70 seconds, shown as 1:10; once the
    // limit has passed it stays at 0:00.
    int64_t remain = (viewer.startMillis + s.timeLimit * 60000LL - now) / 1000;
    if (remain < 0) remain = 0;
    std::snprintf(line, sizeof line,
                  " File: %-30s  Port: %2d  Remain: %2ld:%02ld  On-Line: %2ld:%02ld ",
                  s.fileArgument.c_str(), s.portNumber, static_cast<long>(remain / 60),
                  static_cast<long>(remain % 60), static_cast<long>(online / 60),
                  static_cast<long>(online % 60));
  } else {
    std::snprintf(line, sizeof line,
                  " File: %-30s  Port: %2d  Remain:  0:00  On-Line: %2ld:%02ld ",
                  s.fileArgument.c_str(), s.portNumber, static_cast<long>(online / 60),
                  static_cast<long>(online % 60));
  }
  // Black on light grey.
  viewer.console->WriteStatusLine(std::string("\x1b[0;30;47m") + line);
}

void ShowViewerPrompt(Viewer& viewer) {
  const ViewerSettings& s = viewer.settings;
  // Elapsed time is cut to whole minutes, so after 90 seconds of a 30 minute limit the prompt says
  // 29.
  const long minutesLeft =
      static_cast<long>(s.timeLimit - (Now(viewer) - viewer.startMillis) / 60000);
  // The length test prevents a division by zero; 500 bytes shown of 2000 give 25.
  const int percent =
      viewer.fileLength > 0 ? static_cast<int>(viewer.bytesShown * 100 / viewer.fileLength) : 0;
  const char* nested = viewer.nestingLevel > 1 ? "Nested " : "";
  const bool limited = s.timeLimit != 0;
  switch (viewer.promptMode) {
    case PromptMode::None: return;
    case PromptMode::Dir:
      if (limited) {
        SendViewerFormat(viewer, "[%sDir - %ld min left] <A,C,L,M,N,Q,#,[Enter],?=Help>: ", nested, minutesLeft);
      } else {
        SendViewerFormat(viewer, "[%sDir] <A,C,L,M,N,Q,#,[Enter],?=Help>: ", nested);
      }
      return;
    case PromptMode::Main:
      if (limited) {
        SendViewerFormat(viewer, "[%sMain - %ld min left] <L,#,?=Help,[Enter]=Exit> ", nested, minutesLeft);
      } else {
        SendViewerFormat(viewer, "[%sMain] <L,#,?=Help,[Enter]=Exit>: ", nested);
      }
      return;
    case PromptMode::List:
      if (limited) {
        SendViewerFormat(viewer, "[%sList - %ld min left %d%% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: ",
                         nested, minutesLeft, percent);
      } else {
        SendViewerFormat(viewer, "[%sList - %d%% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: ", nested, percent);
      }
      return;
  }
}

// Waits until a key is ready, the carrier is lost or a limit runs out. In the last two cases it
// returns 0 and sets viewer.state. The limits are looked at only in rounds where no key is ready,
// and the idle time starts anew with each call.
int WaitViewerKey(Viewer& viewer) {
  const ViewerSettings& s = viewer.settings;
  const int64_t waitStart = Now(viewer);
  bool warned = false;
  while (CheckViewerCarrier(viewer) && !CheckViewerKey(viewer)) {
    const int64_t t = Now(viewer);
    DrawStatusLine(viewer);
    if (s.timeLimit != 0 && t > viewer.startMillis + s.timeLimit * 60000LL) {
      SendViewerText(viewer, "\nTime limit expired!\n");
      viewer.state = ViewerTimeUp;
      return 0;
    }
    if (s.idleLimit != 0) {
      // An idle limit of 300 warns after 270 seconds and ends after 300. warned keeps the message
      // to one per wait, and the prompt is repeated because the message has broken into it.
      if (!warned && t > waitStart + (s.idleLimit - 30) * 1000LL) {
        warned = true;
        SendViewerText(viewer, "\nLogging off in 30 seconds!\n");
        ShowViewerPrompt(viewer);
      }
      if (t > waitStart + s.idleLimit * 1000LL) {
        SendViewerText(viewer, "\nIdle time limit expired!\n");
        viewer.state = ViewerIdleUp;
        return 0;
      }
    }
    YieldViewerSlice(viewer);
  }
  // The loop ends for a key or for a lost carrier; the carrier is tested first, so a key from a
  // line that is gone is not handed out.
  if (!CheckViewerCarrier(viewer)) {
    viewer.state = ViewerCarrierLost;
    return 0;
  }
  viewer.state = ViewerRunning;
  if (!viewer.pendingLocalKey.empty()) {
    // Going through unsigned char keeps bytes above 127 positive; ReadViewerLine discards negative
    // keys.
    int key = static_cast<unsigned char>(viewer.pendingLocalKey[0]);
    viewer.pendingLocalKey.clear();
    return key;
  }
  return ReadViewerByte(viewer);
}

// Collects and echoes keys until a carriage return or line feed, which is neither stored nor
// echoed. When it returns anything but ViewerRunning, the line holds only what was typed up to
// then; if the state is not ViewerRunning at the start, it comes back empty at once.
int ReadViewerLine(Viewer& viewer, std::string& line, int limit) {
  line.clear();
  int key = 0;
  while (viewer.state == ViewerRunning && key != '\r' && key != '\n') {
    key = WaitViewerKey(viewer);
    if (viewer.state != ViewerRunning) break;
    if (key == 7 || key == 27 || key < 0) continue;
    if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Steps back, overwrites the character with a blank and steps back again: from column 5 to
        // 4, 5 and 4.
        SendViewerText(viewer, "\b \b");
      }
      continue;
    }
    if (key == '\r' || key == '\n') break;
    // Excess characters are dropped without an echo. The backspace and line end tests come
    // earlier, so a full line can still be corrected or finished.
    if (static_cast<int>(line.size()) > limit) continue;
    if (!CheckViewerCarrier(viewer)) {
      viewer.state = ViewerCarrierLost;
      break;
    }
    SendViewerChar(viewer, static_cast<char>(key));
    line += static_cast<char>(key);
  }
  return viewer.state;
}

}  // namespace morv
