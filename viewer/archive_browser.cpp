/*
 * Lets a caller list an archive page by page, pick a member and read it, going into archives
 * within archives. ViewFile decides by extension, configuration and depth whether a file is
 * browsed as an archive or paged as text. BrowseArchive runs the external archiver for a listing,
 * has CutListing reduce it to the member lines and handles the two prompts; a chosen member is
 * extracted and goes back to ViewFile one level deeper. Each level has its own ArchiveContext,
 * while the Viewer with its current directory is shared, so a nested level must restore the
 * directory before it returns. Results other than ViewerRunning travel up through the levels and
 * end the session.
 */
#include "viewer/archive_browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "viewer/dos_text_file.h"
#include "viewer/pager.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_port.h"

namespace morv {

namespace {

// Listing lines are read in pieces of at most this many characters.
constexpr std::size_t kListingPiece = 161;
// Member numbers are 16-bit: a listing keeps at most this many member lines.
constexpr int kMaxMembers = 32766;

// Sent for "?" at the Dir prompt. The keys are tested one by one in BrowseArchive, so a change
// there needs one here.
const char* const kDirHelp =
    "\n\n"
    " 'M' or\n"
    " [enter]    - Continues file listing with next page\n"
    " 'N'        - Quits listing files, and goes directly to main prompt\n"
    " 'L'        - Relists the directory from the beginning\n"
    " 'C'        - Enters continuous text viewing mode, without these prompts\n"
    "              Note that you may press any key to abort continuous mode.\n"
    " [number]   - The number corresponding to the file you wish to view (ex: '15')\n"
    " [name]     - The name of the file you wish to view (ex: glimp.doc)\n"
    " [wildcard] - Relists the directory with new filespecs (example: *.doc)\n"
    " 'Q' or 'A' - Exits Glimp RIGHT NOW!!\n"
    "\n";

// The same for the Main prompt, where Enter leaves the current archive instead of going on to the
// next page.
const char* const kMainHelp =
    "\n"
    " 'L'        - relists the directory with the SAME filespec\n"
    " [number]   - the number corresponding to the file you wish to view (ex: '15')\n"
    " [name]     - the name of the file you wish to view (ex: glimp.doc)\n"
    " [wildcard] - relists the directory with a NEW filepsec (ex: *.doc)\n"
    " 'Q'\n"
    " 'A'\n"
    " [enter]    - exits Glimp\n"
    "\n";

// The answer as it is used: leading blanks removed, cut at the first blank.
std::string FirstWord(std::string_view text) {
  // An answer of blanks alone becomes empty, which the prompts treat as Enter. "  glimp.doc x"
  // becomes "glimp.doc".
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find(' ', start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

// Goes through the text once from left to right and tries the placeholders in the order given.
// Inserted values are not scanned again.
std::string ReplaceAll(std::string_view text,
                       const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      // An empty placeholder would match at each position without moving i, and the loop would
      // never end.
      if (!placeholder.empty() && text.substr(i, placeholder.size()) == placeholder) {
        out += value;
        i += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Neither lstat nor unlink follows a link, so a link is removed itself and its target stays.
// Returns false when nothing is there or the name is a directory.
bool RemoveNonDirectory(const std::string& hostPath) {
  struct stat st {};
  if (lstat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(hostPath.c_str()) == 0;
}

// Milliseconds left of a limit given in minutes, with 0 for no limit set. A limit that has run out
// gives 1 and not 0, so that it is not mistaken for none: start 1000, limit 2 and clock 131000
// give -10000, returned as 1.
int64_t RemainingMillis(Viewer& v) {
  if (v.settings.timeLimit == 0) return 0;
  int64_t left = v.startMillis + v.settings.timeLimit * 60000LL - v.clock->MonotonicMillis();
  return std::max<int64_t>(left, 1);
}

// Shows a prompt and reads an answer until the name check lets it pass; the state when it
// is not Running.
int ReadAnswer(Viewer& v, PromptMode mode, std::string& answer) {
  std::string raw;
  for (;;) {
    // Set in each round, before the prompt is shown: the prompt function gets nothing but the
    // viewer and has to find the mode there.
    v.promptMode = mode;
    ShowViewerPrompt(v);
    int state = ReadViewerLine(v, raw, 20);
    if (state != ViewerRunning) return state;
    // A refused name brings the prompt up again, so callers never see it.
    if (CheckTypedFileName(v, raw)) break;
  }
  answer = FirstWord(raw);
  return ViewerRunning;
}

// A member number in range becomes the member's name.
std::string NumberToName(const ArchiveContext& context, const std::string& answer, int n) {
  // Five digits at most keep std::stoi within range and are enough for the highest member number,
  // 32766.
  if (answer.empty() || !IsAllDigits(answer) || answer.size() > 5) return answer;
  int m = std::stoi(answer);
  // n is one more than the number of members. A number outside 1 to n - 1 stays as typed and is
  // then taken for a file name.
  return m >= 1 && m <= n - 1 ? GetEntryName(context, m) : answer;
}

// Tells the caller how to go on. Only after Viewed does the returned state come from viewing;
// Refused means nothing was extracted, and Relist that the file specification changed and the
// archiver must list again.
enum class MemberOutcome { Viewed, Refused, Relist };

// Extracts a member and views it one level deeper, or takes a wildcard as the new file
// specification.
int ViewMember(Viewer& v, ArchiveContext& context, int level, const std::string& name,
               MemberOutcome& outcome) {
  // A name that begins with "-" would reach the archiver as an option.
  if (!name.empty() && name[0] == '-') {
    SendViewerText(v, "\n");
    outcome = MemberOutcome::Refused;
    return ViewerRunning;
  }
  // Tested before anything is extracted: a pattern names no single member but selects a new
  // listing.
  if (name.find_first_of("*?") != std::string::npos) {
    context.fileSpec = name;
    outcome = MemberOutcome::Relist;
    return ViewerRunning;
  }
  // ReadAnswer checked what was typed, but a number has since been turned into a name out of the
  // archive's listing, which has not been checked yet.
  if (!CheckTypedFileName(v, name)) {
    outcome = MemberOutcome::Refused;
    return ViewerRunning;
  }
  outcome = MemberOutcome::Viewed;
  // The name in the work directory is the viewer's own: whatever holds it now goes.
  RemoveNonDirectory(CurrentDirectoryPath(v, name));
  // The unpack template gets the member through the same field that holds the pattern for a
  // listing.
  context.fileSpec = name;
  ChildEnd end = RunArchiver(v, context, context.unpackTemplate);
  // Looked up again after the archiver has run, because the file may not have existed before.
  const std::string extracted = CurrentDirectoryPath(v, name);
  struct stat st {};
  // A file that has reached the size limit counts as cut off, even when the archiver ended in some
  // other way. Other failures are left to ViewFile, which reports a member that is not there.
  if (end == ChildEnd::FileTooBig ||
      (lstat(extracted.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= v.archiverFileLimit)) {
    RemoveNonDirectory(extracted);  // a cut member is no member
  }
  // A context of its own gives the member a different list file and leaves the outer listing in
  // memory untouched.
  ArchiveContext next = NewArchiveContext(v);
  return ViewFile(v, next, name, level + 1);
}

}  // namespace

// Accepts both separators: "DIR/A.ZIP" and "DIR\A.ZIP" both give "A.ZIP". A name ending in a
// separator gives an empty string.
std::string ViewerBaseName(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Prefers the host file that the DOS name resolves to. Without one, or for a device, the name is
// simply joined to the current directory, so the result need not exist.
std::string CurrentDirectoryPath(Viewer& viewer, const std::string& name) {
  ResolvedName found = viewer.names->ResolveOutside("", name, DosNames::Purpose::Existing);
  if (found.ok() && found.exists && !found.isDevice()) return found.hostPath;
  return viewer.names->CurrentHostDirectory() + "/" + name;
}

// True for an empty text as well, so callers that need a number test for empty first.
bool IsAllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool MatchExistingFile(Viewer& viewer, const std::string& name) {
  // The name must lie directly in the current directory; a separator could lead out of it.
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return false;
  struct stat st {};
  if (lstat(CurrentDirectoryPath(viewer, name).c_str(), &st) != 0) return false;
  // A link an archiver restored could show any file of the board.
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// "GLIMP" and six random characters, tried until the current directory has no such name. The name
// is not reserved: whoever creates the file must cope with one that has appeared meanwhile, as
// CutListing does with O_EXCL.
std::string MakeTempName(Viewer& viewer) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  const std::string dir = viewer.names->CurrentHostDirectory();
  std::string name;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    name = "GLIMP";
    // sizeof counts the terminating zero, hence the - 1, which leaves 36 characters to choose
    // from.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    struct stat st {};
    if (lstat((dir + "/" + name).c_str(), &st) != 0) break;
  }
  return name;
}

ArchiveContext NewArchiveContext(Viewer& viewer) {
  ArchiveContext context;
  context.listFile = MakeTempName(viewer);
  context.fileSpec = "*.*";
  return context;
}

std::string ReplacePlaceholder(std::string text, std::string_view placeholder, std::string_view value) {
  return ReplaceAll(text, {{placeholder, value}});
}

ChildEnd RunArchiver(Viewer& viewer, const ArchiveContext& context, const std::string& commandTemplate) {
  // One pass over the template: a value that holds a placeholder text is never filled in
  // again, and every value is one quoted shell word.
  const std::string file = ShellQuote(context.archivePath);
  const std::string list = ShellQuote(context.listFile);
  const std::string spec = ShellQuote(context.fileSpec);
  std::string command =
      ReplaceAll(commandTemplate, {{"%file%", file}, {"%listfile%", list}, {"%filespec%", spec}});
  // For a template of nothing but blanks the search gives npos, and min turns that into the whole
  // length.
  command.erase(0, std::min(command.find_first_not_of(' '), command.size()));
  ChildOptions options;
  options.argv = ShellCommand(command);
  options.workingDirectory = viewer.names->CurrentHostDirectory();
  options.fileSizeLimit = viewer.archiverFileLimit;
  // The archiver may use no more than the caller's remaining time, and the callback lets a lost
  // carrier be noticed while it runs.
  return RunChild(options, *viewer.clock, RemainingMillis(viewer),
                  [&viewer] { return CheckViewerCarrier(viewer); });
}

// Returns 1 when the name may be used, 0 after sending a line feed. Only the first word counts,
// compared in upper case, so "con" is refused like "CON". An empty answer passes, or Enter would
// not get through the prompts.
int CheckTypedFileName(Viewer& viewer, std::string_view text) {
  const std::string name = UpperCase(FirstWord(text));
  static const char* const kDevices[] = {"AUX",  "COM1", "COM2", "CON", "LPT1",
                                         "LPT2", "LPT3", "LST",  "PRN", "NUL"};
  bool refused = name.find_first_of("~+=:,<>|;[]\\/") != std::string::npos;
  for (const char* device : kDevices) refused = refused || name == device;
  if (refused) {
    SendViewerText(viewer, "\n");
    return 0;
  }
  return 1;
}

// Keeps the lines between the two marker texts, in context.listing and in the list file. Returns
// the number of lines plus one, so that members run from 1 to n - 1 and an empty archive gives 1;
// -1 means failure.
int CutListing(Viewer& viewer, ArchiveContext& context, const std::string& listFile) {
  const std::string dir = viewer.names->CurrentHostDirectory();
  const std::string listPath = dir + "/" + listFile;
  DosTextFile in;
  const bool opened = in.Open(listPath, true, true);
  const std::string tempPath = dir + "/" + MakeTempName(viewer);
  // O_EXCL and O_NOFOLLOW make the open fail on anything already there, so no existing file is
  // written through this name.
  int out = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (!opened || out < 0) {
    if (out >= 0) {
      close(out);
      unlink(tempPath.c_str());
    }
    return -1;
  }
  context.listing.clear();
  std::string line;
  bool started = false;
  while (in.Gets(line, kListingPiece + 1)) {
    if (!started) {
      // The line with the first marker starts the listing but is not part of it: the next line is
      // member 1.
      started = line.find(context.waitfor1) != std::string::npos;
      continue;
    }
    if (line.find(context.waitfor2) != std::string::npos) break;
    if (static_cast<int>(context.listing.size()) >= kMaxMembers) break;
    context.listing.push_back(line);
  }
  std::string kept;
  for (const std::string& l : context.listing) kept += l;
  // A short write counts as failure, so a full disk does not pass off part of a listing as the
  // whole.
  bool written = write(out, kept.data(), kept.size()) == static_cast<ssize_t>(kept.size());
  close(out);
  in.Close();
  unlink(listPath.c_str());
  // The cut copy takes the list file's name only once it is complete. On failure neither file
  // stays.
  if (!written || rename(tempPath.c_str(), listPath.c_str()) != 0) {
    unlink(tempPath.c_str());
    return -1;
  }
  return static_cast<int>(context.listing.size()) + 1;
}

// Takes a member's name from its listing line, starting at column offset3. A number outside the
// listing gives an empty name.
std::string GetEntryName(const ArchiveContext& context, int n) {
  if (n < 1 || n > static_cast<int>(context.listing.size())) return {};
  const std::string& line = context.listing[static_cast<std::size_t>(n - 1)];
  const std::size_t offset3 = static_cast<std::size_t>(context.offset3);
  // A line that ends before the column gives an empty text instead of an out-of-range substr.
  std::string_view text = offset3 < line.size() ? std::string_view(line).substr(offset3) : "";
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  const std::size_t most = offset3 + 14;
  auto wordEnd = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
  std::string name;
  std::size_t i = 0;
  while (i < text.size() && !wordEnd(text[i]) && name.size() < most) name += text[i++];
  // Only for a first word without a dot: "README   TXT" becomes "README.TXT".
  if (name.find('.') == std::string::npos && i < text.size() && text[i] == ' ' && name.size() < most) {
    // "NAME     EXT" in two columns is NAME.EXT.
    std::size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    // Trailing blanks before the line end are no second column, so "README   " stays "README"
    // without a dot added.
    if (j < text.size() && !wordEnd(text[j])) {
      name += '.';
      while (j < text.size() && !wordEnd(text[j]) && name.size() < most) name += text[j++];
    }
  }
  return name;
}

// Three loops lie inside each other: the outer runs the archiver, the middle shows the listing
// from the top, the inner goes through the members. rerun leads back to the outer loop, relist to
// the middle one.
int BrowseArchive(Viewer& viewer, ArchiveContext& context, int level) {
  Viewer& v = viewer;
  ArchiveContext& c = context;
  const std::string separator = " " + std::string(77, '-') + "\n\n";
  // The number of screen lines already used, from which the page break is worked out.
  int counter = level == 1 ? 5 : 2;
  bool firstRun = true;
  for (;;) {  // each round runs the list template
    RunArchiver(v, c, c.listTemplate);
    if (!firstRun) counter = level == 1 ? 0 : 2;
    firstRun = false;
    const int n = CutListing(v, c, c.listFile);
    if (n < 0) {
      SendViewerText(v, "\nError generating file list... Exiting immediately.\n");
      return ViewerListFailed;
    }
    SendViewerText(v, "\n");
    bool rerun = false;
    while (!rerun) {  // each round lists from the top
      SendViewerText(v, c.header1);
      SendViewerText(v, c.header2);
      // Counts the two headers just sent.
      counter += 2;
      bool continuous = false;
      bool endedByN = false;
      bool relist = false;
      for (int i = 1; i <= n - 1 && !endedByN && !relist && !rerun; ++i) {
        std::string line = c.listing[static_cast<std::size_t>(i - 1)];
        // Drops the last offset2 characters first and the first offset1 below. With offset1 2 and
        // offset2 3, "ABCDEFGHIJ" becomes "ABCDEFG" and then "CDEFG". A line too short for the cut
        // becomes empty.
        line.resize(line.size() > static_cast<std::size_t>(c.offset2) ? line.size() - c.offset2 : 0);
        char number[16];
        std::snprintf(number, sizeof number, "%3d) ", i);
        std::string shown = number;
        if (static_cast<std::size_t>(c.offset1) < line.size()) shown += line.substr(c.offset1);
        // The width includes the number in front; a negative setting means no cut.
        if (v.settings.listingWidth >= 0 && shown.size() > static_cast<std::size_t>(v.settings.listingWidth)) {
          shown.resize(static_cast<std::size_t>(v.settings.listingWidth));
        }
        int sent = SendViewerText(v, shown + "\n");
        if (sent != ViewerSent) return sent;
        if (!continuous) ++counter;
        // Goes on without a prompt until the page is full or a key is pressed. With pageLength 24
        // and a counter of 7 after the headers, the prompt comes after 16 members, when the
        // counter is 23. In continuous mode the counter stands still and only a key stops the
        // listing.
        if (!((counter > v.settings.pageLength - 2 && !continuous) || CheckViewerKey(v))) continue;

        // The Dir prompt.
        counter = 2;
        continuous = false;
        // A continue asks again at the same place; the break at the end goes back to the listing,
        // where the flags decide what follows.
        for (;;) {
          std::string answer;
          int state = ReadAnswer(v, PromptMode::Dir, answer);
          if (state != ViewerRunning) return state;
          const std::string upper = UpperCase(answer);
          if (upper == "C") {
            continuous = true;
          } else if (upper == "N") {
            SendViewerText(v, "\n\n");
            endedByN = true;
          } else if (upper == "?") {
            if (SendViewerText(v, kDirHelp) == ViewerSendLost) return ViewerCarrierLost;
            continue;
          } else if (upper == "L") {
            SendViewerText(v, "\n\n");
            relist = true;
          } else if (upper == "Q" || upper == "A") {
            SendViewerText(v, "\n");
            return ViewerQuit;
          } else if (upper == "M" || upper.empty()) {
            // The headers are repeated only when members are still to come; the counter of 2 set
            // above already allows for them.
            SendViewerText(v, i < n - 1 ? "\n\n" + c.header1 + c.header2 : std::string("\n"));
          } else {
            SendViewerText(v, "\n");
            MemberOutcome outcome;
            // The letters are tested before the number is looked up, so at this prompt a member
            // named like a command can still be reached by its number. ViewMember sets outcome on
            // each of its paths.
            int result = ViewMember(v, c, level, NumberToName(c, answer, n), outcome);
            if (outcome == MemberOutcome::Relist) {
              rerun = true;
            } else if (outcome == MemberOutcome::Refused || result == ViewerRunning) {
              continue;
            } else {
              // A quit or a lost caller ends this level too, and the levels above it.
              return result;
            }
          }
          break;
        }
      }
      if (rerun) break;
      // The listing is still in memory, so it is shown again without running the archiver.
      if (relist) continue;
      if (n - 1 == 0) SendViewerText(v, "   NO FILES\n");
      if (!endedByN) SendViewerText(v, separator);

      // The Main prompt.
      for (;;) {
        std::string answer;
        int state = ReadAnswer(v, PromptMode::Main, answer);
        if (state != ViewerRunning) return state;
        SendViewerText(v, "\n");
        const std::string upper = UpperCase(answer);
        if (upper == "L") {
          counter = 0;
          SendViewerText(v, "\n");
          relist = true;
          break;
        }
        if (upper == "?") {
          if (SendViewerText(v, kMainHelp) == ViewerSendLost) return ViewerCarrierLost;
          continue;
        }
        // Enter ends this archive normally: from a nested one the caller comes back to the prompt
        // of the archive around it.
        if (answer.empty()) return ViewerRunning;
        const std::string name = NumberToName(c, answer, n);
        const std::string upperName = UpperCase(name);
        if (upperName == "Q" || upperName == "A") return ViewerQuit;
        if (n - 1 > 0) {
          MemberOutcome outcome;
          int result = ViewMember(v, c, level, name, outcome);
          if (outcome == MemberOutcome::Relist) {
            rerun = true;
            break;
          }
          // After a member has been read to its end, the Main prompt comes again.
          if (outcome == MemberOutcome::Viewed && result != ViewerRunning) return result;
        }
      }
      if (rerun) break;
    }
  }
}

// Shows one file, at level 1 the configured one and deeper down a member just extracted into the
// current directory. A file that can't be used is reported and gives ViewerRunning, so the outer
// listing goes on.
int ViewFile(Viewer& viewer, ArchiveContext& context, const std::string& name, int level) {
  Viewer& v = viewer;
  struct stat st {};
  bool normal;
  if (level == 1) {
    // The sysop's own file: a link the board set up is followed.
    context.archivePath = v.settings.filePath;
    normal = stat(context.archivePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  } else {
    // The path is worked out before the directory changes below, because it depends on the current
    // one.
    context.archivePath = CurrentDirectoryPath(v, name);
    normal = MatchExistingFile(v, name);
  }
  if (!normal) {
    // Whatever an archiver left under that name (a link, say) does not stay.
    if (level > 1) RemoveNonDirectory(context.archivePath);
    SendViewerText(v, "\nCould not extract " + name + ".\n\n");
    return ViewerRunning;
  }
  const std::string base = ViewerBaseName(context.archivePath);
  // The last dot counts: "A.TAR.GZ" has the extension "GZ".
  const std::size_t dot = base.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
  const bool format = ReadArchiveFormat(context, v.settings.configFile, extension);
  const int nested = v.settings.nested;
  // With nested 1 an archive inside the first one (level 2) is opened, while one inside that
  // (level 3) is paged like any other file. With nested 0 only level 1 is browsed.
  if (format && (nested != 0 || level == 1) && level - 1 <= nested) {
    const char savedDrive = v.names->CurrentDrive();
    const std::string savedDirectory = std::string(1, savedDrive) + ":" + v.names->CurrentDirectory();
    bool entered = level == 1;
    if (level > 1) {
      // Only a real sub-directory that could be entered: anything else would put the
      // clean-up below outside the work directory.
      const std::string nest = v.names->CurrentHostDirectory() + "/" + ViewerNestDirectory;
      // The result is not looked at, since the directory may already exist; the lstat below
      // decides whether it can be used.
      mkdir(nest.c_str(), 0755);
      struct stat dirStat {};
      entered = lstat(nest.c_str(), &dirStat) == 0 && S_ISDIR(dirStat.st_mode) &&
                v.names->ChangeDirectory(ViewerNestDirectory) == ErrNone;
      if (entered) SendViewerText(v, "\nViewing nested archive " + base + "...\n");
    } else {
      SendViewerText(v, "\nViewing " + base + "...\n");
    }
    if (entered) {
      context.fileSpec = "*.*";
      v.nestingLevel = static_cast<int16_t>(level);
      int result = BrowseArchive(v, context, level);
      v.nestingLevel = static_cast<int16_t>(level - 1);
      // Must come before the directory is restored: the list file lies in the directory this level
      // worked in.
      unlink((v.names->CurrentHostDirectory() + "/" + context.listFile).c_str());
      // The level 1 archive is the configured file itself and stays. Below this point the archive
      // is an extracted copy, which is deleted.
      if (level == 1) return result;
      SendViewerText(v, "\nDenesting to level " + std::to_string(level - 1) + "...\n");
      if (result != ViewerQuit) SendViewerText(v, "\n");
      unlink(context.archivePath.c_str());
      v.names->SetCurrentDrive(savedDrive);
      v.names->ChangeDirectory(savedDirectory);
      // Needs the outer directory to be current again, as the path is built from it. rmdir removes
      // an empty directory only.
      rmdir((v.names->CurrentHostDirectory() + "/" + ViewerNestDirectory).c_str());
      return result;
    }
  }
  if (level == 1) {
    context.directView = 1;
    v.nestingLevel = 1;
  }
  // Reached for files without a known archive format, for archives nested too deep, and when the
  // nest directory could not be entered.
  return PageFile(v, context, name);
}

}  // namespace morv
