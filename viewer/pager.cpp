/*
 * Shows a file to the caller page by page and acts on the answers typed between pages. PageFile
 * tests the start of the file to choose text or hex, builds an index of offsets for paging back,
 * then opens the file again and alternates between a loop that reads and sends pieces and a loop
 * that handles the List prompt. The file position is the state they share: a switch of view or a
 * search carries on from it, and backing up moves it. A file that is not viewed directly is
 * deleted at the end, whether it was read through, left or could not be opened.
 */
#include "viewer/pager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/text.h"
#include "viewer/archive_browser.h"
#include "viewer/viewer_port.h"

namespace morv {

namespace {

constexpr std::size_t kBinaryTestBytes = 5000;
constexpr std::size_t kPieceChars = 80;
constexpr std::size_t kHexBytes = 24;
// Entries kept in a page index; paging back past them goes to the last one.
constexpr std::size_t kMaxIndexEntries = 1 << 20;

const char* const kListHelp =
    "\n\n"
    "'M' or\n"
    "[Enter]     - Lists next page of file\n"
    "'C'         - Enters continuous viewing mode.  This will eliminate all prompts.\n"
    "              Note that you can enter normal mode again by pressing a key.\n"
    "'B'         - Backup one page, and list it  (view previous page)\n"
    "'S'         - Starts a text search\n"
    "'N'         - Returns to directory list mode\n"
    "'T'         - Toggle between normal text view and hex dump mode\n"
    "'Q' or 'A'  - exits Glimp RIGHT NOW!!\n"
    "\n";

// Zero, 8 to 15 and 26 are left out, so a tab, a line end, a form feed or a Ctrl-Z does not make a
// file binary. PageFile blanks the same set in text lines, so a change here alters both.
bool TextByteIsControl(unsigned char b) {
  return (b >= 1 && b <= 7) || (b >= 16 && b <= 25) || (b >= 27 && b <= 31);
}

// Strips blanks but not tabs. An answer of nothing but blanks comes back empty and so counts as a
// plain Enter at the List prompt.
std::string Trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(start, end - start + 1));
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, so a character above 127 has to pass
  // through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int IsBinaryFile(const std::string& hostPath, bool noFollow) {
  DosTextFile file;
  // Binary mode matters here: in text mode a Ctrl-Z near the start would end the read and hide
  // control bytes that follow it.
  if (!file.Open(hostPath, false, noFollow)) return -1;
  std::string head;
  file.Read(head, kBinaryTestBytes);
  for (char c : head) {
    if (TextByteIsControl(static_cast<unsigned char>(c))) return 1;
  }
  return 0;
}

std::optional<PageIndex> BuildPageIndex(const std::string& hostPath, int view, int pageLength,
                                        bool noFollow) {
  DosTextFile file;
  if (view < 0 || !file.Open(hostPath, view != 1, noFollow)) return std::nullopt;
  PageIndex index{0};
  // The lower bound of 1 keeps the remainder below from dividing by zero at a page length of -1.
  const int64_t step = std::max(pageLength + 1, 1);
  std::string line;
  int64_t lines = 0;
  // Gets takes one more than the characters wanted. The piece size must stay the one PageFile
  // reads with, or a long line would count differently in the index and on the screen.
  while (index.size() < kMaxIndexEntries && file.Gets(line, kPieceChars + 1)) {
    ++lines;
    if (lines > 1 && (lines - 1) % step == 0) index.push_back(file.Tell());
  }
  return index;
}

int64_t SeekPage(int page, DosTextFile& file, const PageIndex& index) {
  int64_t offset = 0;
  if (!index.empty()) {
    // A negative page is raised to 0 before the cast, which would otherwise make it a huge number
    // and select the last entry.
    std::size_t entry = std::min(static_cast<std::size_t>(std::max(page, 0)), index.size() - 1);
    offset = index[entry];
  }
  file.Seek(offset);
  return offset;
}

// Zero means a match, as with strcmp. An empty text matches any piece; PageFile does not start a
// search without a text.
int MatchSearchText(std::string_view piece, std::string_view text) {
  return LowerCase(piece).find(LowerCase(text)) != std::string::npos ? 0 : 1;
}

// A full line is 48 digits, 5 gaps between groups of four bytes, one blank and 24 characters,
// which makes the 78.
std::string FormatHexLine(DosTextFile& file) {
  std::string bytes;
  file.Read(bytes, kHexBytes);
  if (bytes.empty()) return {};
  std::string line;
  char hex[3];
  for (std::size_t i = 0; i < kHexBytes; ++i) {
    if (i < bytes.size()) {
      // Where char is signed, 0x84 without the cast would widen to ffffff84, and the two digits
      // that fit would read ff.
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
      line += hex;
    } else {
      line += "  ";  // a short last line keeps the character column in its place
    }
    if (i % 4 == 3 && i != kHexBytes - 1) line += ' ';
  }
  line += ' ';
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    line += (b <= 30 || b == 255) ? '.' : c;
  }
  line += '\n';
  return line;
}

// A line feed is in the blanked range as well, so a chunk has no line break of its own.
void MakeChunkPrintable(std::string& chunk) {
  if (chunk.size() > kPieceChars) chunk.resize(kPieceChars);
  for (char& c : chunk) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= 30 || b == 255) c = ' ';
  }
}

// The column counts from 1: at column 5 there are four characters to take back, at column 1 none.
// The string is finished before it is sent, because sending moves the column.
void ErasePrompt(Viewer& viewer) {
  std::string rubout;
  for (int i = 1; i < viewer.column; ++i) rubout += "\b \b";
  if (!rubout.empty()) SendViewerText(viewer, rubout);
}

int PageFile(Viewer& viewer, ArchiveContext& context, const std::string& name) {
  Viewer& v = viewer;
  const ViewerSettings& s = v.settings;
  const std::string path = context.archivePath;
  const bool direct = context.directView != 0;
  const bool noFollow = !direct;  // a member is never reached through a link

  int view = IsBinaryFile(path, noFollow);
  // T changes the view, while this keeps the result of the test. It fixes the mode the file is
  // opened in and the form text takes after hex.
  const int tested = view;
  // A page ends when this count reaches the page length, so 23 gives 22 lines and leaves room for
  // the prompt. A direct view starts at 4, which makes its first page 19 lines.
  int pageLine = direct ? 4 : 1;
  v.bytesShown = 0;
  std::optional<PageIndex> index = BuildPageIndex(path, view, s.pageLength, noFollow);
  DosTextFile file;
  if (view != -1 && !file.Open(path, tested == 0, noFollow)) view = -1;

  int result = ViewerRunning;
  int linesShown = 0;
  int blankRun = 0;
  int pageNumber = 0;
  bool textByLines = true;
  bool continuous = false;
  bool searching = false;
  bool haveSearch = false;
  std::string searchText;
  int64_t searchPosition = 0;
  int searchPage = 0;
  int64_t lastSpinSecond = -1;
  int spin = 0;
  static const char kSpinner[] = {'/', '-', '\\', '|'};

  auto limitReached = [&] { return s.maxLine != 0 && linesShown >= s.maxLine; };
  auto backToSearchStart = [&] {
    file.Seek(searchPosition);
    pageNumber = searchPage;
    v.bytesShown = searchPosition;
  };

  if (view != -1) {
    v.fileLength = file.Size();
    SendViewerText(v, "\n");
    bool toEnd = false;
    while (!toEnd) {
      bool prompt = false;
      // A search keeps the loop alive at the end of the file, so that the next pass can report the
      // failure and rewind instead of finishing the view.
      while (!limitReached() && (!file.Eof() || searching)) {
        if (searching && file.Eof()) {
          SendViewerText(v, "\n\n'" + searchText + "' not found.  Rewinding to start of search.\n\n");
          backToSearchStart();
          searching = false;
          pageLine = 3;
          prompt = true;
          break;
        }
        if (searching) {
          const int64_t second = v.clock->MonotonicMillis() / 1000;
          // The spinner turns at most once a second. Its backspace replaces the previous sign, or
          // at first the last blank after the search text.
          if (second != lastSpinSecond) {
            lastSpinSecond = second;
            DrawStatusLine(v);
            SendViewerText(v, std::string("\b") + kSpinner[spin++ % 4]);
          }
        }
        std::string piece;
        if (view == 1) {
          piece = FormatHexLine(file);
          v.bytesShown += kHexBytes;
        } else if (!textByLines) {
          file.Read(piece, kPieceChars);
          MakeChunkPrintable(piece);
          v.bytesShown += kPieceChars;
        } else {
          file.Gets(piece, kPieceChars + 1);
          v.bytesShown += static_cast<int64_t>(piece.size());
          // The binary test reads only the start: a control byte later in a text file (an
          // escape sequence another caller's terminal would act on) shows as a blank.
          for (char& c : piece) {
            if (TextByteIsControl(static_cast<unsigned char>(c))) c = ' ';
          }
          // A piece of fewer than two characters is a bare line feed or nothing. With maxBlanks 1,
          // three blank lines make runs of 1, 2 and 3, and just the first is shown.
          blankRun = piece.size() < 2 ? blankRun + 1 : 0;
        }
        const bool showable = s.maxBlanks == 0 || blankRun <= s.maxBlanks;
        if (file.Eof() && !searching) {
          // The last piece, cut short by the end of the file, is shown as well.
          if (!piece.empty() && showable) {
            result = SendViewerText(v, piece);
            ++linesShown;
          }
          toEnd = true;
          break;
        }
        if (searching) {
          if (MatchSearchText(piece, searchText) == 0) {
            searching = false;
            SendViewerText(v, "\b   Found!!\n\n");
            pageLine = 3;
            continuous = false;
          } else {
            // Lines passed over count like shown ones, so pageNumber follows the search and B
            // after a match goes back from there.
            ++pageLine;
          }
        }
        if (!searching && showable) {
          result = SendViewerText(v, piece);
          ++linesShown;
          ++pageLine;
        }
        // A waiting key ends the page early; that is how a search or continuous mode is
        // interrupted.
        if (pageLine < s.pageLength && !CheckViewerKey(v)) continue;
        ++pageNumber;
        pageLine = 1;
        if (searching) {
          if (CheckViewerKey(v)) {
            SendViewerText(v, "\n\nKey pressed.  [C]ontinue search, or (N)o more? ");
            // Takes the interrupting key so that it does not become part of the answer. The run
            // may end during this wait, hence the state test before reading.
            WaitViewerKey(v);
            std::string answer;
            int state = v.state == ViewerRunning ? ReadViewerLine(v, answer, 20) : v.state;
            if (state != ViewerRunning) {
              result = state;
              toEnd = true;
              break;
            }
            if (UpperCase(Trimmed(answer)) == "N") {
              searching = false;
              SendViewerText(v, "\n\n");
              backToSearchStart();
              continuous = false;
              prompt = true;
              break;
            }
            SendViewerText(v, "\n\nSearching for '" + searchText + "'  ");
          }
          continue;
        }
        if (continuous && !CheckViewerKey(v)) continue;
        prompt = true;
        break;
      }
      if (toEnd || !prompt) break;

      // The List prompt.
      for (;;) {
        continuous = false;
        v.promptMode = PromptMode::List;
        if (v.column != 1) SendViewerText(v, "\n");
        ShowViewerPrompt(v);
        std::string answer;
        result = ReadViewerLine(v, answer, 10);
        if (result != ViewerRunning) {
          toEnd = true;
          break;
        }
        const std::string upper = UpperCase(Trimmed(answer));
        if (upper == "B") {
          // pageNumber counts finished pages. After the third page it is 3, the page on the screen
          // has index 2 and the one before it index 1, hence minus 2.
          pageNumber = std::max(pageNumber - 2, 0);
          v.bytesShown = index ? SeekPage(pageNumber, file, *index) : (file.Seek(0), 0);
          SendViewerText(v, "  ** Backing up **\n");
          pageLine = 1;
        } else if (upper == "C") {
          ErasePrompt(v);
          continuous = true;
        } else if (upper == "N") {
          SendViewerText(v, "\n");
          toEnd = true;
        } else if (upper == "T") {
          if (view == 1) {
            view = 0;
            // A text file goes back to lines, a binary one to 80-byte chunks. The file is not
            // reopened, so the hex of a text file shows CR LF as a single 0a.
            textByLines = tested == 0;
          } else {
            view = 1;
          }
          SendViewerText(v, "\n");
        } else if (upper == "S") {
          SendViewerText(v, haveSearch ? "\n\nEnter string to search for [" + searchText + "]: "
                                       : std::string("\n\nEnter string to search for: "));
          std::string text;
          result = ReadViewerLine(v, text, 80);
          if (result != ViewerRunning) {
            toEnd = true;
            break;
          }
          // Enter alone repeats an earlier text; with none there is nothing to look for and the
          // prompt returns.
          if (text.empty() && !haveSearch) {
            SendViewerText(v, "\n\n");
            continue;
          }
          if (!text.empty()) {
            searchText = text;
            haveSearch = true;
          }
          // Saved before the search moves the file, for a search that fails or is given up. The
          // search runs from here to the end, not from the start of the file.
          searchPosition = file.Tell();
          searchPage = pageNumber;
          SendViewerText(v, "\n\nSearching for '" + searchText + "'  ");
          searching = true;
          pageLine = 3;
        } else if (upper == "Q" || upper == "A") {
          SendViewerText(v, "\n");
          // This return skips the clean-up at the end of the function, so closing and deleting are
          // done here too.
          file.Close();
          if (!direct) unlink(path.c_str());
          return ViewerQuit;
        } else if (upper == "?") {
          SendViewerText(v, kListHelp);
          continue;
        } else {
          // Enter, M and unknown answers come here: the prompt is rubbed out and the next page
          // follows.
          ErasePrompt(v);
        }
        break;
      }
    }
    if (limitReached()) {
      SendViewerText(v, "\nYou've seen enough.\n");
    } else {
      SendViewerText(v, "\nDone viewing " + ViewerBaseName(name) + ".\n");
    }
    if (!direct) SendViewerText(v, "\n");
  } else {
    SendViewerText(v, "\nCould not extract " + name + ".\n\n");
  }
  if (direct) {
    SendViewerText(v, "\nPress enter to continue.\n");
    // Other keys are taken and ignored. The state test ends the wait when the run is over and no
    // Enter will come.
    while (v.state == ViewerRunning && WaitViewerKey(v) != '\r') {
    }
    if (v.state != ViewerRunning) result = v.state;
  } else {
    // Also reached when the member could not be opened. If it is a symbolic link, unlink removes
    // the link and not its target.
    unlink(path.c_str());
  }
  file.Close();
  return result;
}

}  // namespace morv
