// soak-driver: the node program under load and under kills, on real processes.
//
//   soak-driver soak [NODES [SECONDS [SEED]]]     (default 4 nodes, 45 s)
//   soak-driver crash [ROUNDS [SEED]]             (default 10 rounds)
//
// Both set up a copy of the sample board (MORV_SOURCE) with a message file of NODES node
// records, a user file of 4000 records, MORVn.DEF on COMn for each node and one scripted
// modem per line, and run the built morv-pc (MORV_BUILD) on them.
//
// soak: every line is called at once, call after call, until the time is up: new callers
// register, known callers log on (some typing a wrong password first), change their city
// (command 34), visit the time bank, the help and the utility section, and leave by the
// logoff menu; one call in ten hangs up in the middle of a command. Then the board's files
// must tell the same story as the driver: each call once in the callers log and in the
// statistics, each caller in one user record with his logons and hang-ups, every node idle
// and waiting.
//
// crash: node 1 is killed (SIGKILL) a seeded random 0-300 ms after an Enter that makes it
// write (a registration, a password change, a goodbye), started again and must serve a whole
// call, while node 2 takes calls meanwhile; after every round the files must be whole.
//
// Exit 0 when every check holds; the findings otherwise. MORV_KEEP_BOARD=1 keeps the board.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/node_record.h"
#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

constexpr int kUserRecords = 4000;

int64_t NowMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::mutex reportMutex;
std::vector<std::string> findings;

void Finding(const std::string& text) {
  std::lock_guard<std::mutex> lock(reportMutex);
  findings.push_back(text);
  std::fprintf(stderr, "FINDING: %s\n", text.c_str());
}

// ---- The board ----------------------------------------------------------------------------

bool RunTool(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The port of node n: COMn, except that a port name ending in 0 is the local console to
// the node (as COM0 is), so COM10, COM20 ... are passed over.
int PortNumber(int node) {
  int port = 0;
  for (int n = 0; n < node; ++n) {
    ++port;
    if (port % 10 == 0) ++port;
  }
  return port;
}

bool SetUpBoard(const std::string& dir, int nodes) {
  CopySampleBoard(dir);
  if (!RunTool({BuiltProgram("make_sample_messages"), dir + "/MESSAGES", std::to_string(nodes)}) ||
      !RunTool({BuiltProgram("make-sample-users"), dir + "/USERS", std::to_string(kUserRecords)})) {
    return false;
  }
  std::ifstream in(dir + "/MORV1.DEF", std::ios::binary);
  const std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string map = "C: .\r\n";
  for (int n = 1; n <= nodes; ++n) {
    const std::string port = "COM" + std::to_string(PortNumber(n));
    std::ofstream out(dir + "/MORV" + std::to_string(n) + ".DEF", std::ios::binary | std::ios::trunc);
    out << SetConfigValues(config, {{26, "1"},                  // the graphics test's wait
                                    {41, "\"" + port + "\""},  // a modem line
                                    {214, "1"},                // DTR low a second at hang-up
                                    {248, "0"},                // no grace for a lost carrier
                                    {249, "0"},                // no pause before modem commands
                                    {263, "\"ATH0\""}});       // the after-call command
    map += port + ": modem-" + std::to_string(n) + "\r\n";
  }
  std::ofstream(dir + "/DRIVES.MAP", std::ios::binary | std::ios::trunc) << map;
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- A node process -----------------------------------------------------------------------

pid_t StartNode(const std::string& dir, int number) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    const std::string log = "node-" + std::to_string(number) + ".out";
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    // Nothing else of the driver's reaches the node.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const std::string program = BuiltProgram("morv-pc");
    const std::string node = std::to_string(number);
    execl(program.c_str(), program.c_str(), node.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// CPU seconds used and peak resident kilobytes of a running process.
void ProcessUsage(pid_t pid, double& cpuSeconds, long& peakKb) {
  cpuSeconds = 0;
  peakKb = 0;
  std::string field;
  std::vector<std::string> fields;
  const std::string all = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream rest(all.substr(close + 2));
  while (rest >> field) fields.push_back(field);
  if (fields.size() > 12) {
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
  }
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) peakKb = std::atol(line.c_str() + 6);
  }
}

// ---- A caller on one line -----------------------------------------------------------------

struct Caller {
  std::string name;  // "FIRST LAST"
  std::string password;
  int logons = 0;
  int hangUps = 0;
};

struct LineStats {
  int calls = 0;        // calls that reached the command prompt
  int completed = 0;    // calls that ended with the goodbye
  int hangUps = 0;
  int registrations = 0;
  int wrongPasswords = 0;
  std::vector<int64_t> answers;  // milliseconds from a reply to the next prompt
};

class Line {
 public:
  Line(const std::string& dir, int number)
      : number_(number), modem_(dir + "/modem-" + std::to_string(number)) {}

  bool ready() const { return modem_.ready(); }
  ScriptedModem& modem() { return modem_; }

  // Reads what the modem reported for a while.
  void Pump(int millis) {
    modem_.WaitFor("\x01", millis);
    const std::vector<std::string>& events = modem_.events();
    for (; seen_ < events.size(); ++seen_) {
      const std::string& event = events[seen_];
      if (std::getenv("MORV_SOAK_TRACE") && event.compare(0, 5, "DATA ") != 0) {
        std::fprintf(stderr, "%lld line %d event %s\n", static_cast<long long>(NowMillis() % 1000000),
                     number_, event.c_str());
      }
      if (event.compare(0, 5, "DATA ") == 0) {
        data_ += ScriptedModem::Unescape(std::string_view(event).substr(5));
      } else {
        pending_.push_back(event);
      }
    }
    // Only the current call's text is looked at; older text may go.
    if (mark_ > 65536) {
      data_.erase(0, mark_);
      mark_ = 0;
    }
  }
  // Waits for an event line that begins with `prefix`; events before it are passed over.
  bool Event(const std::string& prefix, int boundMillis) {
    const int64_t until = NowMillis() + boundMillis;
    for (;;) {
      while (!pending_.empty()) {
        const std::string event = pending_.front();
        pending_.erase(pending_.begin());
        if (event.compare(0, prefix.size(), prefix) == 0) return true;
      }
      if (NowMillis() > until) return false;
      Pump(20);
    }
  }
  // Waits for `text` from the caller's point of view since the last match.
  bool See(const std::string& text, int boundMillis) {
    const int64_t start = NowMillis();
    for (;;) {
      const std::size_t at = data_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (NowMillis() - start > boundMillis) return false;
      Pump(10);
    }
  }
  // Waits until nothing new has come for `quietMillis`, or `boundMillis` have passed.
  void WaitQuiet(int quietMillis, int boundMillis) {
    const int64_t until = NowMillis() + boundMillis;
    std::size_t size = data_.size();
    int64_t changed = NowMillis();
    while (NowMillis() < until && NowMillis() - changed < quietMillis) {
      Pump(20);
      if (data_.size() != size) {
        size = data_.size();
        changed = NowMillis();
      }
    }
  }
  // The last `count` characters the caller saw, for a finding.
  std::string Tail(std::size_t count = 300) const {
    std::string tail = data_.substr(data_.size() > count ? data_.size() - count : 0);
    for (char& c : tail) {
      if (static_cast<unsigned char>(c) < 32) c = '|';
    }
    return tail;
  }
  bool Type(const std::string& text) {
    typedAt_ = NowMillis();
    if (std::getenv("MORV_SOAK_TRACE")) {
      std::fprintf(stderr, "%lld line %d types %s\n", static_cast<long long>(typedAt_ % 1000000), number_,
                   ScriptedModem::Escape(text).c_str());
    }
    return modem_.Command("SEND", text);
  }
  // Types a reply and waits for the prompt that answers it; the wait is measured.
  bool Reply(const std::string& text, const std::string& prompt, LineStats& stats,
             int boundMillis = 60000) {
    if (!Type(text + "\r")) return false;
    if (!See(prompt, boundMillis)) return false;
    stats.answers.push_back(NowMillis() - typedAt_);
    return true;
  }
  void ForgetText() {
    Pump(0);
    mark_ = data_.size();
  }

  int number() const { return number_; }

 private:
  int number_;
  ScriptedModem modem_;
  std::size_t seen_ = 0;
  std::string data_;
  std::size_t mark_ = 0;
  std::vector<std::string> pending_;
  int64_t typedAt_ = 0;
};

const char kCommandPrompt[] = " command <";

// A name the name rules take: letters only, unique per line and count.
std::string NameFor(int line, int count) {
  std::string first = "SOAK";
  first += static_cast<char>('A' + (line - 1) % 26);
  std::string last;
  for (int n = count; last.empty() || n > 0; n /= 26) last += static_cast<char>('A' + n % 26);
  return first + " " + last + "X";
}

enum class CallEnd { Goodbye, HungUp, Failed };

// The steps of one call from the ring to the node waiting again.
class CallScript {
 public:
  CallScript(Line& line, LineStats& stats, std::mt19937& random)
      : line_(line), stats_(stats), random_(random) {}

  // Rings, waits for the connection and the first-name question.
  // `waiting`: the node was seen initialising the modem already.
  bool Answer(bool waiting = false) {
    if (!waiting && !line_.Event("CMD ATE0", 30000)) return Fail("the node did not initialise the modem");
    line_.ForgetText();
    // A telephone line rings again: a ring that came before the node listened (one that fell
    // into the purge after its modem set-up, however long a loaded machine kept it) costs one
    // more ring.
    if (!line_.modem().RingUntilAnswered({}, "ATA", 10, 6000)) return Fail("the node did not answer ten rings");
    if (!line_.Event("CONNECTED", 10000)) return Fail("no connection");
    if (!line_.See("FIRST name", 60000)) return Fail("no first-name question");
    return true;
  }

  // A new caller registers; true at the command prompt.
  bool Register(Caller& caller, bool killBeforeAnswer = false) {
    if (!line_.Reply(caller.name, "([Y],N)?", stats_)) return Fail("no name confirmation");
    if (!line_.Reply("", "CITY and STATE?", stats_)) return Fail("no city question");
    if (!line_.Reply("SOAK CITY", "egister?", stats_)) return Fail("no register question");
    if (!line_.Reply("", "logon again", stats_)) return Fail("no password question");
    if (!line_.Reply(caller.password, "Verification", stats_)) return Fail("no verification");
    // The Enter after the verification writes the new record.
    if (killBeforeAnswer) return line_.Type(caller.password + "\r");
    if (!line_.Reply(caller.password, "quits)", stats_)) return Fail("no graphics question");
    if (!line_.Reply("", "colorized prompts", stats_)) return Fail("no colour question");
    if (!line_.Reply("n", "N)one?", stats_)) return Fail("no protocol question");
    if (!line_.Reply("", "TurboKey", stats_)) return Fail("no TurboKey question");
    // The new-caller questionnaire.
    if (!line_.Reply("", "hear of this board", stats_)) return Fail("no questionnaire");
    if (!line_.Reply("a friend", "computer", stats_)) return Fail("no second question");
    ++caller.logons;
    ++stats_.registrations;
    return ToPrompt("a PC");
  }

  // A known caller logs on, with one wrong password first when `wrongFirst`.
  bool LogOn(Caller& caller, bool wrongFirst) {
    if (!line_.Reply(caller.name, "Password", stats_)) return Fail("no password question");
    if (wrongFirst) {
      ++stats_.wrongPasswords;
      if (!line_.Reply("WRONGPW", "Password", stats_)) return Fail("no second password question");
    }
    ++caller.logons;
    return ToPrompt(caller.password);
  }

  // Answers with Enter whatever the logon shows until the command prompt: each question,
  // pause and offer is answered once the node has gone quiet waiting for it.
  bool ToPrompt(const std::string& first) {
    if (!line_.Type(first + "\r")) return Fail("cannot type");
    for (int i = 0; i < 40; ++i) {
      line_.WaitQuiet(400, 4000);
      if (line_.See(kCommandPrompt, 0)) {
        ++stats_.calls;
        return true;
      }
      if (!line_.Type("\r")) return Fail("cannot type");
    }
    return Fail("no command prompt after the logon");
  }

  // One of the commands a caller uses, chosen at random; ends at the main prompt.
  bool SomeCommand() {
    switch (random_() % 4) {
      case 0:  // command 34: a new city, the password left as it is
        if (!line_.Reply("U", kCommandPrompt, stats_)) return Fail("no utility prompt");
        if (!line_.Reply("P", "Enter new ", stats_)) return Fail("no city question");
        if (!line_.Reply("NEW CITY " + std::to_string(random_() % 100), "Enter new password", stats_)) {
          return Fail("no new-password question");
        }
        if (!line_.Reply("", kCommandPrompt, stats_)) return Fail("no prompt after command 34");
        return ToMain();
      case 1:  // the time bank: the balance, then out
        if (!line_.Reply("U", kCommandPrompt, stats_)) return Fail("no utility prompt");
        if (!line_.Reply("B", "[Q]uit", stats_)) return Fail("no time bank");
        if (!line_.Reply("B", "[Q]uit", stats_)) return Fail("no time bank after B");
        if (!line_.Reply("Q", kCommandPrompt, stats_)) return Fail("no prompt after the time bank");
        return ToMain();
      case 2:  // help on a command
        return line_.Reply("H B", kCommandPrompt, stats_) || Fail("no prompt after help");
      default:  // the file section and back
        if (!line_.Reply("F", kCommandPrompt, stats_)) return Fail("no file prompt");
        return ToMain();
    }
  }

  // Q in a section asks where to; Enter takes the main section.
  bool ToMain() {
    if (!line_.Reply("Q", "@)Library?", stats_)) return Fail("no quit question");
    return line_.Reply("", kCommandPrompt, stats_) || Fail("no main prompt after Q");
  }

  // The caller leaves by the logoff menu.
  bool Goodbye(bool killBeforeAnswer = false) {
    if (!line_.Reply("G", "Enter Choice", stats_)) return Fail("no logoff menu");
    if (!line_.Type("G\r")) return Fail("cannot type");
    if (killBeforeAnswer) return true;
    if (!line_.See("Thanks for calling", 60000)) return Fail("no goodbye");
    if (!line_.Event("DTRDROP", 30000)) return Fail("the node did not hang up");
    ++stats_.completed;
    return true;
  }

  // Command 34 with a new password; the Enter after the repeated password writes it.
  bool ChangePassword(const std::string& password, bool killBeforeAnswer) {
    if (!line_.Reply("U", kCommandPrompt, stats_)) return Fail("no utility prompt");
    if (!line_.Reply("P", "Enter new ", stats_)) return Fail("no city question");
    if (!line_.Reply("", "Enter new password", stats_)) return Fail("no new-password question");
    if (!line_.Reply(password, "Re-enter new password", stats_)) return Fail("no repeat question");
    if (killBeforeAnswer) return line_.Type(password + "\r");
    if (!line_.Reply(password, kCommandPrompt, stats_)) return Fail("no prompt after command 34");
    return ToMain();
  }

  // The caller's modem drops the line in the middle of a command.
  bool HangUp(Caller& caller) {
    if (!line_.Type("U\r")) return Fail("cannot type");
    if (!line_.modem().Command("HANGUP")) return Fail("no HANGUP");
    ++caller.hangUps;
    ++stats_.hangUps;
    return true;
  }

  bool Fail(const std::string& what) {
    Finding("line " + std::to_string(line_.number()) + ": " + what + "; the caller saw: " + line_.Tail());
    return false;
  }

 private:
  Line& line_;
  LineStats& stats_;
  std::mt19937& random_;
};

// ---- What the files must say --------------------------------------------------------------

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The user file: whole records, each name in one slot; the record of each name.
std::map<std::string, UserRecord> CheckUserFile(const std::string& dir) {
  std::map<std::string, UserRecord> byName;
  const std::string users = ReadFile(dir + "/USERS");
  if (users.size() % UserRecordLength != 0) Finding("USERS is not whole records: " + std::to_string(users.size()));
  for (std::size_t at = 0; at + UserRecordLength <= users.size(); at += UserRecordLength) {
    UserRecord record(users.substr(at, UserRecordLength));
    if (record.IsFreeSlot()) continue;
    std::string name = record.UserRecName();
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty() || name == "NEWUSER") continue;
    if (!byName.emplace(name, record).second) Finding("USERS holds " + name + " in two slots");
  }
  return byName;
}

std::string CallersLogText(const std::string& dir) {
  const std::string log = ReadFile(dir + "/CALLERS");
  if (log.size() % CallersLogRecordLength != 0) {
    Finding("CALLERS is not whole 64-byte records: " + std::to_string(log.size()));
  }
  return log;
}

void CheckNodeRecordsIdle(const std::string& dir, int nodes) {
  const std::string messages = ReadFile(dir + "/MESSAGES");
  for (int n = 1; n <= nodes; ++n) {
    const std::size_t at = static_cast<std::size_t>(n) * 128;
    if (messages.size() < at + 128) {
      Finding("MESSAGES has no record for node " + std::to_string(n));
      continue;
    }
    const NodeRecord record{Record(messages.substr(at, 128))};
    if (record.NodeState() != NodeRecord::kIdle) {
      Finding("node " + std::to_string(n) + "'s record is not idle: '" + std::string(1, record.NodeState()) + "'");
    }
  }
}

std::string Percentile(std::vector<int64_t> values, double fraction) {
  if (values.empty()) return "-";
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
  return std::to_string(values[at]) + " ms";
}

// ---- soak ---------------------------------------------------------------------------------

int Soak(int nodes, int seconds, unsigned seed) {
  ScratchDir board;
  const std::string dir = board.path();
  if (!SetUpBoard(dir, nodes)) {
    std::fprintf(stderr, "cannot set up the board in %s\n", dir.c_str());
    return 2;
  }
  std::printf("soak: %d nodes, %d s, seed %u, board %s\n", nodes, seconds, seed, dir.c_str());
  std::fflush(stdout);

  std::vector<std::unique_ptr<Line>> lines;
  std::vector<pid_t> pids;
  for (int n = 1; n <= nodes; ++n) {
    lines.push_back(std::make_unique<Line>(dir, n));
    if (!lines.back()->ready()) {
      std::fprintf(stderr, "the modem of line %d did not start\n", n);
      return 2;
    }
    lines.back()->modem().Command("ANSWER", "\r\nCONNECT 14400\r\n");
    pids.push_back(StartNode(dir, n));
  }

  std::vector<LineStats> stats(static_cast<std::size_t>(nodes));
  std::vector<std::vector<Caller>> callers(static_cast<std::size_t>(nodes));
  const int64_t start = NowMillis();
  const int64_t until = start + static_cast<int64_t>(seconds) * 1000;
  std::vector<std::thread> threads;
  for (int n = 1; n <= nodes; ++n) {
    threads.emplace_back([&, n] {
      Line& line = *lines[static_cast<std::size_t>(n - 1)];
      LineStats& s = stats[static_cast<std::size_t>(n - 1)];
      std::vector<Caller>& known = callers[static_cast<std::size_t>(n - 1)];
      std::mt19937 random(seed * 7919u + static_cast<unsigned>(n));
      int made = 0;
      while (NowMillis() < until) {
        CallScript call(line, s, random);
        if (!call.Answer()) return;
        Caller* caller;
        bool ok;
        if (known.empty() || random() % 3 == 0) {
          known.push_back({NameFor(n, made++), "PW" + std::to_string(random() % 100000), 0, 0});
          caller = &known.back();
          ok = call.Register(*caller);
        } else {
          caller = &known[random() % known.size()];
          ok = call.LogOn(*caller, random() % 4 == 0);
        }
        if (!ok) return;
        const int commands = static_cast<int>(random() % 4);
        const bool hangUp = random() % 10 == 0;
        for (int c = 0; c < commands; ++c) {
          if (!call.SomeCommand()) return;
        }
        if (hangUp) {
          if (!call.HangUp(*caller)) return;
        } else if (!call.Goodbye()) {
          return;
        }
      }
      // The node waits for the next call.
      if (!line.Event("CMD ATE0", 60000)) Finding("line " + std::to_string(n) + ": the node is not waiting at the end");
    });
  }
  for (std::thread& t : threads) t.join();
  const double minutes = static_cast<double>(NowMillis() - start) / 60000.0;

  // Usage of each node, then the nodes go.
  std::vector<double> cpu(static_cast<std::size_t>(nodes));
  std::vector<long> rss(static_cast<std::size_t>(nodes));
  for (int n = 0; n < nodes; ++n) ProcessUsage(pids[static_cast<std::size_t>(n)], cpu[static_cast<std::size_t>(n)], rss[static_cast<std::size_t>(n)]);
  for (pid_t pid : pids) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // The files against what the driver did.
  LineStats total;
  int callsMade = 0;
  for (const LineStats& s : stats) {
    total.calls += s.calls;
    total.completed += s.completed;
    total.hangUps += s.hangUps;
    total.registrations += s.registrations;
    total.wrongPasswords += s.wrongPasswords;
    total.answers.insert(total.answers.end(), s.answers.begin(), s.answers.end());
  }
  callsMade = total.completed + total.hangUps;
  const std::map<std::string, UserRecord> users = CheckUserFile(dir);
  for (const std::vector<Caller>& list : callers) {
    for (const Caller& caller : list) {
      auto it = users.find(caller.name);
      if (it == users.end()) {
        if (caller.logons > 0) Finding(caller.name + " is not in USERS");
        continue;
      }
      if (it->second.Options().TimesOn != caller.logons) {
        Finding(caller.name + ": TimesOn " + std::to_string(it->second.Options().TimesOn) + ", logons " + std::to_string(caller.logons));
      }
      if (it->second.UserRecDrops() != caller.hangUps) {
        Finding(caller.name + ": dropped-carrier count " + std::to_string(it->second.UserRecDrops()) + ", hang-ups " + std::to_string(caller.hangUps));
      }
    }
  }
  const std::string log = CallersLogText(dir);
  const int loggedOff = Count(log, "Logged off");
  const int dropped = Count(log, "Carrier dropped");
  if (loggedOff != total.completed) {
    Finding("the callers log has " + std::to_string(loggedOff) + " logoffs, the driver made " + std::to_string(total.completed));
  }
  if (dropped != total.hangUps) {
    Finding("the callers log has " + std::to_string(dropped) + " dropped carriers, the driver hung up " + std::to_string(total.hangUps));
  }
  const Statistics statistics = ParseStatistics(ReadFile(dir + "/STATS"));
  if (statistics.calls != callsMade) {
    Finding("the statistics count " + std::to_string(statistics.calls) + " calls, the driver made " + std::to_string(callsMade));
  }
  CheckNodeRecordsIdle(dir, nodes);

  double cpuTotal = 0;
  long rssMax = 0;
  for (int n = 0; n < nodes; ++n) {
    cpuTotal += cpu[static_cast<std::size_t>(n)];
    rssMax = std::max(rssMax, rss[static_cast<std::size_t>(n)]);
  }
  std::printf("calls: %d (%d goodbyes, %d hang-ups, %d registrations, %d wrong passwords) in %.1f min: %.1f calls/min\n",
              callsMade, total.completed, total.hangUps, total.registrations, total.wrongPasswords, minutes,
              static_cast<double>(callsMade) / minutes);
  std::printf("prompt answers: %zu, median %s, p99 %s, slowest %s\n", total.answers.size(),
              Percentile(total.answers, 0.5).c_str(), Percentile(total.answers, 0.99).c_str(),
              Percentile(total.answers, 1.0).c_str());
  std::printf("peak RSS per node: %ld KB at most; CPU per call: %.1f ms\n", rssMax,
              callsMade > 0 ? cpuTotal * 1000.0 / callsMade : 0.0);
  if (std::getenv("MORV_KEEP_BOARD")) {
    const std::string kept = dir + "-kept";
    std::filesystem::copy(dir, kept, std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::copy_symlinks);
    std::printf("board kept in %s\n", kept.c_str());
  }
  if (callsMade == 0) Finding("no call was made");
  std::printf("%s\n", findings.empty() ? "soak: every check holds" : "soak: FINDINGS above");
  return findings.empty() ? 0 : 1;
}


// ---- crash --------------------------------------------------------------------------------

bool LooksLikeStatistics(const std::string& text) {
  if (text.empty()) return true;  // not written yet
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  const Statistics s = ParseStatistics(text);
  // The dates stay empty until the sysop restarts the counters.
  const bool date = s.sinceDate.empty() || (s.sinceDate.size() == 8 && s.sinceDate[2] == '-' && s.sinceDate[5] == '-');
  return lines == 6 && date && s.uploads >= 0 && s.newCallers >= 0 && s.calls >= 0 && s.sysopMessages >= 0;
}

// Node 1 waits for a call again after a start: the time until it initialises the modem.
int64_t WaitForRestart(Line& line, int boundMillis) {
  const int64_t start = NowMillis();
  if (!line.Event("CMD ATE0", boundMillis)) return -1;
  return NowMillis() - start;
}

int Crash(int rounds, unsigned seed) {
  ScratchDir board;
  const std::string dir = board.path();
  if (!SetUpBoard(dir, 2)) {
    std::fprintf(stderr, "cannot set up the board in %s\n", dir.c_str());
    return 2;
  }
  std::printf("crash: %d rounds, seed %u, board %s\n", rounds, seed, dir.c_str());
  std::fflush(stdout);
  Line killed(dir, 1);
  Line other(dir, 2);
  if (!killed.ready() || !other.ready()) {
    std::fprintf(stderr, "a modem did not start\n");
    return 2;
  }
  killed.modem().Command("ANSWER", "\r\nCONNECT 14400\r\n");
  other.modem().Command("ANSWER", "\r\nCONNECT 14400\r\n");
  pid_t victim = StartNode(dir, 1);
  const pid_t peer = StartNode(dir, 2);

  // Node 2 takes calls all the while; its callers' records may change at any time.
  std::atomic<bool> stop{false};
  std::mutex namesMutex;
  std::set<std::string> otherNames;
  LineStats otherStats;
  std::thread calls([&] {
    std::mt19937 random(seed * 31u + 2u);
    std::vector<Caller> known;
    int made = 0;
    while (!stop) {
      CallScript call(other, otherStats, random);
      if (!call.Answer()) return;
      bool ok;
      if (known.empty() || random() % 2 == 0) {
        known.push_back({NameFor(2, made++), "PW" + std::to_string(random() % 100000), 0, 0});
        {
          std::lock_guard<std::mutex> lock(namesMutex);
          otherNames.insert(known.back().name);
        }
        ok = call.Register(known.back());
      } else {
        ok = call.LogOn(known[random() % known.size()], false);
      }
      if (!ok || !call.Goodbye()) return;
    }
  });

  std::mt19937 random(seed);
  LineStats stats;
  std::vector<Caller> known;
  int made = 0;
  int64_t slowestRestart = 0;
  bool waiting = WaitForRestart(killed, 30000) >= 0;
  if (!waiting) Finding("node 1 did not start");
  for (int round = 1; round <= rounds && findings.empty(); ++round) {
    const std::string usersBefore = ReadFile(dir + "/USERS");
    std::set<std::string> involved;
    CallScript call(killed, stats, random);
    // The call whose write is cut short.
    if (!call.Answer(waiting)) break;
    const int kind = known.empty() ? 0 : static_cast<int>(random() % 3);
    const char* kindName = kind == 0 ? "registration" : kind == 1 ? "password change" : "goodbye";
    bool ok = true;
    if (kind == 0) {
      Caller caller{NameFor(1, made++), "PW" + std::to_string(random() % 100000), 0, 0};
      involved.insert(caller.name);
      ok = call.Register(caller, true);
    } else {
      const std::size_t pick = random() % known.size();
      Caller caller = known[pick];
      involved.insert(caller.name);
      // The caller's record may or may not hold what the cut call was writing: he calls no more.
      known.erase(known.begin() + static_cast<std::ptrdiff_t>(pick));
      ok = call.LogOn(caller, false) &&
           (kind == 1 ? call.ChangePassword("NEW" + std::to_string(random() % 100000), true)
                      : call.Goodbye(true));
    }
    if (!ok) break;
    const int delay = static_cast<int>(random() % 301);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(victim, SIGKILL);
    waitpid(victim, nullptr, 0);
    killed.modem().Command("HANGUP");

    victim = StartNode(dir, 1);
    const int64_t restart = WaitForRestart(killed, 30000);
    slowestRestart = std::max(slowestRestart, restart);
    std::printf("round %d: %s, killed %d ms after the Enter, waiting again after %lld ms\n", round,
                kindName, delay, static_cast<long long>(restart));
    std::fflush(stdout);
    if (restart < 0 || restart > 5000) {
      Finding("round " + std::to_string(round) + ": the restarted node waited for a call after " +
              std::to_string(restart) + " ms");
    }
    CheckNodeRecordsIdle(dir, 1);

    // A whole call on the restarted node.
    CallScript whole(killed, stats, random);
    Caller caller{NameFor(1, made++), "PW" + std::to_string(random() % 100000), 0, 0};
    involved.insert(caller.name);
    if (!whole.Answer(true) || !whole.Register(caller) || !whole.Goodbye()) break;
    known.push_back(caller);
    waiting = false;  // the next round's call waits for the node to be ready again

    // The files are whole, and only the records of this round's callers (and node 2's) changed.
    const std::map<std::string, UserRecord> users = CheckUserFile(dir);
    const std::string usersAfter = ReadFile(dir + "/USERS");
    std::lock_guard<std::mutex> lock(namesMutex);
    for (std::size_t at = 0; at + UserRecordLength <= std::min(usersBefore.size(), usersAfter.size());
         at += UserRecordLength) {
      if (usersBefore.compare(at, UserRecordLength, usersAfter, at, UserRecordLength) == 0) continue;
      for (const std::string* bytes : {&usersBefore, &usersAfter}) {
        std::string name = UserRecord(bytes->substr(at, UserRecordLength)).UserRecName();
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty() && name[0] != '\0' && name != "NEWUSER" && !involved.count(name) &&
            !otherNames.count(name)) {
          Finding("round " + std::to_string(round) + ": the record of " + name + " changed");
        }
      }
    }
    CallersLogText(dir);
    if (const std::string text = ReadFile(dir + "/STATS"); !LooksLikeStatistics(text)) {
      Finding("round " + std::to_string(round) + ": the statistics file does not parse: " +
              ScriptedModem::Escape(text));
    }
  }
  stop = true;
  calls.join();
  for (pid_t pid : {victim, peer}) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::vector<int64_t> peerAnswers = otherStats.answers;
  std::printf("node 2 meanwhile: %d calls, prompt answers p99 %s, slowest %s\n", otherStats.completed,
              Percentile(peerAnswers, 0.99).c_str(), Percentile(peerAnswers, 1.0).c_str());
  if (!peerAnswers.empty() && *std::max_element(peerAnswers.begin(), peerAnswers.end()) > 5000) {
    Finding("node 2 waited over 5 s for an answer: a lock of the killed node?");
  }
  std::printf("slowest restart: %lld ms\n", static_cast<long long>(slowestRestart));
  std::printf("%s\n", findings.empty() ? "crash: every check holds" : "crash: FINDINGS above");
  return findings.empty() ? 0 : 1;
}

}  // namespace
}  // namespace morv

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "soak") {
    const int nodes = argc > 2 ? std::atoi(argv[2]) : 4;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 45;
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1;
    if (nodes < 1 || nodes > 99 || seconds < 1) {
      std::fprintf(stderr, "soak-driver soak [NODES 1-99 [SECONDS [SEED]]]\n");
      return 2;
    }
    return morv::Soak(nodes, seconds, seed);
  }
  if (mode == "crash") {
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    if (rounds < 1) {
      std::fprintf(stderr, "soak-driver crash [ROUNDS [SEED]]\n");
      return 2;
    }
    return morv::Crash(rounds, seed);
  }
  std::fprintf(stderr, "usage: soak-driver soak [NODES [SECONDS [SEED]]] | crash [ROUNDS [SEED]]\n");
  return 2;
}
