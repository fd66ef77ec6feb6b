#pragma once
// The fixed 2693-byte record of a configuration file (*.RK2). Each field holds a
// code page 949 text from its first byte, followed by zero bytes to its end (none
// when the text fills the field).

#include <cstddef>

struct ConfigRecord {
    char seedBytes[64];
    char userIdBytes[64];
    char blockBytes[5][513];
};
static_assert(sizeof(ConfigRecord) == 2693, "the record layout is fixed by the file form");
static_assert(offsetof(ConfigRecord, blockBytes) == 128);

void ClearRecord(ConfigRecord& record);
