// Paging one file to the caller: text by lines (or in 80-byte chunks), or a hex dump of 24
// bytes a line, with paging back, a search, a continuous mode and a switch between text
// and hex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/dos_text_file.h"
#include "viewer/viewer.h"

namespace morv {

// File offsets where pages begin: entry 0 is 0, entry k the offset after line
// k * (page length + 1) + 1 of the file read in lines of at most 80 characters.
using PageIndex = std::vector<int64_t>;

// Shows the context's file (its archive path; `name` is what the caller knows it by).
// Returns 1 to go back to the archive prompt, 5 when the caller quit, 2-4 when the run
// must stop. A member is deleted afterwards; the file of the command line stays.
int PageFile(Viewer& viewer, ArchiveContext& context, const std::string& name);

// -1 when the file cannot be opened, 1 when its first 5000 bytes hold a control byte that
// text does not use (1-7, 16-25, 27-31), else 0.
int IsBinaryFile(const std::string& hostPath, bool noFollow = false);
// The index for the file read in the mode of the view (1 hex: binary, else text); none
// when the file cannot be opened.
std::optional<PageIndex> BuildPageIndex(const std::string& hostPath, int view, int pageLength,
                                        bool noFollow = false);
// Positions the file at the page's entry (the last entry for a page past the index) and
// returns the offset.
int64_t SeekPage(int page, DosTextFile& file, const PageIndex& index);
// 0 when the piece holds the text, case ignored.
int MatchSearchText(std::string_view piece, std::string_view text);
// Reads up to 24 bytes and forms a hex line: 78 characters and a line end ("" at the end).
std::string FormatHexLine(DosTextFile& file);
// Bytes 0-30 and 255 become blanks; at most 80 characters stay.
void MakeChunkPrintable(std::string& chunk);
// Rubs out the caller's line up to the cursor.
void ErasePrompt(Viewer& viewer);

}  // namespace morv
