#include "editor/EditorRules.h"

namespace {

bool IsBlock(int32_t block) { return block >= 0 && block < kBlockCount; }

}  // namespace

std::string SeedCounterText(std::size_t seedByteLength) {
    return "SEED Code (" + std::to_string(seedByteLength) + "/64bytes)";
}

ProtectMode ProtectModeFromRadios(bool readWriteOn, bool readOnlyOn, ProtectMode currentMode) {
    if (readWriteOn) return ProtectMode::ReadWrite;
    if (readOnlyOn) return ProtectMode::ReadOnly;
    return currentMode;
}

int32_t BlockFromRadios(const BlockRadioChecks& radiosOn, int32_t currentBlock) {
    for (int32_t block = 0; block < kBlockCount; ++block)
        if (radiosOn[block]) return block;
    return currentBlock;
}

void SwitchBlock(EditorState& state, const BlockRadioChecks& radiosOn) {
    state.currentBlock = BlockFromRadios(radiosOn, state.currentBlock);
    if (IsBlock(state.currentBlock)) state.dataText = state.blockTexts[state.currentBlock];
}

void StoreDataText(EditorState& state) {
    if (IsBlock(state.currentBlock)) state.blockTexts[state.currentBlock] = state.dataText;
}
