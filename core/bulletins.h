// Bulletins: the bulletin question of command 2 and the offer of the bulletins that changed
// since the caller's last call, which the logon uses too. The question and the offer hand
// over to each other in one loop, so a caller who keeps asking for the new ones never
// deepens the stack.
#pragma once

#include <cstdint>
#include <optional>

#include "core/main_program.h"

namespace morv {

struct Node;

// The bulletin question until the caller answers nothing. Nothing back when the bulletins
// ended (also when the caller is gone: ModeWord tells); otherwise the entry the news step
// left for.
std::optional<Entry> ShowBulletins(Node& node);

// The new-bulletin offer as the logon runs it: it ends when nothing is new or the caller
// declines; bulletins the caller asks for are read through the bulletin question.
std::optional<Entry> OfferNewBulletins(Node& node);

// Command 2.
Entry BulletinCommand(Node& node, int16_t command);

}  // namespace morv
