#include "cli/report/LogNames.h"

#include <vector>

namespace {

// The text as its characters: a UTF-8 sequence is one, a byte that starts none is one too.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (size_t at = 0; at < text.size();) {
        const unsigned char first = static_cast<unsigned char>(text[at]);
        size_t length = first < 0x80             ? 1
                        : (first & 0xE0) == 0xC0 ? 2
                        : (first & 0xF0) == 0xE0 ? 3
                        : (first & 0xF8) == 0xF0 ? 4
                                                 : 1;
        if (at + length > text.size()) length = 1;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) length = 1;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool HasWildcard(std::string_view path) { return path.find_first_of("*?") != std::string_view::npos; }

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    const std::vector<std::string_view> p = Characters(pattern), n = Characters(name);
    // The last star met and where the name stood then: on a mismatch the star
    // takes one more character and the match goes on from there.
    size_t i = 0, j = 0, star = std::string_view::npos, resume = 0;
    while (j < n.size()) {
        if (i < p.size() && p[i] == "*") {
            star = i++;
            resume = j;
        } else if (i < p.size() && (p[i] == "?" || SameCharacter(p[i], n[j]))) {
            ++i;
            ++j;
        } else if (star != std::string_view::npos) {
            i = star + 1;
            j = ++resume;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == "*") ++i;
    return i == p.size();
}

bool NameBefore(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && IsDigit(a[endA])) ++endA;
            while (endB < b.size() && IsDigit(b[endB])) ++endB;
            std::string_view numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
            while (numberA.size() > 1 && numberA[0] == '0') numberA.remove_prefix(1);
            while (numberB.size() > 1 && numberB[0] == '0') numberB.remove_prefix(1);
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
            if (numberA != numberB) return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        const unsigned char ca = static_cast<unsigned char>(Lower(a[i])), cb = static_cast<unsigned char>(Lower(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    return a < b;
}

std::pair<std::string, std::string> SplitFolder(std::string_view path) {
    const size_t last = path.find_last_of("\\/:");
    if (last == std::string_view::npos) return {std::string(), std::string(path)};
    return {std::string(path.substr(0, last + 1)), std::string(path.substr(last + 1))};
}
