#include "editor/ConfigRecord.h"

#include <cstring>

void ClearRecord(ConfigRecord& record) { std::memset(&record, 0, sizeof record); }

std::string FieldText(const char* field, std::size_t fieldSize) {
    const void* zero = std::memchr(field, 0, fieldSize);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : fieldSize;
    return std::string(field, length);
}

std::size_t WholeCharacterPrefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t length = 0;
    while (length < limit) {
        const auto byte = static_cast<unsigned char>(text[length]);
        const std::size_t step = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (length + step > limit) break;
        length += step;
    }
    return length;
}

std::size_t FillField(char* field, std::size_t fieldSize, std::string_view text) {
    const std::size_t length = WholeCharacterPrefix(text, fieldSize);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, fieldSize - length);
    return length;
}
