#pragma once
// The tool's rules for the texts and numbers it takes and shows: user IDs,
// block texts (code page 949 bytes, at most a block, never cut) and failure
// codes as eight hexadecimal digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/DongleData.h"

using BlockBytes = std::array<char, kBlockBytes>;

// A user ID argument: an optional sign and decimal digits within the signed
// 32-bit range, nothing else. Stricter than the window's reading of its edit
// (which takes "12abc" as 12 and clamps overflow): a script's typo must stop the
// tool rather than reach another dongle.
std::optional<int32_t> ParseUserIdArgument(std::string_view text);

// A whole non-negative decimal number up to `max`, nothing else.
std::optional<int> ParseCount(std::string_view text, int max);

// A number of seconds: digits with an optional fraction ("30", "2.5").
std::optional<double> ParseSeconds(std::string_view text);

// The library's failure code as eight lower-case hexadecimal digits: "ee000021".
std::string CodeHex(int32_t code);

// The bytes as lower-case hexadecimal digits, two per byte.
std::string HexBytes(std::string_view bytes);

// A text to write into a block: its bytes and zero bytes after them. Refused,
// with the reason, when it is longer than a block or holds a zero byte (which
// would end the text early when it is read back).
std::optional<BlockBytes> BlockFromText(std::string_view text, std::string& reason);

// Where a block read back differs from what was written: the first byte that
// differs, or nothing when all of the block's bytes are the same.
std::optional<size_t> FirstDifference(const char* read512, const BlockBytes& written);

// The text a block holds: its bytes up to the first zero byte.
std::string BlockText(const BlockBytes& block);
std::string BlockText(const char* block512);

// A block text on one line for people: backslash, CR, LF, tab and other control
// bytes written as C escapes; other bytes as they are.
std::string OneLine(std::string_view text);

// The text with backslash, CR, LF and tab as "\\", "\r", "\n", "\t", the
// double quote as "\"" when `quote`, other control bytes through
// `controlFormat` (a printf format for one unsigned byte), other bytes as
// they are. One line for people and JSON string literals both use it.
std::string EscapeControls(std::string_view text, const char* controlFormat, bool quote);
