#pragma once
// The fixed 2693-byte record of a configuration file (*.RK2). Each field holds a
// code page 949 text from its first byte, followed by zero bytes to its end (none
// when the text fills the field).

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/DongleData.h"

struct ConfigRecord {
    char seedBytes[kSeedBytes];
    char userIdBytes[kUserIdTextBytes];
    char blockBytes[kBlockCount][kBlockBufferSize];  // a block's text and a zero byte
};
static_assert(sizeof(ConfigRecord) == 2693, "the record layout is fixed by the file form");
static_assert(offsetof(ConfigRecord, blockBytes) == 128);

constexpr std::size_t kConfigRecordSize = sizeof(ConfigRecord);

void ClearRecord(ConfigRecord& record);

// The text a field holds: its bytes up to the first zero byte, or the whole field
// when it holds none (a foreign file may fill a 513-byte block field completely).
std::string FieldText(const char* field, std::size_t fieldSize);

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// Puts text at the start of the field and zero bytes after it to the field's end.
// A text longer than the field is cut at the last whole code page 949 character
// that fits, so that no half of a double-byte character is stored; the rest of the
// field is zero. Returns the number of text bytes stored.
std::size_t FillField(char* field, std::size_t fieldSize, std::string_view text);

template <std::size_t N>
std::size_t FillField(char (&field)[N], std::string_view text) {
    return FillField(field, N, text);
}

// Length of the longest start of text that fits in limit bytes without splitting a
// double-byte character (lead bytes 0x81 to 0xFE take the following byte with them).
std::size_t WholeCharacterPrefix(std::string_view text, std::size_t limit);
