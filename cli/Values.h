#pragma once
// The values the tool reads from its command line (counts, seconds) and the
// hex form it shows bytes in. Block texts, failure codes and user IDs follow
// the rules both front ends share (dongle/DongleBlocks.h, dongle/UserIds.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dongle/DongleBlocks.h"
#include "dongle/UserIds.h"

// A whole non-negative decimal number up to `max`, nothing else.
std::optional<int> ParseCount(std::string_view text, int max);

// A number of seconds: digits with an optional fraction ("30", "2.5").
std::optional<double> ParseSeconds(std::string_view text);

// The bytes as lower-case hexadecimal digits, two per byte.
std::string HexBytes(std::string_view bytes);
