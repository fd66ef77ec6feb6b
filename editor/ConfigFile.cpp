#include "editor/ConfigFile.h"

#include <vector>

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const unsigned char* RecordBytes(const ConfigRecord& record) {
    return reinterpret_cast<const unsigned char*>(&record);
}

// Decodes the record part of a value already known to be all hexadecimal digits,
// and returns the checksum of the decoded bytes.
unsigned DecodeDigits(std::string_view value, unsigned char* out) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        const auto byte = static_cast<unsigned char>(HexValue(value[2 * i]) * 16 +
                                                     HexValue(value[2 * i + 1]));
        if (out) out[i] = byte;
        sum += byte;
    }
    return sum % 256;
}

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

void FillRecordFromState(const EditorState& state, ConfigRecord& record) {
    FillField(record.seedBytes, state.seedText);
    FillField(record.userIdBytes, state.userIdText);
    for (int block = 0; block < kBlockCount; ++block)
        FillField(record.blockBytes[block], state.blockTexts[block]);
}

void TakeRecordIntoState(const ConfigRecord& record, EditorState& state) {
    state.seedText = FieldText(record.seedBytes);
    state.userIdText = FieldText(record.userIdBytes);
    for (int block = 0; block < kBlockCount; ++block)
        state.blockTexts[block] = FieldText(record.blockBytes[block]);
    if (state.currentBlock >= 0 && state.currentBlock < kBlockCount)
        state.dataText = state.blockTexts[state.currentBlock];
}

std::string EncodeValue(const ConfigRecord& record) {
    const unsigned char* bytes = RecordBytes(record);
    std::string value;
    value.reserve(kValueDigits);
    unsigned sum = 0;
    auto put = [&value](unsigned byte) {
        value.push_back(kUpperDigits[byte >> 4]);
        value.push_back(kUpperDigits[byte & 0x0F]);
    };
    for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        put(bytes[i]);
        sum += bytes[i];
    }
    put(sum % 256);
    return value;
}

bool CheckValueForm(std::string_view value) {
    if (value.size() != kValueDigits) return false;
    for (char c : value)
        if (HexValue(c) < 0) return false;
    const unsigned stored = unsigned(HexValue(value[kValueDigits - 2]) * 16 +
                                     HexValue(value[kValueDigits - 1]));
    return DecodeDigits(value, nullptr) == stored;
}

std::string ValueFormProblem(std::string_view value) {
    if (value.empty()) return "no section [ROCKEY2] with a key Value";
    if (value.size() != kValueDigits)
        return "the value has " + std::to_string(value.size()) + " characters, not " +
               std::to_string(kValueDigits) + " hexadecimal digits";
    for (std::size_t i = 0; i < value.size(); ++i)
        if (HexValue(value[i]) < 0) return "the value has a character other than a hexadecimal digit at " +
                                           std::to_string(i + 1);
    if (!CheckValueForm(value)) return "the value's checksum does not match its record";
    return {};
}

bool DecodeValue(std::string_view value, ConfigRecord& record) {
    if (!CheckValueForm(value)) return false;
    DecodeDigits(value, reinterpret_cast<unsigned char*>(&record));
    return true;
}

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
