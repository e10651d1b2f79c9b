// A directory listed for a colour caller, end to end: the node on a modem line of the scripted
// modem, a known caller with colour graphics listing GENERAL, and everything the node sends
// fed to a real terminal emulator (a tmux pane that only shows the bytes). The pane's screen,
// read back with its colours, must show each field of an entry in its own directory colour,
// a continuation line in the description's colour, and no part of a colour sequence as text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

// A tmux server of the test's own with one pane of 80 x 25 that shows a fifo's bytes.
class ColourPane {
 public:
  ColourPane(const std::string& directory, const std::string& fifo) {
    tmux_ = "tmux -L morv-dircolour-" + std::to_string(::getpid()) + " -f /dev/null ";
    started_ = std::system((tmux_ + "new-session -d -x 80 -y 25 -c '" + directory +
                            "' \"stty -opost -echo; cat '" + fifo + "'; sleep 600\"")
                               .c_str()) == 0;
  }
  ~ColourPane() { (void)std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }
  bool started() const { return started_; }
  // The screen's rows, with the emulator's own colour sequences (-e) or without them.
  std::string Screen(bool colours) {
    return CommandOutput(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "-t 0");
  }

 private:
  std::string tmux_;
  bool started_ = false;
};

// What a cell looks like: its foreground colour (30-37, 90-97; 39 the default) and weight.
struct Look {
  int colour = 39;
  bool bold = false;
  bool operator==(const Look&) const = default;
};

// The look of each column of the first row of `screen` that holds `text`, read through the
// select-graphic-rendition sequences from the top as a terminal would (other sequences are
// skipped).
std::vector<Look> RowLooks(const std::string& screen, const std::string& text, std::string& plain) {
  std::size_t start = 0;
  plain.clear();
  Look now;  // the emulator writes a change of look only: it carries from row to row
  for (;;) {
    const std::size_t end = screen.find('\n', start);
    const std::string row = screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<Look> looks;
    std::string shown;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i] != '\x1b') {
        shown += row[i];
        looks.push_back(now);
        continue;
      }
      std::size_t j = i + 1;
      if (j < row.size() && row[j] == '[') ++j;
      std::string params;
      while (j < row.size() && (std::isdigit(static_cast<unsigned char>(row[j])) || row[j] == ';')) params += row[j++];
      if (j < row.size() && row[j] == 'm') {
        if (params.empty()) params = "0";
        std::size_t p = 0;
        while (p <= params.size()) {
          const std::size_t semi = params.find(';', p);
          const int n = std::atoi(params.substr(p, semi - p).c_str());
          if (n == 0) now = Look{};
          else if (n == 1) now.bold = true;
          else if (n == 22) now.bold = false;
          else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97) || n == 39) now.colour = n;
          if (semi == std::string::npos) break;
          p = semi + 1;
        }
      }
      i = j;
    }
    if (shown.find(text) != std::string::npos) {
      plain = shown;
      return looks;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// The same look over the columns [from, from + length) of the row; false when they differ.
bool Uniform(const std::vector<Look>& looks, std::size_t from, std::size_t length, Look& look) {
  if (from + length > looks.size() || length == 0) return false;
  look = looks[from];
  for (std::size_t i = from; i < from + length; ++i) {
    if (!(looks[i] == look)) return false;
  }
  return true;
}

class DirectoryColourLine : public LineBoardTest {};

TEST_F(DirectoryColourLine, AColourCallerSeesEachFieldInItsColour) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  UserRecord john = KnownCaller();
  john.SetUserRecSecurity(100);
  UserOptions options = john.Options();
  options.ColorByte = EncodeColorByte({37, false, 2});
  options.UserFlagsWord |= user_flags::HighlightingOn;
  john.SetOptions(options);
  PlaceInUserFile(dir, john);
  plainScreen = true;
  const std::string fifo = dir / "caller-screen";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ColourPane pane(dir.path(), fifo);
  ASSERT_TRUE(pane.started());
  const int screen = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(screen, 0);
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));

  // The file section; the screen cleared so that the listing stands alone on the pane.
  std::size_t from = Mark();
  Type("f\r");
  ASSERT_TRUE(CallerSees("FILE command", from)) << modem.ReceivedData().substr(from);
  const std::size_t listing = modem.ReceivedData().size();
  Type("l\r");
  ASSERT_TRUE(CallerSees("Directory (", listing)) << modem.ReceivedData().substr(listing);
  Type("general\r");
  ASSERT_TRUE(CallerSees("End list.", listing)) << modem.ReceivedData().substr(listing);
  const std::string bytes = "\x1b[2J\x1b[H" + modem.ReceivedData().substr(listing);
  ASSERT_EQ(::write(screen, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::string coloured;
  for (int waited = 0; waited < 20000; waited += 50) {
    coloured = pane.Screen(true);
    if (coloured.find("End list.") != std::string::npos) break;
    ::usleep(50000);
  }
  const std::string plainRows = pane.Screen(false);

  // Each field of an entry in its own colour: name, size, date, description.
  std::string row;
  const std::vector<Look> looks = RowLooks(coloured, "ARCHIVE.ZIP", row);
  ASSERT_FALSE(looks.empty()) << plainRows;
  const std::size_t name = row.find("ARCHIVE.ZIP");
  EXPECT_NE(plainRows.find(row.substr(0, row.find_last_not_of(' ') + 1)), std::string::npos)
      << "the coloured row reads as the plain one";
  Look nameLook, sizeLook, dateLook, descriptionLook;
  ASSERT_TRUE(Uniform(looks, name, 11, nameLook)) << row;
  ASSERT_TRUE(Uniform(looks, row.find("158"), 3, sizeLook)) << row;
  ASSERT_TRUE(Uniform(looks, row.find("11-20-26"), 8, dateLook)) << row;
  ASSERT_TRUE(Uniform(looks, row.find("Notes on archives"), 17, descriptionLook)) << row;
  const std::size_t sentAt = bytes.find("ARCHIVE.ZIP");
  const std::string sentRow = ScriptedModem::Escape(bytes.substr(sentAt < 40 ? 0 : sentAt - 40, 160));
  const std::size_t shownAt = coloured.find("ARCHIVE");
  const std::string shownRow = ScriptedModem::Escape(coloured.substr(shownAt < 40 ? 0 : shownAt - 40, 200));
  EXPECT_FALSE(nameLook == sizeLook) << row << "\nsent: " << sentRow << "\nshown: " << shownRow;
  EXPECT_FALSE(sizeLook == dateLook) << row;
  EXPECT_FALSE(dateLook == descriptionLook) << row;
  // The listing number before it is highlighted apart from the entry.
  Look numberLook;
  ASSERT_TRUE(Uniform(looks, row.find("1."), 2, numberLook)) << row;
  EXPECT_FALSE(numberLook == nameLook) << row;

  // The other entries take the same colours, field by field.
  std::string other;
  const std::vector<Look> second = RowLooks(coloured, "ZIPUTIL.ZIP", other);
  ASSERT_FALSE(second.empty()) << plainRows;
  Look look;
  ASSERT_TRUE(Uniform(second, other.find("ZIPUTIL.ZIP"), 11, look));
  EXPECT_EQ(look, nameLook);
  ASSERT_TRUE(Uniform(second, other.find("11-20-26"), 8, look));
  EXPECT_EQ(look, dateLook);

  // A continuation line: in the description's colour.
  std::string more;
  const std::vector<Look> continuation = RowLooks(coloured, "Updated by the sysop", more);
  ASSERT_FALSE(continuation.empty()) << plainRows;
  ASSERT_TRUE(Uniform(continuation, more.find("Updated by the sysop"), 20, look)) << more;
  EXPECT_EQ(look.colour, descriptionLook.colour)
      << more << "\nsent: " << ScriptedModem::Escape(bytes.substr(bytes.find("BBSLIST"), 300));

  // No piece of a sequence shows as text.
  EXPECT_EQ(plainRows.find("[0"), std::string::npos) << plainRows;
  EXPECT_EQ(plainRows.find(";3"), std::string::npos) << plainRows;

  Type("\r");
  ::close(screen);
  from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees("FILE command", from)) << modem.ReceivedData().substr(from);
  Type("g\r");
  if (CallerSees("Download before exiting", from, 3000)) Type("n\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from));
  Type("g\r");
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
}

}  // namespace
}  // namespace morv
