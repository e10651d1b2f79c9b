// DEFSHIFT, the configuration converter: brings a node configuration of one of the fifteen
// older layouts (14.1D to 17.3C) to the 17.4 layout, from its command line or by asking.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace morv {

class Clock;
class CompanionScreen;
class DosNames;

// The subject of NextToken between calls.
struct TokenSubject {
  std::string text;
  std::size_t next = 0;
};

// The next word of the subject: a text that is not empty becomes the subject and the scan
// starts at its beginning, an empty one goes on behind the previous word; delimiters are
// skipped, then the run up to the next delimiter is returned ("" when nothing is left).
std::string NextToken(TokenSubject& subject, std::string_view text, std::string_view delimiters);

// The VersionIndex of a version word of the command line (" " + word + " " found in the
// version list; words of fewer than 4 characters never), or 0.
int VersionIndexOfWord(std::string_view word);
// The VersionIndex of a typed answer (at most 5 characters, padded with blanks to 5 and
// upper-cased, found anywhere in the version list), or 0.
int VersionIndexOfAnswer(std::string_view answer);

// The message row: row 17 blanked from column 6 for 67 columns and the text (cut to 67
// characters) centred on column 40.
void ShowMessageLine(CompanionScreen& screen, std::string_view text);

// The message of a failure after the confirmation, chosen by the marker of the failing step.
std::string ConversionErrorText(int marker, int error, int versionIndex);
// Shows that message on the message row and ends the program (the exit status, 1).
int HandleConversionError(CompanionScreen& screen, int marker, int error, int versionIndex);

struct DefshiftContext {
  CompanionScreen& screen;
  const DosNames& names;
  // The pause that lets the sysop read the notice before a command-line run.
  std::function<void()> pause;
};

// The program: the command tail (words separated by blanks) in, the exit status out (0 when
// the new file was written).
int ConvertNodeConfig(DefshiftContext& context, std::string_view tail);

}  // namespace morv
