// Chat between the sysop at the console and the caller: the line chat, in which both type
// into one line, and the split screen, in which the sysop's text runs in the left half of
// an ANSI screen and the caller's in the right half, each with its own cursor and wrap.
#pragma once

#include <string>

#include "core/main_program.h"

namespace morv {

struct Node;

enum class ChatMode { Line = 1, SplitScreen = 2 };

// A chat until the sysop's Esc or the caller's loss; the time it took is given back to the
// caller (once, also for a chat opened inside a chat).
void RunOperatorChat(Node& node, ChatMode mode);

// The chat entry of an answered page: the split screen for a colour or ANSI caller when the
// local screen takes ANSI and the sysop did not answer with the line-chat key.
Entry RunPageChatEntry(Node& node);

// The split-screen chat: the screen cleared, the frame drawn, the chat, the screen cleared.
void RunSplitScreenChat(Node& node);
void DrawChatFrame(Node& node);
void RunChatLoop(Node& node);

// ESC [ row ; column H to the caller and the local screen.
void SendCursorPosition(Node& node, int row, int column);
void ClearChatScreen(Node& node);
void ClearSysopChatTop(Node& node);
void ClearSysopChatBottom(Node& node);
void ClearCallerChatTop(Node& node);
void ClearCallerChatBottom(Node& node);

// Types a character (or a whole text) on one side, or rubs out the character left of that
// side's cursor (`backspace`).
void WriteSysopChatChar(Node& node, const std::string& text, bool backspace);
void WriteCallerChatChar(Node& node, const std::string& text, bool backspace);
// Draws a text at that side's cursor in its colour.
void FlushSysopChatWord(Node& node, const std::string& text);
void FlushCallerChatWord(Node& node, const std::string& text);

inline constexpr char ChatOverText[] = "  Chat over.  BBS resuming";

}  // namespace morv
