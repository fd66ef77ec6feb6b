/*
 * Turns texts into the zero-filled buffers the vendor library takes and back, and reads blocks
 * through DongleCalls to compare them with what is expected. Nothing is kept between calls. The
 * comparing functions need a handle that is already open and leave it open; failures come back as
 * values that hold the library's code.
 */
#include "dongle/DongleBlocks.h"

#include <algorithm>
#include <cstdio>

#include "editor/FixedText.h"

SeedBuffer SeedBufferFor(std::string_view seedText) {
    SeedBuffer buffer{};
    // The limit is the 64 data bytes, not the buffer's size, so the zero byte after them stays
    // whatever the text's length.
    PutText(buffer.data(), kSeedBytes, seedText);
    return buffer;
}

BlockBuffer BlockBufferFor(std::string_view text) {
    BlockBuffer buffer{};
    PutText(buffer.data(), kBlockBytes, text);
    return buffer;
}

BlockBuffer BlockBufferFor(const BlockBytes& block) {
    BlockBuffer buffer{};
    std::copy(block.begin(), block.end(), buffer.begin());
    return buffer;
}

std::optional<BlockBytes> BlockFromText(std::string_view text, std::string& reason) {
    if (text.size() > static_cast<std::size_t>(kBlockBytes)) {
        reason = "the text has " + std::to_string(text.size()) + " bytes, a block holds " +
                 std::to_string(kBlockBytes) + " (a Hangul syllable counts two)";
        return std::nullopt;
    }
    if (text.find('\0') != std::string_view::npos) {
        reason = "the text holds a zero byte, which would end it early";
        return std::nullopt;
    }
    BlockBytes block{};
    PutText(block.data(), block.size(), text);
    return block;
}

std::string BlockText(const char* block512) { return TextBeforeZero(block512, kBlockBytes); }

std::string BlockText(const BlockBytes& block) { return BlockText(block.data()); }

std::optional<std::size_t> FirstDifference(const char* read512, const BlockBytes& written) {
    // Only `written` bounds the walk, so `read512` must have 512 readable bytes. A difference in
    // byte 0 gives 0, which is not the same as the empty result for equal blocks.
    const auto [at, _] = std::mismatch(written.begin(), written.end(), read512);
    if (at == written.end()) return std::nullopt;
    return static_cast<std::size_t>(at - written.begin());
}

std::optional<BlockMismatch> ReadAndCompare(DongleCalls& dongle, int32_t handle, int block,
                                            const BlockBytes& expected) {
    BlockBuffer buffer{};
    const int32_t result = dongle.Read(handle, block, buffer.data());
    // Must come before the comparison: after a failed read the buffer may still be all zero bytes,
    // and would then pass for an empty block.
    if (result < 0) return BlockMismatch{block, result, std::nullopt};
    if (const std::optional<std::size_t> at = FirstDifference(buffer.data(), expected))
        return BlockMismatch{block, std::nullopt, *at};
    return std::nullopt;
}

std::optional<BlockMismatch> ReadAndCompareBlocks(DongleCalls& dongle, int32_t handle,
                                                  const std::array<BlockBytes, kBlockCount>& expected) {
    for (int block = 0; block < kBlockCount; ++block)
        if (std::optional<BlockMismatch> mismatch = ReadAndCompare(dongle, handle, block, expected[block]))
            return mismatch;
    return std::nullopt;
}

std::string CodeHex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<uint32_t>(code)));
    return text;
}

FindAnswer AskAttached(DongleCalls& dongle) {
    const int32_t result = dongle.Find();
    // Split by sign: -5 is FindFailed, 0 is None, and 7 is Some, with the number kept in `result`.
    if (result < 0) return {Attached::FindFailed, result};
    return {result == 0 ? Attached::None : Attached::Some, result};
}

const char* ProtectModeName(ProtectMode mode) { return mode == ProtectMode::ReadOnly ? "ro" : "rw"; }

std::optional<ProtectMode> ParseProtectMode(std::string_view name) {
    // Compares with the names that ProtectModeName gives, so the two directions cannot drift
    // apart. The match is exact: "RW" gives nothing.
    for (ProtectMode mode : {ProtectMode::ReadWrite, ProtectMode::ReadOnly})
        if (name == ProtectModeName(mode)) return mode;
    return std::nullopt;
}

std::string OneLine(std::string_view text) {
    std::string out;
    // Unsigned, because as a signed char a byte such as 0xB0 would be -80, below 0x20, and the
    // bytes of Hangul text would be escaped as control bytes.
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // The escape takes four characters and a zero byte: 0x1B becomes \x1b.
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}
