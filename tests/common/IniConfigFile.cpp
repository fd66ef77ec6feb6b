#include "IniConfigFile.h"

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
// that has none, a CR alone on a last line that ends in one).
struct IniLine {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;   // section or key name, blanks stripped
    std::string_view value;  // key value, blanks stripped
    bool blank = true;       // nothing but blanks before the line break
};

// The lines of a text one after the other, each looked at only when it is reached,
// so that reading a text takes no memory for its lines.
class IniLines {
public:
    explicit IniLines(std::string_view text)
        : text(text), pos(text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0) {}

    // The next line, or false after the last one.
    bool Next(IniLine& line) {
        if (pos >= text.size()) return false;
        line = IniLine{};
        // The byte order mark belongs to the first line's bytes but not to its content.
        line.begin = first ? 0 : pos;
        first = false;
        const std::size_t newline = text.find('\n', pos);
        line.end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (line.contentEnd > pos && text[line.contentEnd - 1] == '\r') --line.contentEnd;

        const std::string_view content = TrimBlanks(text.substr(pos, line.contentEnd - pos));
        line.blank = content.empty();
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
        pos = line.end;
        return true;
    }

private:
    std::string_view text;
    std::size_t pos;
    bool first = true;
};

// What must follow the text's first `length` bytes so that another line can start
// after them: nothing after a line feed or at the start, a line feed after a last
// line that ends in a CR alone (which would otherwise take the next line into
// itself), and CR LF after any other last line.
std::string_view CompletingLineBreak(std::string_view text, std::size_t length) {
    if (length == 0 || text[length - 1] == '\n') return {};
    if (text[length - 1] == '\r') return kNewLine.substr(1);
    return kNewLine;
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

std::optional<std::string> WriteConfigFile(std::string_view existingText, const ConfigRecord& record) {
    if (existingText.size() > kMaxConfigFileSize) return std::nullopt;

    // Where the value goes: the first key in the first section of ours, or else after
    // that section's last non-blank line.
    IniLines lines(existingText);
    IniLine line;
    bool inSection = false;
    std::optional<IniLine> key;
    std::optional<IniLine> lastInSection;
    while (!key && lines.Next(line)) {
        if (line.kind == IniLine::Kind::Section && inSection) break;
        if (!lastInSection) {
            inSection = IsConfigSection(line);
            if (inSection) lastInSection = line;
        } else if (IsConfigKey(line)) {
            key = line;
        } else if (!line.blank) {
            lastInSection = line;
        }
    }

    std::string text;
    if (key) {
        text.reserve(existingText.size() + kValueDigits + 2);
        text += existingText.substr(0, key->begin);
        text += ValueLine(record);
        text += key->end > key->contentEnd
                    ? existingText.substr(key->contentEnd, key->end - key->contentEnd)
                    : kNewLine;
        text += existingText.substr(key->end);
    } else if (lastInSection) {
        const std::size_t at = lastInSection->end;
        text.reserve(existingText.size() + kValueDigits + 16);
        text += existingText.substr(0, at);
        text += CompletingLineBreak(existingText, at);
        text += ValueLine(record);
        text += kNewLine;
        text += existingText.substr(at);
    } else {
        text.reserve(existingText.size() + kValueDigits + 32);
        text += existingText;
        text += CompletingLineBreak(existingText, existingText.size());
        text += WriteNewConfigFile(record);
    }
    // The reader refuses a text longer than this, so the writer does not make one.
    if (text.size() > kMaxConfigFileSize) return std::nullopt;
    return text;
}

std::optional<ConfigRecord> ReadConfigFile(std::string_view fileText) {
    if (fileText.size() > kMaxConfigFileSize) return std::nullopt;
    bool inSection = false;
    IniLines lines(fileText);
    IniLine line;
    while (lines.Next(line)) {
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
