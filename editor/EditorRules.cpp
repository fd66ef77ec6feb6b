#include "editor/EditorRules.h"

namespace {

bool IsBlock(int32_t block) { return block >= 0 && block < kBlockCount; }

}  // namespace

std::string SeedCounterText(std::size_t seedByteLength) {
    return "SEED Code (" + std::to_string(seedByteLength) + "/64bytes)";
}

int32_t ProtectModeFromRadios(bool readWriteOn, bool readOnlyOn, int32_t currentMode) {
    if (readWriteOn) return 0;
    if (readOnlyOn) return 1;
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
