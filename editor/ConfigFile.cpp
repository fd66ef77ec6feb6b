#include "editor/ConfigFile.h"

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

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

bool CheckValueForm(std::string_view value) { return ValueFormProblem(value).empty(); }

std::string ValueFormProblem(std::string_view value) {
    if (value.empty()) return "no section [ROCKEY2] with a key Value";
    if (value.size() != kValueDigits)
        return "the value has " + std::to_string(value.size()) + " characters, not " +
               std::to_string(kValueDigits) + " hexadecimal digits";
    for (std::size_t i = 0; i < value.size(); ++i)
        if (HexValue(value[i]) < 0) return "the value has a character other than a hexadecimal digit at " +
                                           std::to_string(i + 1);
    const unsigned stored = unsigned(HexValue(value[kValueDigits - 2]) * 16 +
                                     HexValue(value[kValueDigits - 1]));
    if (DecodeDigits(value, nullptr) != stored) return "the value's checksum does not match its record";
    return {};
}

bool DecodeValue(std::string_view value, ConfigRecord& record) {
    if (!CheckValueForm(value)) return false;
    DecodeDigits(value, reinterpret_cast<unsigned char*>(&record));
    return true;
}
