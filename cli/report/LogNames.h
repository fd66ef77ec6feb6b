#pragma once
// The logs a report reads, from its operands. A Windows console hands
// `report *.jsonl` to the program as it is typed, so the report expands `*`
// and `?` itself: in the last part of a path, over the folder's listing
// (Platform::ListFiles), in an order people expect.

#include <string>
#include <string_view>
#include <utility>

bool HasWildcard(std::string_view path);

// Whether a file name matches a pattern: `*` any run of characters, `?` one
// character (a Hangul syllable is one), letters of either case alike, as
// Windows names files. Both UTF-8.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The order the matches of one pattern are read and listed in: runs of digits
// by their number ("line2" before "line10"), letters of either case alike;
// names that differ only there, byte by byte.
bool NameBefore(std::string_view a, std::string_view b);

// A path as its folder, as given with its last separator ("logs\\", "C:", or
// "" for the working folder), and its last part: "logs\\day*.jsonl" gives
// {"logs\\", "day*.jsonl"}.
std::pair<std::string, std::string> SplitFolder(std::string_view path);
