/*
 * Sends speech bytes either to a serial device or to the standard input of a child program.
 * Opening one first closes whatever was open, so at most one of line_ and input_ is in use, and
 * Write chooses by which is set. A closed program moves to finishing_, where later calls poll it
 * until it has ended.
 */
#include "platform/speech.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_process.h"
#include "platform/serial_port.h"

namespace morv {

namespace {

class HostSpeechDevices : public Speech {
 public:
  ~HostSpeechDevices() override { Close(); }

  bool OpenSynthesizer(const std::string& hostPath, std::string& why) override {
    Close();
    // Kept local until the port has opened; after a failure line_ stays empty and Write reports
    // Failed.
    auto line = std::make_unique<SerialPort>(hostPath);
    PortSettings settings;
    settings.speed = 2400;
    settings.line = LineSettings::SevenEvenOne;
    settings.hardwareHandshake = true;
    if (!line->Open(settings)) {
      why = line->lastError().empty() ? hostPath + " does not open" : line->lastError();
      return false;
    }
    line_ = std::move(line);
    return true;
  }

  bool StartProgram(const std::vector<std::string>& argv, std::string& why) override {
    Close();
    Reap();
    if (argv.empty()) {
      why = "no speech program";
      return false;
    }
    // A socket pair rather than a pipe: a write to a program that has ended fails with an
    // error instead of a signal.
    int ends[2];
    // Close-on-exec keeps other programs from inheriting the ends; a stray copy of the writing end
    // would keep this program from seeing the end of its input.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      why = std::strerror(errno);
      return false;
    }
    shutdown(ends[1], SHUT_WR);
    shutdown(ends[0], SHUT_RD);
    auto child = std::make_unique<ChildProcess>();
    ChildOptions options;
    options.argv = argv;
    options.stdinFd = ends[1];
    // The result is kept because the parent's copy of the reading end must be closed either way.
    const bool started = child->Start(options);
    ::close(ends[1]);
    if (!started) {
      ::close(ends[0]);
      why = argv[0] + ": " + std::strerror(child->exitCode());
      return false;
    }
    program_ = std::move(child);
    input_ = ends[0];
    return true;
  }

  SpeechWrite Write(std::string_view bytes, std::size_t& written) override {
    written = 0;
    if (line_) {
      const WriteResult result = line_->Write(bytes);
      written = result.written;
      if (result.status == WriteStatus::Done) return SpeechWrite::Done;
      if (result.status == WriteStatus::Failed) return SpeechWrite::Failed;
      return SpeechWrite::Busy;
    }
    if (input_ < 0) return SpeechWrite::Failed;
    while (written < bytes.size()) {
      // If 4 of 10 bytes fit, the next send reports EAGAIN and the caller gets Busy with written
      // at 4, so it can resume there.
      const ssize_t n = ::send(input_, bytes.data() + written, bytes.size() - written,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return SpeechWrite::Busy;
      } else {
        return SpeechWrite::Failed;
      }
    }
    return SpeechWrite::Done;
  }

  void Close() override {
    if (line_) {
      line_->Close();
      line_.reset();
    }
    if (input_ >= 0) {
      ::close(input_);
      input_ = -1;
    }
    // The input is already closed here, so the program can see the end of its input.
    if (program_) finishing_.push_back(std::move(program_));
    Reap();
  }

 private:
  // Programs whose input was closed end by themselves; those that have are let go.
  void Reap() {
    // The step is inside the loop because erase already returns the next element.
    for (auto it = finishing_.begin(); it != finishing_.end();) {
      if ((*it)->Poll(0)) {
        it = finishing_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::unique_ptr<SerialPort> line_;
  std::unique_ptr<ChildProcess> program_;
  int input_ = -1;
  std::vector<std::unique_ptr<ChildProcess>> finishing_;
};

}  // namespace

std::unique_ptr<Speech> HostSpeech() { return std::make_unique<HostSpeechDevices>(); }

}  // namespace morv
