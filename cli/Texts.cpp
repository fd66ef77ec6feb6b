/*
 * Turns command line texts into numbers and block bytes, and turns codes and bytes back into
 * printable text. The parsers refuse by returning nothing, so a caller must test the optional
 * before using its value. BlockFromText pads a text with zero bytes, BlockText undoes that by
 * stopping at the first one, and FirstDifference compares a padded block with the bytes read back.
 * The functions share no state.
 */
#include "cli/Texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::optional<int32_t> ParseUserIdArgument(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    // An empty text and a lone sign both end here.
    if (i == text.size()) return std::nullopt;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Testing after each digit keeps the 64-bit sum from overflowing, however long the text
        // is. The limit is one above INT32_MAX because "-2147483648" is valid; "2147483648" passes
        // here and is refused once the sign is applied.
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int> ParseCount(std::string_view text, int max) {
    // Nine digits reach 999999999 at most, which fits an int. Leading zeros count towards the
    // nine.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // "5." is refused while ".5" is taken. "2.5" becomes 2 plus 5 * 0.1.
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (whole.size() > 7) return std::nullopt;
    double value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    double scale = 0.1;
    for (char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value;
}

std::string CodeHex(int32_t code) {
    char text[16];
    // The unsigned cast keeps the bit pattern, so -1 gives "ffffffff".
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<uint32_t>(code)));
    return text;
}

std::string HexBytes(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that bytes from 0x80 up don't become negative indexes.
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::optional<BlockBytes> BlockFromText(std::string_view text, std::string& reason) {
    if (text.size() > static_cast<size_t>(kBlockBytes)) {
        reason = "the text has " + std::to_string(text.size()) + " bytes, a block holds " +
                 std::to_string(kBlockBytes) + " (a Hangul syllable counts two)";
        return std::nullopt;
    }
    if (text.find('\0') != std::string_view::npos) {
        reason = "the text holds a zero byte, which would end it early";
        return std::nullopt;
    }
    // Starts zeroed, which supplies the padding. A text of exactly kBlockBytes leaves no zero byte
    // at the end.
    BlockBytes block{};
    std::memcpy(block.data(), text.data(), text.size());
    return block;
}

std::string BlockText(const char* block512) {
    // The search is bounded because a full block has no terminator; the pointer must have
    // kBlockBytes readable bytes.
    const char* end = std::find(block512, block512 + kBlockBytes, '\0');
    return std::string(block512, end);
}

std::string BlockText(const BlockBytes& block) { return BlockText(block.data()); }

std::optional<size_t> FirstDifference(const char* read512, const BlockBytes& written) {
    const auto [at, _] = std::mismatch(written.begin(), written.end(), read512);
    if (at == written.end()) return std::nullopt;
    // Offset 0 is a real difference, so callers test the optional, not the number.
    return static_cast<size_t>(at - written.begin());
}

std::string EscapeControls(std::string_view text, const char* controlFormat, bool quote) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c == '"' && quote) {
                    out += "\\\"";
                } else if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    // The result is cut to seven characters and a terminator, enough for "\x1f".
                    std::snprintf(escaped, sizeof escaped, controlFormat, static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string OneLine(std::string_view text) { return EscapeControls(text, "\\x%02x", false); }
