/*
 * Moves a caller from prompt to prompt by returning Entry values that name the step to run next.
 * CommandLoopTop reads words and looks up the one in use, RunFoundCommand tests the level and
 * prepares state for the command, and DispatchCommand calls the body and turns its result into the
 * next Entry. The steps share node.cycle: the input words with WordIndex and WordLimit, and
 * CommandNumber, CommandWord and SectionNumber, which must be set before the step that reads them.
 * Bodies and prompts are commonly followed by a node.gone() test, because a lost caller has to
 * leave through NegativeModeDispatch instead of meeting another prompt.
 */
#include "core/command_loop.h"

#include <algorithm>

#include "callers/caller_lists.h"
#include "callers/logon_checks.h"
#include "callers/preferences.h"
#include "callers/questionnaires.h"
#include "callers/security.h"
#include "callers/user_maintenance.h"
#include "callers/user_profile.h"
#include "core/bulletins.h"
#include "core/command_help.h"
#include "core/command_lookup.h"
#include "core/command_translators.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/main_commands.h"
#include "core/node.h"
#include "core/operator_page.h"
#include "core/seams.h"
#include "core/section_prompts.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "files/directory_files.h"
#include "messages/conference_mail_scan.h"
#include "messages/conferences.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/menus.h"
#include "terminal/output.h"
#include "terminal/voice.h"
#include "callers/status_line.h"
#include "callers/sysop_keys.h"

namespace morv {

namespace {

// The conference part's entries and the file section's codes that commands run.
constexpr int16_t JoinConferenceEntry = 1;
constexpr int16_t JoinNamedConferenceEntry = 2;
// Voice: the phrase before the menu, and the phrase that speaks a given text.
constexpr int MenuPhrase = 10;
constexpr int TextPhrase = 65;

void Speak(Node& node, int phrase, const std::string& text = "") {
  SpeakPhrase(node, phrase, text);
}

bool ShowFile(Node& node, const std::string& name) {
  return ShowDisplayFile(node, name, DisplayStyle::Stoppable);
}

// The end of a body that leaves nothing to dispatch but a lost caller.
Entry AfterBody(Node& node) {
  return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
}

// Message, conference and file commands hand back an empty optional when they ask for no jump;
// that means the prompt comes next.
Entry Continue(const std::optional<Entry>& jump) {
  return jump.value_or(Entry::CommandLoopTop);
}

// The pending join: the conference named at logon, or a join the reader, the conference
// part or the mail scan asked for, runs as command 8 with the name as its stacked answer.
bool JoinPending(const Node& node) {
  // A name of "MAIN" alone does not count as a request; it needs JoinLinkedPending as well. So
  // "SALES" is pending by itself, "MAIN" with the flag at 0 is not, and the flag alone is enough
  // even with an empty name.
  const ConferenceState& m = node.cycle.conference;
  return (!m.NextLinkedConference.empty() && m.NextLinkedConference != "MAIN") ||
         m.JoinLinkedPending != 0;
}

// Builds the input a caller would have typed after the join command, so the conference part finds
// its answer already stacked. With WordIndex 0, the name "SALES" and ResumeReadAfterJoin set, word
// 1 becomes "SALES", word 2 becomes "R", WordLimit and InputWordCount become 2, and WordIndex ends
// at 0, just before the name.
void StackPendingJoin(Node& node) {
  ConferenceState& m = node.cycle.conference;
  TerminalState& t = node.cycle.terminal;
  CoreState& s = node.cycle.core;
  // Must be worked out before the next line clears JoinLinkedPending. A linked join is quiet only
  // when reading resumes after it; a join without the flag is quiet in either case.
  m.QuietJoin = !m.JoinLinkedPending || m.ResumeReadAfterJoin;
  m.JoinLinkedPending = false;
  s.CommandNumber = command::JoinConference;
  // Stopping at the last slot but one leaves room for the "R" written at WordIndex + 1. The clamp
  // needs its upper bound to be at least 1, so InputWords must hold three words or more.
  const int last = static_cast<int>(t.InputWords.size()) - 2;
  t.WordIndex = static_cast<int16_t>(std::clamp<int>(t.WordIndex, 1, last));
  t.InputWords[t.WordIndex] =
      m.NextLinkedConference == "MAIN" ? std::string("M") : m.NextLinkedConference;
  if (m.ResumeReadAfterJoin != 0) {
    t.InputWords[t.WordIndex + 1] = "R";
    t.WordLimit = static_cast<int16_t>(t.WordIndex + 1);
  }
  // Makes sure the limit covers the name when no "R" was added; a higher limit, and the words up
  // to it, stay as they were.
  t.WordLimit = std::max(t.WordLimit, t.WordIndex);
  // Steps back so that WordLimit is above WordIndex, which is how this code recognises that
  // stacked answers remain.
  t.WordIndex = static_cast<int16_t>(t.WordIndex - 1);
  // Cleared only after the name was copied above. Together with the cleared JoinLinkedPending this
  // stops the next CommandLoopTop from starting the same join again.
  m.NextLinkedConference.clear();
  t.InputWordCount = t.WordLimit;
  t.MaxWords = 1;
  s.CommandContext = "MJ";
}

// The menu before the prompt: voice, a page pause when the page is full, the menu files
// for a caller who is not an expert.
void ShowMenu(Node& node) {
  Speak(node, MenuPhrase);
  PauseForMore(node, "", false, true, false);
  if (node.gone()) return;
  if (node.cycle.caller.ExpertMode == 0) ShowSectionMenuFiles(node);
}

// The line before the prompt: status line, conference name, minutes left, the library disk.
void ShowPromptHeader(Node& node) {
  CoreState& s = node.cycle.core;
  ShowStatusLine(node);
  node.cycle.OutputLine = node.cycle.conference.ConferenceName + ":";
  EmitOutputLine(node, OutputMode::NoLineEnd);
  if (node.gone()) return;
  Speak(node, TextPhrase, node.cycle.conference.ConferenceName);
  ShowMinutesLeft(node);
  if (node.gone()) return;
  // Sections other than the library, and a library running from the CD-ROM list, skip the disk
  // command.
  if (s.SectionNumber == LibrarySection && !node.cycle.library.CdRomActive) {
    node.seams->libraryDisks.RunLibraryDiskCommand(node, 1);
  }
  // The section number itself serves as the phrase number here.
  Speak(node, s.SectionNumber);
}

// Steps 6.3 to 6.5: the word in use looked up. False when it is no command (the caller was
// told, pending input dropped) or the word is blank.
bool LookUpWordInUse(Node& node) {
  CoreState& s = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  // Keeps the subscript inside InputWords whatever WordIndex was left at.
  const int index = std::clamp<int>(t.WordIndex, 0, static_cast<int>(t.InputWords.size()) - 1);
  s.CommandWord = t.InputWords[index];
  // A blank word goes back to the prompt without a message, and pending input is kept, unlike the
  // unknown word below.
  if (TrimBlanks(s.CommandWord).empty()) return false;
  if (LookUpCommand(node, s.SectionStart) == 0) {
    if (node.gone()) return false;
    // The word was not blank before the look-up, so an empty one here means it was cleared on the
    // way; the message is then left out, but the input is still dropped.
    if (!s.CommandWord.empty()) {
      SendLine(node, t.HighlightColor[9] + "Sorry, Unknown command <" + t.HighlightColor[10] +
                         s.CommandWord + t.HighlightColor[9] + ">" + t.NormalColor);
    }
    // The rest of a mistyped line must not run by itself: after "Z;B" the B is discarded along
    // with the unknown Z.
    DiscardPendingInput(node);
    return false;
  }
  Speak(node, TextPhrase, "OPTION " + s.CommandWord + " SELECTED");
  return true;
}

}  // namespace

Entry CommandLoopTop(Node& node) {
  CoreState& s = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  // firstPass limits the menu to one showing per call, and header lets a single pass skip the line
  // before the prompt. Both start true, so a fresh call with no stacked words shows menu, header
  // and prompt.
  bool firstPass = true;
  bool header = true;

  if (s.LookUpStackedCommand) {
    // The message part asked for the rest of the stacked line to be looked up again.
    s.LookUpStackedCommand = false;
    if (node.gone()) return Entry::NegativeModeDispatch;
    // The words left by the message part are used as they stand, so this path must not reset
    // InputWordCount or read a new line first.
    if (LookUpWordInUse(node)) return RunFoundCommand(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    // After a failed look-up the caller gets the header and prompt again, but not the menu.
    firstPass = false;
  } else {
    if (node.gone()) return Entry::NegativeModeDispatch;
    node.cycle.ModeWord = 1;
    t.OutputUnstoppable = false;
    t.InputWordCount = 0;
    // Tested before any prompt, so a requested join runs without waiting for the caller to type.
    if (JoinPending(node)) {
      StackPendingJoin(node);
      return RunFoundCommand(node);
    }
    SendLineEnds(node, 1);
  }

  for (;;) {
    // The time check runs before every prompt, also after an empty line or an unknown word:
    // pressing Enter must not keep a caller on past the limit or hold off the event.
    if (std::optional<Entry> jump = ProcessTransfersAtLogoff(node)) return *jump;
    if (node.gone()) return Entry::NegativeModeDispatch;
    if (firstPass) {
      firstPass = false;
      // After "F;U", F returns here with U still unread; menu and header are skipped and the read
      // takes U.
      if (t.WordLimit > t.WordIndex) {
        header = false;  // stacked answers remain: straight to the prompt's read
      } else {
        ShowMenu(node);
        if (node.gone()) return Entry::NegativeModeDispatch;
      }
    }
    if (header) {
      ShowPromptHeader(node);
      if (node.gone()) return Entry::NegativeModeDispatch;
    }
    // Skipping the header holds for one pass; if the stacked word turns out blank or unknown, the
    // next pass shows it.
    header = true;

    // Blanks the command letter of the last context, so "MB" becomes "M " while the prompt is up.
    // The size test protects shorter contexts.
    if (s.CommandContext.size() >= 2) s.CommandContext[1] = ' ';
    if (t.MenuMode) {
      ShowSectionMenu(node);
    } else {
      node.cycle.OutputLine = s.SectionPromptText;
      ReadCommandWords(node);
    }
    if (node.gone()) return Entry::NegativeModeDispatch;
    if (t.InputWordCount == 0) continue;
    if (LookUpWordInUse(node)) return RunFoundCommand(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
}

Entry CommandLoopEntry(Node& node) {
  NodeFiles(node).Close(1);
  return EnterSection(node, MainSection);
}

Entry RunFoundCommand(Node& node) {
  CoreState& s = node.cycle.core;
  // Tested before any other preparation, so a refused command reaches neither the RIP reset nor
  // its body. The violation text joins section and word, as in "MAIN O".
  if (CommandAboveCaller(node, s.CommandNumber)) {
    node.cycle.caller.ViolationText = s.SectionTag + " " + s.CommandWord;
    return SecurityViolation(node);
  }
  // Relies on the order of the command numbers: those above LibraryArchive use the library
  // extension, while LibraryArchive itself still uses the ordinary one. Renumbering commands would
  // change which directory files they work with.
  s.DirectoryExtension = s.CommandNumber > command::LibraryArchive
                             ? node.config.LibraryDirExtension
                             : node.config.DirExtension;
  if (node.cycle.terminal.RipEnabled) {
    SendLine(node, RipResetText);
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  return DispatchCommand(node);
}

Entry SecurityViolation(Node& node) {
  RecordSecurityViolation(node);
  // Recording a violation may leave a lock-out pending, and EndCommand is what acts on it;
  // otherwise the caller simply returns to the prompt.
  return EndCommand(node);
}

Entry EndCommand(Node& node) {
  // Comes before the lock-out test, so for a lost caller the level is not written here.
  if (node.gone()) return Entry::NegativeModeDispatch;
  if (node.cycle.caller.LockOutPending != 0) {
    WriteCallerSecurity(node);
    return Entry::LogonDenied;
  }
  return Entry::CommandLoopTop;
}

// Bodies come in three forms: some return the next Entry themselves, some return an optional that
// Continue resolves, and void ones are followed by a gone test. A new case has to fit one of these
// so that a lost caller is not sent back to the prompt. Numbers without a case return to the
// prompt.
Entry DispatchCommand(Node& node) {
  const int16_t n = node.cycle.core.CommandNumber;
  switch (n) {
    case command::Questionnaires:
      return RunQuestionnaireCommand(node, n);
    case command::Bulletins:
      return BulletinCommand(node, n);
    case command::Doors:
      return OpenDoorCommand(node, n);
    case command::PageOperator:
      return PageOperator(node, n);
    case command::ViewArchive:
    case command::LibraryViewArchive:
      return ViewArchiveCommand(node, n);
    case command::Protocol:
      return ProtocolCommand(node, n);
    case command::PageLength:
      return SetPageLength(node, n);
    case command::LibraryArchive:
      return LibraryArchiveCommand(node, n);
    case command::LibraryChangeDisk:
      return ChangeLibraryDiskCommand(node, n);
    case command::LibraryDownload:
      return LibraryDownloadCommand(node, n);
    case command::ShowComments:
      return ShowCommentsFile(node, n);
    case command::RecoverMessages:
      return RecoverMessages(node, n);
    case command::DeleteComments:
      return DeleteComments(node, n);
    case command::RemoteDos:
      return RemoteDosCommand(node, n);
    case command::Comment:
      return Continue(CallMessageSub(node, 2));
    case command::EnterMessage:
      return Continue(CallMessageSub(node, 3));
    case command::KillMessages:
      return Continue(CallMessageSub(node, 4));
    case command::PersonalMail:
      return Continue(CallMessageSub(node, 5));
    case command::ReadMessages:
      return Continue(CallMessageSub(node, 6));
    case command::ScanMessages:
      return Continue(CallMessageSub(node, 7));
    case command::ScanSubjects:
      return Continue(CallMessageSub(node, 8));
    case command::RightMargin:
      return Continue(CallMessageSub(node, 13));
    case command::GoToFile:
      return EnterSection(node, FileSection);
    case command::GoToUtility:
      return EnterSection(node, UtilitySection);
    case command::GoToLibrary:
      return EnterSection(node, LibrarySection);
    case command::PreLogonScreens:
      return RunDisplayCommand(node, n);
    case command::JoinConference:
      // The warning about marked files comes before the join, and the caller may be lost while
      // answering it.
      if (!node.cycle.library.MarkedFiles.empty()) {
        MarkedFilesWarning(node);
        if (node.gone()) return Entry::NegativeModeDispatch;
      }
      return Continue(CallConferenceSub(node, JoinConferenceEntry));
    case command::ConferenceMailScan:
      return ConferenceMailScanCommand(node);
    case command::NodeList:
      ListNodes(node);
      if (!node.gone()) {
        ReopenMessageFile(node);
        // The code is reset before the jump so that the same setup request is not found again
        // later.
        if (node.cycle.core.ConferenceCommandCode == conference_outcome::NodeSetup) {
          node.cycle.core.ConferenceCommandCode = 0;
          return Entry::ReenterNodeSetup;
        }
      }
      return AfterBody(node);
    case command::EchoSetting:
      ChangeEchoSetting(node);
      return AfterBody(node);
    case command::Graphics:
      ChangeGraphicsPreferences(node);
      return AfterBody(node);
    case command::Profile:
      ShowUserProfile(node, true);
      return AfterBody(node);
    case command::Statistics:
      ShowStatistics(node);
      return AfterBody(node);
    case command::Toggles:
      ShowToggleMenu(node);
      return AfterBody(node);
    case command::UserList:
    case command::SysopUserList:
      ListUsers(node);
      return AfterBody(node);
    case command::ExpertToggle:
      ToggleCallerOption(node, 9);
      return AfterBody(node);
    case command::Download:
      return Continue(FileSectionCommand(node, 3));
    case command::ListDirectories:
    case command::LibraryList:
      return Continue(FileSectionCommand(node, 2));
    case command::NewFiles:
      return Continue(FileSectionCommand(node, 8));
    case command::PersonalFiles:
      return Continue(FileSectionCommand(node, 7));
    case command::SearchFiles:
    case command::LibrarySearch:
      return Continue(FileSectionCommand(node, 6));
    case command::Upload:
      return Continue(FileSectionCommand(node, 5));
    case command::FileGoodbye:
    case command::LibraryGoodbye:
      return Entry::GoodbyeCommand;
    case command::TimeBank:
      TimeBank(node);
      return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
    case command::Clock:
      ShowClock(node);
      return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
    case command::PersonalInfo:
      ChangePersonalInfo(node);
      return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
    case command::Help:
      return CommandHelp(node, node.cycle.core.SectionStart);
    case command::Menu:
      return MenuCommand(node);
    case command::Quit:
      return QuitCommand(node);
    case command::UserMaintenance: {
      int mode = 0;
      MaintainUsers(node, mode);
      return AfterBody(node);
    }
    case command::NodeStatus:
      return RunNodeStatusCommand(node, n);
    default:
      return Entry::CommandLoopTop;
  }
}

void ShowSectionMenuFiles(Node& node) {
  const NodeConfig& c = node.config;
  const CoreState& s = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  // Done before the MenuMode return, so the page count restarts even when no menu file is shown.
  if (c.KeepPageCountAtPrompt == 0) t.LinesOnPage = 0;
  if (t.MenuMode) return;
  // The extra file sits in slot 1 and is shown ahead of the section's own file, which the code
  // below finds by section number. A caller exactly at AutoMenuSecurity gets it too.
  if (s.SectionNumber == MainSection &&
      node.cycle.caller.CallerSecurity >= c.AutoMenuSecurity && !c.MenuFiles[1].empty()) {
    ShowFile(node, c.MenuFiles[1]);
    if (node.gone()) return;
  }
  // A section number outside the table shows no file instead of reading past the end.
  if (s.SectionNumber >= 1 && s.SectionNumber < static_cast<int>(c.MenuFiles.size())) {
    ShowFile(node, c.MenuFiles[s.SectionNumber]);
  }
}

Entry MenuCommand(Node& node) {
  // A caller who is not an expert already gets the menu files from CommandLoopTop, so this command
  // gives help instead.
  if (node.cycle.caller.ExpertMode != 0) {
    ShowSectionMenuFiles(node);
    return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
  }
  return CommandHelp(node, node.cycle.core.SectionStart);
}

Entry QuitCommand(Node& node) {
  CoreState& s = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  for (;;) {
    node.cycle.OutputLine =
        node.cycle.caller.ExpertMode != 0 ? s.SectionChangeExpertPrompt : s.SectionChangePrompt;
    t.NoContinuousWord = true;
    ReadCommandWords(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    const int index = std::clamp<int>(t.WordIndex, 0, static_cast<int>(t.InputWords.size()) - 1);
    // Trimmed, so that a word with a leading blank cannot match a refused section's blank.
    std::string word = t.InputWordCount == 0 ? std::string("M")
                                               : UpperCase(TrimBlanks(t.InputWords[index]));
    if (word == "C") {
      // Read once, before the conference part runs, and used for both the warning and the clearing
      // of the marked files. Outside a subboard the marks are kept.
      const bool inSubboard = node.cycle.messages.SubboardFlag != 0;
      if (inSubboard && !node.cycle.library.MarkedFiles.empty()) {
        MarkedFilesWarning(node);
        if (node.gone()) return Entry::NegativeModeDispatch;
      }
      // Cleared after the warning, so the caller has had the chance to deal with the files first.
      if (inSubboard) node.cycle.library.MarkedFiles.clear();
      // The conference part joins the conference named by the answer in use: the main board.
      t.InputWords[index] = "M";
      return Continue(CallConferenceSub(node, JoinNamedConferenceEntry));
    }
    node.cycle.library.CdRomActive = false;
    // An answer of only blanks is asked again. It must not reach the search below, since finding
    // an empty string succeeds at position 0 and would select FILE.
    if (word.empty()) continue;
    // The letter's position picks the target, so the order of SectionChangeLetters has to match
    // the cases: a match at position 2 gives case 3, the utility section. A letter that is not
    // found gives 0 and the question is repeated.
    const std::size_t at = s.SectionChangeLetters.find(word);
    switch (at == std::string::npos ? 0 : at + 1) {
      case 1:
        return EnterSection(node, FileSection);
      case 2:
        return EnterSection(node, MainSection);
      case 3:
        return EnterSection(node, UtilitySection);
      case 4:
        return Entry::GoodbyeCommand;
      case 5:
        return EnterSection(node, LibrarySection);
      default:
        // Continues the outer for loop, not the switch, so the prompt is built and asked again.
        continue;
    }
  }
}

Entry EnterSection(Node& node, int16_t section) {
  CoreState& s = node.cycle.core;
  LibraryState& library = node.cycle.library;
  LibraryDiskSeams& disks = node.seams->libraryDisks;
  // Reset first, so only a library entry that finds this node's list turns it on again.
  library.CdRomActive = false;
  s.SectionNumber = section;
  if (section == LibrarySection) {
    library.DirectoryFileName.clear();
    // The list belongs to one node: with the work path "C:\WORK\" and node 3 the file looked for
    // is "C:\WORK\CDR3.CFG". Without it, the library is entered with no disk listing call.
    library.CdRomActive =
        FileExists(node, s.NodeWorkPath + "CDR" + s.commandLine.NodeId + ".CFG");
    if (library.CdRomActive) {
      disks.ListCdRomDisks(node, 1);
      SizeDirectoryLists(node);
    }
  } else {
    disks.ListCdRomDisks(node, 3);
  }
  if (node.gone()) return Entry::NegativeModeDispatch;
  // Runs after SectionNumber and CdRomActive are settled. A caller lost during the disk listing
  // leaves above with the section already changed but its prompts not set.
  SetSectionPrompts(node);
  return Entry::CommandLoopTop;
}

}  // namespace morv
