// Caller terminal state of one call cycle: output line counts, input words, colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/real.h"

namespace morv {

// Number of slots of the answer array (1-based; element 0 unused).
constexpr int WorkArraySize = 99;
// The stop and pause keys the output step acts on, in this order: Ctrl-K, Ctrl-X, XOFF, XON, CR.
inline constexpr char ControlKeys[] = "\x0b\x18\x13\x11\x0d";
constexpr char XoffChar = 19;
constexpr char XonChar = 17;

struct TerminalState {
  // --- output (terminal/output) ---
  std::string LineEndText = "\r\n";  // CR (not in a local logon) + NullText + LF (LineFeedsOn)
  std::string NullText;              // five NULs while NullsOn
  bool LineFeedsOn = true;
  bool NullsOn = false;
  int16_t LinesOnPage = 0;
  int16_t PageLength = 23;           // 0 = never pause
  bool NonStopOutput = false;
  bool OutputStopped = false;
  bool OutputInterrupted = false;
  bool OutputUnstoppable = false;
  std::string TypeAhead;             // typed while output ran; read first by the next input
  bool XoffPending = false;
  bool KeyCheckedOutput = false;     // StrictXon or UpperCaseOnly: every line goes through the key check
  bool UpperCaseOnly = false;
  int16_t GraphicsMode = 0;          // 0 none, 1 IBM characters, 2 colour
  bool ChatActive = false;
  bool LocalDisplayOn = true;
  bool VoiceEcho = false;
  bool VoiceGivenUp = false;         // the speech device failed: silent until the next cycle
  int16_t LocalCursorRow = 24;       // where the local screen writer left the cursor (1-based)
  int16_t LocalCursorColumn = 1;
  bool CtsTrouble = false;
  std::string KeyPressed;            // local key left by the sysop-key handler: "", a byte, or 0 + scan code
  int16_t LastSysopKey = 0;          // number of the last sysop key acted on while polling (0 none)
  // Paging.
  std::string MorePromptText = "More ";
  std::string QuitHint = " (Press [ENTER] to quit)";
  bool JumpAllowed = false;
  bool JumpPending = false;
  std::string JumpText;
  std::string LastJumpText;
  bool AnyKeyPrompt = false;
  bool KeepPromptLine = false;
  // The logon file counts its own page lines across every display of it in the call.
  bool LogonFileShowing = false;
  int16_t LogonFileLines = 0;
  // Spinner of long waits: when it last stepped (monotonic ms) and how many dots it shows.
  int64_t SpinnerLastStep = -1;
  int16_t SpinnerDots = 0;
  bool SpinnerGrowing = true;

  // --- input (terminal/input) ---
  std::string TypedLine;
  std::vector<std::string> InputWords = std::vector<std::string>(WorkArraySize + 2);  // 1-based
  int16_t InputWordCount = 0;
  int16_t MaxWords = 0;
  int16_t WordIndex = 0;
  int16_t WordLimit = 0;
  int16_t PromptTurboKey = 0;        // 0 full line, 1 TurboKey, 2 any key
  bool CallerTurboKey = false;
  int64_t InputDeadline = 0;         // monotonic ms
  Single AutoLogoffSeconds = 20;      // count-down length and /G delay
  bool AutoLogoffRequested = false;
  std::string AutoLogoffDone;        // "ALO" after a time-out, "" after any key
  bool TimedOut = false;
  bool NodeEchoes = true;            // the node echoes what the caller types
  bool DotEcho = false;
  bool NameLineInput = false;
  int16_t NameLineStartWord = 1;     // the logon-line word the name line begins with
  bool ParityCheckPending = false;
  bool EightBitLine = true;
  // One-shot flags, consumed by the next answer.
  bool WholeLineAnswer = false;
  bool SplitAtSemicolonOnly = false;
  bool NoContinuousWord = false;
  bool ShortDeadlinePending = false; // the line editor asks for the short deadline once
  bool TransferInProgress = false;   // a file transfer runs: no short deadline
  // Answer flags from short answers.
  bool YesAnswer = false;
  bool ReadAgainAnswer = false;
  bool KillAnswer = false;
  std::string SavedPrompt;
  // The answers kept across a nested dialogue (SaveRestoreAnswers).
  std::vector<std::string> SpareAnswers;
  int16_t SpareWordLimit = 0;
  int16_t SpareWordIndex = 0;
  // The state kept across a nested dialogue (SaveInputState).
  struct SavedInput {
    int16_t InputWordCount = 0;
    std::string TypedLine;
    int16_t MessageLineCount = 0;
    bool NonStopOutput = false;
    int16_t WorkCounter1 = 0;
    int16_t WorkCounter2 = 0;
  } SavedInputState;
  int16_t WorkCounter1 = 0;          // the two work counters of a nested dialogue
  int16_t WorkCounter2 = 0;

  // --- smart text (terminal/smart_text) ---
  std::string CurrentColour;         // colour last chosen by a smart-text code
  bool PendingNonStop = false;       // left by the PB code for the next page pause
  std::string SmartTextCarry;        // a marker cut at the end of the last text expanded
  bool SmartTextFixedWidth = false;  // VY .. VN
  bool SmartTextTrim = false;        // TY .. TN
  // The FMS directory listing being started, for the FD, FH and FC codes (the file listing
  // fills them).
  std::string ListingChoiceWord;
  std::string ListingScanHeader;
  std::string ListingDescription;

  // --- colours and graphics (terminal/colours) ---
  std::string EmphasisColor;
  std::string NormalColor;
  std::array<std::string, 19> HighlightColor;  // HighlightColor0 .. HighlightColor18
  std::array<std::string, 5> TextColor;        // TextColor1 .. TextColor4
  bool ColorsOff = true;             // colour and highlighting texts are empty
  std::string GraphicsLetter;        // display-file variant letter: "", "G", "C" or "R"
  bool GraphicsDetected = false;     // the connect-time test found an ANSI terminal
  bool RipEnabled = false;           // the caller's terminal understands RIPscrip
  bool MenuMode = false;             // a menu interface file stands in for the prompt

  // --- display files and menus (terminal/display_files, terminal/menus) ---
  bool MarkUnavailableOptions = false;  // a menu file shown stars the unavailable letters
  bool DisplayCrHeld = false;
  int16_t LastTunePlayed = 0;        // the sysop's last tune (this host has no speaker to hear)        // the last block ended with a CR: an LF next completes it
  std::string CurrentMenuFile;       // the menu interface file asked for
  std::string LoadedMenuFile;        // the one whose lines are loaded
  std::array<std::string, 11> MenuLines;  // its lines 1-10
  char MenuHelpLetter = 0;           // the command letter of "?" scope, 0 when none
  std::string MenuScreenFile;        // line 1 with its graphics variant
  // FindMenuOption: the "-" sub-menu last reached, kept for the call.
  std::string DashSubMenu;

  // --- macro state the line input reads (the macro unit drives it) ---
  bool MacroRunning = false;
  bool MacroEcho = false;
  int16_t MacroPromptVariable = 0;
  bool MacroTypingPaused = false;
  std::string MacroTemplate;
  bool AnswerCheckPending = false;
  std::vector<std::string> MacroVariables = std::vector<std::string>(61);  // 1-based
  // --- the rest of the macro state (terminal/macros) ---
  bool MacroFixedWidth = false;      // lines appended by ">>" keep their columns (" /FL")
  int16_t MacroSelect = 0;           // the variable an "ON" block tests; 0 = no block
  bool MacroSelectMatched = false;   // the current case of the block applies
  std::string AllowedAnswers;        // "LV": separator + items
  std::string AnswerLow;             // "NV", "CV": the range
  std::string AnswerHigh;
  bool NumericAnswerRange = false;
  std::string MacroLocation;         // "LO": where the file finder is to look
  // A "<<" listing waiting at a page end goes on with the options it began with.
  bool MacroListingLineMode = true;
  int16_t MacroListingCount = 0;
  bool MacroListingFixedWidth = false;
  bool MacroListingOnePerPage = false;


  // --- serial line and modem (terminal/serial_line, terminal/modem) ---
  int16_t FossilPort = -1;           // 0-based port of the FOSSIL-style driver, set at start-up
  int16_t SpeedCode = 0;             // -1..-17, the caller's connect speed in the speed table
  Single ConnectSpeed = 0;            // bits per second of the connect
  std::string CallerSpeedText;       // the caller's speed as shown and used for time estimates
  int16_t TransferSpeedIndex = 0;    // speed code that the transfer estimates use
  bool ErrorCorrectingLink = false;  // the modem reported an error-correcting link
  std::string ConnectText;           // "  2400 BPS,N,8,1" (BuildConnectDescription)
  Double CallStartTimer = 0;         // seconds since midnight when the wait for a call began
  bool CarrierDropLogged = false;    // "Carrier dropped" goes to the callers log once per call
  bool ModemResetAfterDrop = false;  // the carrier test already sent the after-call command
  std::string LogonTimeText;         // hh:mm:ss of the connect (the logon time)
  std::string WorkFileName;          // the file the next display step shows
};

}  // namespace morv
