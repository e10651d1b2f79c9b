/*
 * Starts the modem program with pipes as its standard input and output and talks to it in lines,
 * commands going down and events coming up. Bytes read gather in buffered_, whole lines move to
 * events_, and consumed_ marks how far WaitFor has looked. Command and RingUntilAnswered wait
 * through WaitFor too, so an event they pass over can't be awaited afterwards, though ReceivedData
 * still sees it.
 */
#include "tests/support/scripted_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/line_escape.h"

extern char** environ;

namespace morv {

namespace {

int64_t MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string ModemProgram() {
  const char* build = std::getenv("MORV_BUILD");
  return std::string(build ? build : ".") + "/scripted-modem";
}

}  // namespace

ScriptedModem::ScriptedModem(std::string linkPath, bool echo) : link_(std::move(linkPath)) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the four pipe ends out of the modem, which gets only the copies made on 0
  // and 1. If it held the write end of its own input, it would not see the end of file when the
  // test closes its side.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string program = ModemProgram();
  std::vector<char*> argv = {program.data(), const_cast<char*>("--link"), link_.data()};
  if (echo) argv.push_back(const_cast<char*>("--echo"));
  argv.push_back(nullptr);
  // On failure the value of pid_ is not defined, so it is set back to the -1 that the destructor
  // tests for.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // While this side kept the write end open, a read would not report the end when the modem goes.
  close(out[1]);
  toModem_ = in[1];
  fromModem_ = out[0];
  if (pid_ > 0) ready_ = !WaitFor("READY").empty();
}

ScriptedModem::~ScriptedModem() {
  if (pid_ > 0) {
    // The array counts its closing null, hence the minus 1 in the write.
    static const char quit[] = "QUIT\n";
    if (write(toModem_, quit, sizeof quit - 1) < 0) {
      // the modem is gone already
    }
    int status = 0;
    int64_t until = MonotonicMillis() + 5000;
    // waitpid gives 0 while the modem still runs; it is asked every 10 ms for up to 5 s before the
    // kill.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (MonotonicMillis() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10000);
    }
  }
  if (toModem_ >= 0) close(toModem_);
  if (fromModem_ >= 0) close(fromModem_);
}

bool ScriptedModem::Command(std::string_view word, std::string_view bytes) {
  std::string line(word);
  if (!bytes.empty()) line += " " + Escape(bytes);
  line += "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = write(toModem_, rest.data(), rest.size());
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The acknowledgement carries the first word only: "RING 2" waits for "OK RING".
  std::string ack = "OK " + std::string(word.substr(0, word.find(' ')));
  return !WaitFor(ack).empty();
}

bool ScriptedModem::Post(std::string_view text) {
  std::string line(text);
  line += "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = write(toModem_, rest.data(), rest.size());
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ScriptedModem::ReadEvent(std::string& line, int boundMillis) {
  int64_t until = MonotonicMillis() + boundMillis;
  for (;;) {
    // A whole line already in the buffer is returned before the clock is looked at, so even a
    // bound of 0 hands out what has been read. One read can bring several lines or a part of one.
    std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    int64_t left = until - MonotonicMillis();
    if (left <= 0) return false;
    pollfd p{fromModem_, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, where the deadline decides.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[1024];
    ssize_t n = read(fromModem_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string ScriptedModem::WaitFor(std::string_view prefix, int boundMillis) {
  auto matches = [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; };
  // Events that TakeArrived stored are looked through first; the increment in the return steps
  // past the match, so it is not handed out twice.
  for (; consumed_ < events_.size(); ++consumed_) {
    if (matches(events_[consumed_])) return events_[consumed_++];
  }
  int64_t until = MonotonicMillis() + boundMillis;
  std::string line;
  while (ReadEvent(line, static_cast<int>(std::max<int64_t>(0, until - MonotonicMillis())))) {
    events_.push_back(line);
    // A new event counts as looked at whether it matches or not.
    consumed_ = events_.size();
    if (matches(line)) return line;
  }
  return "";
}

void ScriptedModem::TakeArrived() {
  for (;;) {
    pollfd p{fromModem_, POLLIN, 0};
    // With a wait of 0 and the check for POLLIN, the read runs only when it has something to
    // return and can't block.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    char chunk[4096];
    const ssize_t n = read(fromModem_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
  // An unfinished line stays in buffered_ for the next read. consumed_ is not moved, so WaitFor
  // still finds these events.
  for (std::size_t end = buffered_.find('\n'); end != std::string::npos; end = buffered_.find('\n')) {
    events_.push_back(buffered_.substr(0, end));
    buffered_.erase(0, end + 1);
  }
}

bool ScriptedModem::RingUntilAnswered(const std::function<void()>& meanwhile,
                                      std::string_view answerCommand, int rings,
                                      int ringGapMillis) {
  const std::string answer = "CMD " + std::string(answerCommand);
  for (int ring = 0; ring < rings; ++ring) {
    if (!Command("RING")) return false;
    // The count is in steps of 50 ms: at the default gap of 3000, 60 waits in a row without a
    // command end one ring, and any other command starts the count afresh.
    for (int quiet = 0; quiet < ringGapMillis; quiet += 50) {
      if (meanwhile) meanwhile();
      const std::string event = WaitFor("CMD ", 50);
      if (event == answer) return true;
      if (!event.empty()) quiet = 0;  // the node is at work on the ring
    }
  }
  return false;
}

std::string ScriptedModem::ReceivedData() const {
  std::string data;
  for (const std::string& event : events_) {
    if (event.compare(0, 5, "DATA ") == 0) data += Unescape(std::string_view(event).substr(5));
  }
  return data;
}

std::string ScriptedModem::Escape(std::string_view bytes) { return EscapeLineBytes(bytes); }

std::string ScriptedModem::Unescape(std::string_view text) { return UnescapeLineBytes(text); }

}  // namespace morv
