/*
 * Runs the converter's dialogue and then the conversion itself. The command tail is split into
 * input name, version and output name; if it is absent or unusable, the three are asked for on the
 * screen. Either way the user must confirm before a file is opened. Then the old file is read,
 * converted and written in that order, with a marker naming the current step, and the first error
 * turns marker and number into a message and ends with 1. Input that runs out during the dialogue
 * also ends with 1.
 */
#include "companions/defshift.h"

#include <optional>

#include "companions/companion_screen.h"
#include "companions/config_conversion.h"
#include "companions/config_layout.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace morv {
namespace {

constexpr int MessageRow = 17;
constexpr int FieldColumn = 32;
constexpr int FieldWidth = 40;
constexpr int InputRow = 4;
constexpr int VersionRow = 5;
constexpr int OutputRow = 6;

const char* const Notice[] = {
    "           MORV-PC VERSION 17.4  CONFIGURATION CONVERSION",
    "",
    "Reads a node configuration file of an older layout (versions",
    "14.1D to 17.3C) and writes it anew in the 17.4 layout; values",
    "the old layout lacks are given their usual defaults.",
    "",
    "The old file is kept. When the output has the old file's name,",
    "it is replaced only once the new file is complete.",
    "",
    "A node does not start on a 17.4 file: bring the new file to",
    "version 17.5 with the configuration program first.",
    "",
    "Command line:  DEFSHIFT input-file version output-file",
    "",
};

// Indexed by row minus InputRow, so the order must match the three row constants.
const char* const Labels[] = {
    "Name of INPUT FILE:",
    "Version of INPUT FILE:",
    "Name of OUTPUT file:",
};

// Returns no value when the input has ended, which callers must keep apart from an empty answer:
// the first ends the program, the second is asked again.
std::optional<std::string> AskField(CompanionScreen& screen, int row) {
  screen.Blank(row, FieldColumn, FieldWidth);
  if (screen.plain()) {
    screen.Write(std::string(Labels[row - InputRow]) + " ");
  } else {
    screen.WriteAt(row, FieldColumn - 1, " ");
  }
  return screen.ReadLine(FieldWidth);
}

int EndOfInput(CompanionScreen& screen) {
  screen.MoveTo(22, 1);
  return 1;
}

}  // namespace

// A text that is not empty starts a new subject; an empty one continues where the last call
// stopped. With "A 17.3 B" and a blank as delimiter, successive calls give "A", "17.3", "B" and
// then empty strings.
std::string NextToken(TokenSubject& subject, std::string_view text, std::string_view delimiters) {
  if (!text.empty()) {
    subject.text.assign(text);
    subject.next = 0;
  }
  const std::string& s = subject.text;
  std::size_t i = subject.next;
  while (i < s.size() && delimiters.find(s[i]) != std::string_view::npos) ++i;
  const std::size_t start = i;
  while (i < s.size() && delimiters.find(s[i]) == std::string_view::npos) ++i;
  // Stays on the delimiter that ended the token; the next call skips it.
  subject.next = i;
  return s.substr(start, i - start);
}

int VersionIndexOfWord(std::string_view word) {
  // An empty word would become two blanks below, and the list has two blanks in a row after
  // "17.3", so it would pass as entry 12.
  if (word.size() < 4) return 0;
  // The blanks on both sides demand a whole entry: "17.3" matches at offset 66 and gives 12, while
  // "17.1" matches nothing.
  const std::size_t at = VersionList.find(" " + std::string(word) + " ");
  return at == std::string_view::npos ? 0 : VersionIndexAt(at);
}

int VersionIndexOfAnswer(std::string_view answer) {
  // Without this check the resize would cut "17.3AX" to "17.3A" and accept it.
  if (answer.size() > 5) return 0;
  std::string padded = UpperCase(std::string(answer));
  // Padding lets "17.3" match only the entry without a letter: "17.3 " is found at offset 67, and
  // 67 / 6 + 1 = 12. An empty answer becomes five blanks, which the list does not contain.
  padded.resize(5, ' ');
  const std::size_t at = VersionList.find(padded);
  return at == std::string_view::npos ? 0 : VersionIndexAt(at);
}

void ShowMessageLine(CompanionScreen& screen, std::string_view text) {
  // The frame has room for 67 characters, columns 6 to 72.
  text = text.substr(0, 67);
  if (screen.plain()) {
    if (!text.empty()) screen.WriteAt(MessageRow, 6, text);
    return;
  }
  screen.Blank(MessageRow, 6, 67);
  // Centres the text about column 40; a full 67 characters start at 40 - 34 = 6, exactly at the
  // left edge of the blanked area.
  screen.WriteAt(MessageRow, 40 - static_cast<int>((text.size() + 1) / 2), text);
}

std::string ConversionErrorText(int marker, int error, int versionIndex) {
  switch (marker) {
    case MarkerOpenInput: return "ERROR: COULD NOT OPEN INPUT FILE - EXECUTION CANCELLED";
    case MarkerRead:
      return "ERROR READING FILE (Probably not version " + VersionName(versionIndex) + ")";
    case MarkerOpenOutput: return "ERROR: COULD NOT OPEN OUTPUT FILE - EXECUTION CANCELLED";
  }
  // Covers the line markers, the download paths and the final putting in place, since all of them
  // lie from 4000 to 5000.
  if (marker >= MarkerWriteFirst && marker <= MarkerWriteLast) {
    return "ERROR: COULD NOT WRITE OUTPUT FILE - EXECUTION CANCELLED";
  }
  return "ERROR " + std::to_string(error) + " OCCURRED IN LINE " + std::to_string(marker) +
         " - EXECUTION CANCELLED";
}

// Shows the failure's message and ends the program; the box and the message stay.
int HandleConversionError(CompanionScreen& screen, int marker, int error, int versionIndex) {
  ShowMessageLine(screen, ConversionErrorText(marker, error, versionIndex));
  screen.MoveTo(22, 1);
  return 1;
}

// Returns 0 only after the new file is written and in place, otherwise 1. The tail is put in upper
// case as a whole before it is split.
int ConvertNodeConfig(DefshiftContext& context, std::string_view tail) {
  CompanionScreen& screen = context.screen;
  screen.Clear();

  enum class Mode { Interactive, CommandLine, TailError };
  Mode mode = Mode::Interactive;
  std::string input, version, output;
  int VersionIndex = 0;
  const std::string upper = UpperCase(std::string(tail));
  if (!TrimBlanks(upper).empty()) {
    TokenSubject words;
    input = NextToken(words, upper, " ");
    version = NextToken(words, "", " ");
    output = NextToken(words, "", " ");
    VersionIndex = VersionIndexOfWord(version);
    // A missing input or version also leaves the output empty, so testing the output covers a
    // short tail. Words after the third are ignored.
    mode = VersionIndex == 0 || output.empty() ? Mode::TailError : Mode::CommandLine;
  }

  if (!DrawBox(screen, 1, 5, 18, 69, 2)) return 1;
  for (int i = 0; i < 14; ++i) screen.WriteAt(2 + i, 7, Notice[i]);

  if (mode == Mode::CommandLine) {
    if (context.pause) context.pause();
  } else {
    ShowMessageLine(screen, mode == Mode::TailError
                                ? "ERROR IN INPUT PARAMETERS -  Press any key to continue"
                                : "Press any key to continue");
    if (!screen.WaitKey()) return EndOfInput(screen);
    // After a faulty tail nothing from it is used; all three values are asked for and overwritten.
    mode = Mode::Interactive;
  }

  // Clears the notice inside the frame but leaves its title on row 2.
  for (int row = 3; row <= 17; ++row) screen.Blank(row, 6, 67);
  // In plain mode the labels are written with each field instead.
  if (!screen.plain()) {
    screen.WriteAt(InputRow, 12, Labels[0]);
    screen.WriteAt(VersionRow, 9, Labels[1]);
    screen.WriteAt(OutputRow, 11, Labels[2]);
  }

  // Repeats until the user confirms. Values from the command line are shown for confirmation as
  // well, and a refusal switches to asking for all three.
  for (;;) {
    if (mode == Mode::CommandLine) {
      const std::string* words[] = {&input, &version, &output};
      for (int i = 0; i < 3; ++i) {
        if (screen.plain()) {
          screen.WriteAt(InputRow + i, FieldColumn, std::string(Labels[i]) + " " + *words[i]);
        } else {
          screen.WriteAt(InputRow + i, FieldColumn, *words[i]);
        }
      }
    } else {
      ShowMessageLine(screen, "Enter the name of your existing MORV-PC CONFIGURATION FILE");
      for (;;) {
        std::optional<std::string> answer = AskField(screen, InputRow);
        if (!answer) return EndOfInput(screen);
        input = TrimBlanks(*answer);
        if (!input.empty()) break;
        screen.Bell();
      }
      ShowMessageLine(screen, "Vers: 14.1D, 15.1A/B/C, 16.1A, 17.1A/B/C/D 17.2A/B, 17.3/A/B/C");
      for (;;) {
        std::optional<std::string> answer = AskField(screen, VersionRow);
        if (!answer) return EndOfInput(screen);
        VersionIndex = VersionIndexOfAnswer(*answer);
        if (VersionIndex != 0) break;
        screen.Bell();
      }
      ShowMessageLine(screen, "Enter the name of the output MORV-PC version 17.3C FILE");
      for (;;) {
        std::optional<std::string> answer = AskField(screen, OutputRow);
        if (!answer) return EndOfInput(screen);
        output = TrimBlanks(*answer);
        if (!output.empty()) break;
        screen.Bell();
      }
      ShowMessageLine(screen, "");
    }

    // The answer has the room up to the frame.
    const std::string question = "Is everything correct (Y or N)? ";
    const int answerColumn = 9 + static_cast<int>(question.size());
    // The question has 32 characters, so the answer starts at column 41 and has 32 columns, up to
    // 72.
    const int answerWidth = 73 - answerColumn;
    if (screen.plain()) {
      screen.Write(question);
    } else {
      screen.WriteAt(8, 9, question);
      screen.Blank(8, answerColumn, answerWidth);
      screen.MoveTo(8, answerColumn);
    }
    std::optional<std::string> answer = screen.ReadLine(static_cast<std::size_t>(answerWidth));
    if (!answer) return EndOfInput(screen);
    // Only the first character counts, in either case; an empty answer is a refusal.
    if (!answer->empty() && UpperCase(answer->substr(0, 1)) == "Y") break;
    mode = Mode::Interactive;
  }

  // Must be declared before the output file object, which keeps a reference to it and is destroyed
  // first.
  FileTable files(&context.names);
  ConversionData data;
  int marker = MarkerOpenInput;
  int error = files.Open(1, input, FileMode::Input);
  if (error != 0) return HandleConversionError(screen, marker, error, VersionIndex);
  screen.WriteAt(10, 9, "READING DATA....");
  marker = MarkerRead;
  error = ReadOldConfig(files, 1, VersionIndex, data);
  // Closed before the error check, so both outcomes release it, and before the output is created,
  // which may bear the same name.
  files.Close(1);
  if (error != 0) return HandleConversionError(screen, marker, error, VersionIndex);

  screen.WriteAt(11, 9, "CONVERTING DATA...");
  // From here the marker is set by the called function, so the message names the exact step that
  // failed.
  error = ConvertOldConfig(data, VersionIndex, marker);
  if (error != 0) return HandleConversionError(screen, marker, error, VersionIndex);

  NewConfigFile file(files, 2);
  marker = MarkerOpenOutput;
  error = file.Create(context.names, output);
  if (error != 0) return HandleConversionError(screen, marker, error, VersionIndex);
  screen.WriteAt(12, 9, "WRITING DATA...");
  error = WriteNewConfig(file, data, marker);
  if (error != 0) return HandleConversionError(screen, marker, error, VersionIndex);

  screen.WriteAt(13, 9, "FINISHED.");
  screen.MoveTo(22, 1);
  return 0;
}

}  // namespace morv
