#include "platform/wildcard.h"

namespace morv {

bool MatchDosWildcard(std::string_view, std::string_view) { return false; }
bool IsDosName83(std::string_view) { return false; }
int DirectorySearch::First(const DosNames&, std::string_view, uint8_t) { return 2; }
int DirectorySearch::Next() { return 18; }
uint16_t DosDateOf(int64_t) { return 0x21; }
uint16_t DosTimeOf(int64_t) { return 0; }

}  // namespace morv
