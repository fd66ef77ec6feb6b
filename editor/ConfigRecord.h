#pragma once
// The fixed 2693-byte record of a configuration file (*.RK2). Each field holds a
// code page 949 text from its first byte, followed by zero bytes to its end (none
// when the text fills the field).

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/DongleData.h"
#include "editor/FixedText.h"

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
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return TextBeforeZero(field, N);
}

// Puts text at the start of the field and zero bytes after it to the field's end;
// a text longer than the field is cut by the one rule of editor/FixedText.h.
// Returns the number of text bytes stored.
template <std::size_t N>
std::size_t FillField(char (&field)[N], std::string_view text) {
    return PutText(field, N, text);
}
