#pragma once
// The window's editing data: what the user edits, shown in and exchanged with the
// dialog's controls. Plain data, no window code, so the rules that use it are
// tested natively.

#include <array>
#include <cstdint>
#include <string>

#include "editor/ConfigRecord.h"
#include "editor/DongleData.h"

// Byte limits of the three edits: seed 1002, user ID 1009, data 1016.
constexpr int kSeedLimit = kSeedBytes;
constexpr int kUserIdLimit = kUserIdTextBytes;
constexpr int kDataLimit = kBlockBytes;

struct EditorState {
    std::string seedText;            // at most 64 bytes
    ProtectMode protectMode = ProtectMode::ReadWrite;
    std::string userIdText;          // at most 64 bytes
    int32_t currentBlock = 0;        // 0 to 4
    std::string dataText;            // text of the current block, CR LF line breaks
    std::array<std::string, kBlockCount> blockTexts;
    ConfigRecord record;             // buffer of one configuration file record

    EditorState() { ClearRecord(record); }
};
