#include "cli/report/Shown.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

// The code point that starts at `at` and its length in bytes, or nothing for
// a byte that starts no well-formed UTF-8 sequence.
std::optional<std::pair<uint32_t, size_t>> CodePoint(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return std::pair<uint32_t, size_t>{first, 1};
    // The sequence's length from its first byte, the value bits that byte
    // holds, and the least value a sequence of that length may encode.
    const size_t length = (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) return std::nullopt;
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    uint32_t value = first & (0x7F >> length);
    if (at + length > text.size()) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return std::pair<uint32_t, size_t>{value, length};
}

// Marks that change how text around them reads without showing themselves:
// zero-width characters, direction marks and overrides, the line and
// paragraph separators, the byte order mark.
bool IsInvisibleMark(uint32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

std::string Escaped(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Walks the text: `plain` writes each character shown as it is, `control` the
// C0 controls and DEL; the C1 controls, the invisible marks and bytes that
// are no UTF-8 become \uNNNN and \xNN.
template <class Plain, class Control>
std::string Show(std::string_view text, Plain plain, Control control) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto point = CodePoint(text, at);
        if (!point) {
            out += Escaped("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const auto [c, length] = *point;
        if (c < 0x20 || c == 0x7F) {
            out += control(c);
        } else if ((c >= 0x80 && c <= 0x9F) || IsInvisibleMark(c)) {
            out += Escaped("\\u%04x", c);
        } else {
            plain(out, text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string ShownText(std::string_view utf8) {
    return Show(
        utf8, [](std::string& out, std::string_view character) { out += character; },
        [](uint32_t c) -> std::string {
            switch (c) {
                case '\n': return "\\n";
                case '\r': return "\\r";
                case '\t': return "\\t";
                default: return Escaped("\\x%02x", c);
            }
        });
}

std::string HtmlText(std::string_view utf8) {
    return Show(
        utf8,
        [](std::string& out, std::string_view character) {
            switch (character[0]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default: out += character;
            }
        },
        // The control pictures: U+2400 + the code, U+2421 for DEL.
        [](uint32_t c) { return Escaped("&#x%04X;", c == 0x7F ? 0x2421 : 0x2400 + c); });
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
