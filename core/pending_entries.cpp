/*
 * Placeholder steps that leave the node untouched and keep the call going.
 */
#include "core/pending_entries.h"

#include "core/node.h"

namespace morv {

Entry PageOperatorChat(Node& node) { return Entry::CommandLoopEntry; }
void ReturnToMainBoard(Node& node) {}

}  // namespace morv
