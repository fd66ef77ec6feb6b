/*
 * Checks that a new EditorState starts in ReadWrite mode at block 0, with every byte of its record
 * zero.
 */
#include <gtest/gtest.h>

#include "editor/EditorState.h"

TEST(EditorState, StartsEmptyWithAClearedRecord) {
    EditorState state;
    EXPECT_EQ(state.protectMode, ProtectMode::ReadWrite);
    EXPECT_EQ(state.currentBlock, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&state.record);
    for (size_t i = 0; i < sizeof state.record; ++i) ASSERT_EQ(bytes[i], 0) << i;
}
