#include "IniConfigFile.h"

#include <vector>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One line of an INI text, as offsets into the whole text: [begin, contentEnd) is the
// line without its CR LF or LF, [contentEnd, end) the line break (empty on a last line
// that has none).
struct IniLine {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;   // section or key name, blanks stripped
    std::string_view value;  // key value, blanks stripped
};

std::vector<IniLine> SplitIni(std::string_view text) {
    std::vector<IniLine> lines;
    std::size_t pos = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    bool first = true;
    while (pos < text.size()) {
        IniLine line;
        // The byte order mark belongs to the first line's bytes but not to its content.
        line.begin = first ? 0 : pos;
        first = false;
        const std::size_t newline = text.find('\n', pos);
        line.end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (line.contentEnd > pos && text[line.contentEnd - 1] == '\r') --line.contentEnd;

        const std::string_view content = TrimBlanks(text.substr(pos, line.contentEnd - pos));
        if (content.starts_with('[')) {
            const std::size_t close = content.find(']');
            line.kind = IniLine::Kind::Section;
            line.name = TrimBlanks(content.substr(1, close == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : close - 1));
        } else if (const std::size_t equals = content.find('='); equals != std::string_view::npos) {
            line.kind = IniLine::Kind::Key;
            line.name = TrimBlanks(content.substr(0, equals));
            line.value = TrimBlanks(content.substr(equals + 1));
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

bool IsConfigSection(const IniLine& line) {
    return line.kind == IniLine::Kind::Section && EqualsIgnoringCase(line.name, kConfigSection);
}

bool IsConfigKey(const IniLine& line) {
    return line.kind == IniLine::Kind::Key && EqualsIgnoringCase(line.name, kConfigKey);
}

std::string ValueLine(const ConfigRecord& record) {
    return std::string(kConfigKey) + "=" + EncodeValue(record);
}

}  // namespace

std::string WriteNewConfigFile(const ConfigRecord& record) {
    std::string text = "[";
    text += kConfigSection;
    text += "]";
    text += kNewLine;
    text += ValueLine(record);
    text += kNewLine;
    return text;
}

std::string WriteConfigFile(std::string_view existingText, const ConfigRecord& record) {
    const std::vector<IniLine> lines = SplitIni(existingText);

    // Where the value goes: the first key in the first section of ours, or else after
    // that section's last non-blank line.
    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size() && section == lines.size(); ++i)
        if (IsConfigSection(lines[i])) section = i;

    if (section == lines.size()) {
        std::string text(existingText);
        if (!text.empty() && text.back() != '\n') text += kNewLine;
        return text + WriteNewConfigFile(record);
    }

    std::size_t lastInSection = section;
    for (std::size_t i = section + 1;
         i < lines.size() && lines[i].kind != IniLine::Kind::Section; ++i) {
        if (IsConfigKey(lines[i])) {
            const IniLine& key = lines[i];
            std::string text(existingText.substr(0, key.begin));
            text += ValueLine(record);
            text += key.end > key.contentEnd
                        ? existingText.substr(key.contentEnd, key.end - key.contentEnd)
                        : kNewLine;
            text += existingText.substr(key.end);
            return text;
        }
        if (!TrimBlanks(existingText.substr(lines[i].begin,
                                            lines[i].contentEnd - lines[i].begin)).empty())
            lastInSection = i;
    }

    const IniLine& after = lines[lastInSection];
    std::string text(existingText.substr(0, after.end));
    if (after.end == after.contentEnd) text += kNewLine;
    text += ValueLine(record);
    text += kNewLine;
    text += existingText.substr(after.end);
    return text;
}

std::optional<ConfigRecord> ReadConfigFile(std::string_view fileText) {
    bool inSection = false;
    for (const IniLine& line : SplitIni(fileText)) {
        if (line.kind == IniLine::Kind::Section) {
            inSection = IsConfigSection(line);
        } else if (inSection && IsConfigKey(line)) {
            ConfigRecord record;
            if (!DecodeValue(line.value, record)) return std::nullopt;
            return record;
        }
    }
    return std::nullopt;
}
