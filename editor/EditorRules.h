#pragma once
// The editor's rules that need no window: the seed counter, the two radio groups
// and the block switch. The dialog reads its controls, calls these, and shows the
// result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/EditorState.h"

// Text of the seed counter label: "SEED Code (<bytes>/64bytes)".
std::string SeedCounterText(std::size_t seedByteLength);

// Protection mode from the checks of radio 1005 ("Read / Write") and 1006 ("Read
// Only"): ReadWrite when 1005 is on, else ReadOnly when 1006 is on, else the
// current mode.
ProtectMode ProtectModeFromRadios(bool readWriteOn, bool readOnlyOn, ProtectMode currentMode);

// Block from the checks of radios 1011 to 1015 (index = block): the first that is
// on, else the current block.
using BlockRadioChecks = std::array<bool, kBlockCount>;
int32_t BlockFromRadios(const BlockRadioChecks& radiosOn, int32_t currentBlock);

// The state steps of a block switch: the current block from the radios, then the
// data text from that block's stored text. The caller then shows dataText in the
// data edit.
void SwitchBlock(EditorState& state, const BlockRadioChecks& radiosOn);

// After the data edit changed and its text was copied into dataText: keeps that
// text as the current block's text.
void StoreDataText(EditorState& state);
