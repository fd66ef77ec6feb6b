#pragma once
// The dongle's blocks, seed and failure codes as both front ends handle them:
// the buffers the library takes, built from texts by the one cut rule, texts
// read back out of them, a block read back and compared, the failure code in
// the form people quote, whether a dongle is attached, and the protect mode's
// two names. The window and the command-line tool call these; nothing here
// shows a message or decides what a failure means to the user.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dongle/DongleCalls.h"
#include "editor/DongleData.h"

// A block's 512 data bytes.
using BlockBytes = std::array<char, kBlockBytes>;
// The library's buffers: the data bytes and a zero byte after them.
using BlockBuffer = std::array<char, kBlockBufferSize>;
using SeedBuffer = std::array<char, kSeedBufferSize>;

// The seed's bytes, cut to 64 by the rule of editor/FixedText.h, then zero bytes.
SeedBuffer SeedBufferFor(std::string_view seedText);
// The text's bytes, cut to 512 by the same rule, then zero bytes.
BlockBuffer BlockBufferFor(std::string_view text);
BlockBuffer BlockBufferFor(const BlockBytes& block);

// A text to write into a block, refused rather than cut: its bytes and zero
// bytes after them, or nothing, with the reason, when it is longer than a block
// or holds a zero byte (which would end the text early when it is read back).
std::optional<BlockBytes> BlockFromText(std::string_view text, std::string& reason);

// The text a block holds: its bytes up to the first zero byte, at most 512; a
// buffer's 513th byte is never text, whatever the library left there.
std::string BlockText(const char* block512);
std::string BlockText(const BlockBytes& block);
// A text on one line for people (a block's, a user ID's, a name's): backslash,
// CR, LF, tab and every other control byte written as C escapes, so that no
// text can break a line, forge one or send the console an escape sequence;
// other bytes as they are.
std::string OneLine(std::string_view text);

// Where a block read back differs from what was written: the first byte that
// differs, or nothing when all of the block's bytes are the same.
std::optional<std::size_t> FirstDifference(const char* read512, const BlockBytes& written);

// Why a block read back is not the block written: the read failed (`code`, the
// library's failure code) or its bytes differ (`byte`, the first that does).
struct BlockMismatch {
    int block = 0;
    std::optional<int32_t> code;
    std::optional<std::size_t> byte;
};

// Reads the block through the opened `handle` and compares it with `expected`.
std::optional<BlockMismatch> ReadAndCompare(DongleCalls& dongle, int32_t handle, int block,
                                            const BlockBytes& expected);
// The same for every block, in order; the first mismatch ends it.
std::optional<BlockMismatch> ReadAndCompareBlocks(DongleCalls& dongle, int32_t handle,
                                                  const std::array<BlockBytes, kBlockCount>& expected);

// The library's failure code as the eight lower-case hexadecimal digits of its
// two's complement: -1 is "ffffffff", -301989855 "ee000021".
std::string CodeHex(int32_t code);

// What RY2_Find says. A positive count means at least one dongle, not how many.
enum class Attached { Some, None, FindFailed };
struct FindAnswer {
    Attached attached;
    int32_t result;  // Find's own result: the failure code when it failed
};
FindAnswer AskAttached(DongleCalls& dongle);

// The protect mode's names where people type or read it: "rw" and "ro".
const char* ProtectModeName(ProtectMode mode);
std::optional<ProtectMode> ParseProtectMode(std::string_view name);
