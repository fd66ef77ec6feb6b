#pragma once
// The two ways a user ID text becomes the 32-bit UID the library opens by. They
// stay two because they serve two users: the window reads its edit as it always
// has, clamping and stopping at the first other byte, so "12abc" opens UID 12;
// the command-line tool takes an argument only when all of it is a number in
// range, so that a typo in a script cannot reach another dongle.

#include <cstdint>
#include <optional>
#include <string_view>

// The window's edit: read like C's atoi but clamped. Leading white space is
// skipped, then an optional sign and the digits up to the first other byte; no
// digits gives 0; beyond the range gives 2147483647 or -2147483648.
int32_t ParseUserId(std::string_view text);

// The tool's argument: an optional sign and decimal digits within the signed
// 32-bit range, nothing else (no blanks, no trailing bytes); otherwise nothing.
std::optional<int32_t> ParseUserIdArgument(std::string_view text);
