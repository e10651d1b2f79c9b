// Benchmark of what the full-screen editor sends the caller: an editing session replayed key
// by key (ten paragraphs typed at margin 75, about 40 lines with their wraps; page moves up
// and down; R)eflow and J)ustify; a P)aint of the whole screen; save), and the bytes sent
// after each key counted. Prints bytes per typed character, per wrap, per new line, per page
// move, for R and J, beside a full repaint.
//
//   bench-editor

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/full_screen_editor.h"
#include "tests/support/terminal_fixture.h"

namespace {

// The fake line, noting how much had been sent whenever the editor takes a key.
class CountingPort : public morv::FakePort {
 public:
  using FakePort::FakePort;
  int ReadByte(int timeoutMillis) override {
    const int c = FakePort::ReadByte(timeoutMillis);
    if (c >= 0) sentAtRead.push_back(output().size());
    return c;
  }
  std::vector<std::size_t> sentAtRead;
};

enum class Kind { Character, NewLine, PageUp, PageDown, Reflow, Justify, Repaint, Save };

struct Key {
  std::string bytes;
  Kind kind;
};

const char* const kWords[] = {"the",    "board",  "opens",    "late",   "on",      "weekends", "and",
                              "callers", "may",   "download", "files",  "from",    "every",    "directory",
                              "after",  "ten",    "at",       "night",  "because", "the",      "lines",
                              "are",    "quiet",  "then",     "please", "leave",   "a",        "message"};

}  // namespace

int main() {
  morv::TerminalFixture f;
  auto owned = std::make_unique<CountingPort>([clock = f.clock] { return clock->MonotonicMillis(); });
  CountingPort* port = owned.get();
  f.node.platform.port = std::move(owned);
  f.port = port;
  f.node.cycle.messages.MaxMessageLines = 99;
  f.node.cycle.caller.RightMargin = 75;
  f.node.config.KeyboardTimeout = 60;

  // The session: ten paragraphs of about 300 characters, each ended by Enter.
  std::vector<Key> keys;
  std::size_t word = 0;
  int typed = 0;
  for (int paragraph = 0; paragraph < 10; ++paragraph) {
    std::string text;
    while (text.size() < 300) {
      text += kWords[word++ % (sizeof kWords / sizeof kWords[0])];
      text += ' ';
    }
    text.back() = '.';
    for (char ch : text) keys.push_back({std::string(1, ch), Kind::Character});
    typed += static_cast<int>(text.size());
    keys.push_back({"\r", Kind::NewLine});
  }
  for (int i = 0; i < 2; ++i) keys.push_back({"\x12", Kind::PageUp});    // Ctrl-R
  for (int i = 0; i < 2; ++i) keys.push_back({"\x03", Kind::PageDown});  // Ctrl-C
  keys.push_back({"\x12", Kind::PageUp});
  keys.push_back({"\x0f", Kind::Reflow});   // Ctrl-O
  keys.push_back({"\x02", Kind::Justify});  // Ctrl-B
  keys.push_back({"\x10", Kind::Repaint});  // Ctrl-P
  keys.push_back({"\x1b\x1bS", Kind::Save});

  // One key at a time, as a caller types: each arrives a moment after the one before, so the
  // editor has answered a key before the next is there to be read ahead.
  std::string script;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    script += keys[k].bytes;
    port->QueueInputAt(f.At(static_cast<int64_t>(k + 1) * 200), keys[k].bytes);
  }
  const std::size_t before = port->output().size();
  std::string subject = "WEEKEND HOURS";
  const int16_t outcome = morv::RunFullScreenEditor(f.node, "SYSOP", subject, 0);
  const std::string& sent = port->output();
  const std::vector<std::size_t>& marks = port->sentAtRead;
  if (outcome != 1 || marks.size() < script.size()) {
    std::printf("the session did not run through (outcome %d, %zu of %zu keys read)\n", outcome, marks.size(),
                script.size());
    return 1;
  }

  // Bytes sent from the first byte of each key until the first byte of the next.
  struct Tally {
    long long bytes = 0;
    int count = 0;
    std::size_t most = 0;
  };
  Tally character, wrap, newLine, pageUp, pageDown, reflow, justify, repaint;
  std::size_t at = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::size_t from = marks[at];
    at += keys[k].bytes.size();
    const std::size_t to = k + 1 < keys.size() ? marks[at] : sent.size();
    const std::string out = sent.substr(from, to - from);
    Tally* t = nullptr;
    switch (keys[k].kind) {
      case Kind::Character:
        // More than a colour change and the echo: a word carried to the next line.
        t = out.find("\x1b[") != std::string::npos && out.size() > 8 ? &wrap : &character;
        break;
      case Kind::NewLine: t = &newLine; break;
      case Kind::PageUp: t = &pageUp; break;
      case Kind::PageDown: t = &pageDown; break;
      case Kind::Reflow: t = &reflow; break;
      case Kind::Justify: t = &justify; break;
      case Kind::Repaint: t = &repaint; break;
      case Kind::Save: break;
    }
    if (t == nullptr) continue;
    t->bytes += static_cast<long long>(out.size());
    ++t->count;
    t->most = std::max(t->most, out.size());
  }
  auto row = [](const char* what, const Tally& t) {
    if (t.count == 0) return;
    std::printf("%-26s %6d  %10.1f  %8zu\n", what, t.count, static_cast<double>(t.bytes) / t.count, t.most);
  };
  std::printf("%d characters typed into %zu lines at margin 75; %zu bytes sent in all (%.2f a typed "
              "character)\n",
              typed, f.node.cycle.messages.MessageLines.size(), sent.size() - before,
              static_cast<double>(sent.size() - before) / typed);
  std::printf("%-26s %6s  %10s  %8s\n", "key", "times", "bytes each", "most");
  row("typed character", character);
  row("typed character + wrap", wrap);
  row("Enter (new line)", newLine);
  row("page up (Ctrl-R)", pageUp);
  row("page down (Ctrl-C)", pageDown);
  row("R)eflow (Ctrl-O)", reflow);
  row("J)ustify (Ctrl-B)", justify);
  row("full repaint (Ctrl-P)", repaint);
  return 0;
}
