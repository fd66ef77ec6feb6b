#include "editor/FixedText.h"

#include <algorithm>
#include <cstring>

std::size_t BytesThatFit(std::string_view text, std::size_t room) { return std::min(text.size(), room); }

std::size_t PutText(char* bytes, std::size_t size, std::string_view text) {
    const std::size_t length = BytesThatFit(text, size);
    std::memcpy(bytes, text.data(), length);
    std::memset(bytes + length, 0, size - length);
    return length;
}

std::string TextBeforeZero(const char* bytes, std::size_t size) {
    return std::string(bytes, std::find(bytes, bytes + size, '\0'));
}
