// The viewer's unit-test bench: a board directory of its own, a test clock, a scripted
// caller line and local screen, and the sample's archives and glimp.cfg at hand.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_dir.h"
#include "viewer/viewer.h"

namespace morv {

class ViewerBench {
 public:
  ViewerBench() {
    names = std::make_unique<DosNames>(dir.path());
    viewer.clock = &clock;
    viewer.console = &console;
    viewer.names = names.get();
    viewer.localOut = &local;
    // A script that runs out of answers ends by the idle limit instead of waiting for ever.
    viewer.settings.idleLimit = 3600;
    viewer.settings.maxLine = 0;
    viewer.settings.timeLimit = 0;
    viewer.openLine = [this](int number, bool fossil) -> std::unique_ptr<Port> {
      lineRequests.push_back({number, fossil});
      if (!lineAvailable) return nullptr;
      auto line = std::make_unique<FakePort>([this] { return clock.MonotonicMillis(); });
      line->Open({});
      port = line.get();
      return line;
    };
  }

  // Puts the caller on a line (port 1) instead of the local keyboard.
  FakePort& UseLine() {
    auto line = std::make_unique<FakePort>([this] { return clock.MonotonicMillis(); });
    port = line.get();
    viewer.port = std::move(line);
    viewer.settings.portNumber = 1;
    return *port;
  }

  // The caller's answers, each typed a second after the one before (and after now), so
  // that they arrive while the viewer waits at its prompts, not while it lists.
  void Answers(const std::vector<std::string>& answers) {
    int64_t at = clock.MonotonicMillis();
    for (const std::string& a : answers) {
      at += 1000;
      if (port) {
        port->QueueInputAt(at, a + "\r");
      } else {
        console.QueueKeyAt(at, a + "\r");
      }
    }
  }

  // What the caller received so far (taken).
  std::string Received() { return port ? port->TakeOutput() : console.TakeText(); }

  // Copies a file of the sample board (a DOS-style relative path) into the directory.
  void CopySample(const std::string& sampleRelative, const std::string& as) {
    const char* source = std::getenv("MORV_SOURCE");
    std::ifstream in(std::string(source ? source : "..") + "/sample/" + sampleRelative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    dir.Write(as, bytes.str());
  }

  // Writes glimp.cfg (LF line ends are as good as CR LF) and points the settings at it.
  void WriteConfig(const std::string& text) {
    dir.Write("glimp.cfg", text);
    viewer.settings.configFile = dir / "glimp.cfg";
  }
  // The sample's glimp.cfg.
  void UseSampleConfig() {
    CopySample("glimp.cfg", "glimp.cfg");
    viewer.settings.configFile = dir / "glimp.cfg";
  }

  struct LineRequest {
    int number;
    bool fossil;
  };

  ScratchDir dir;
  FakeClock clock;
  FakeConsole console{[this] { return clock.MonotonicMillis(); }};
  std::unique_ptr<DosNames> names;
  std::ostringstream local;
  Viewer viewer;
  FakePort* port = nullptr;
  bool lineAvailable = true;
  std::vector<LineRequest> lineRequests;
};

}  // namespace morv
