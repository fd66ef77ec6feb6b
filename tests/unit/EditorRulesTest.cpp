/*
 * Checks the state rules behind the editor: the seed counter text, the choice made by radio
 * buttons and the text kept for each block. Type and Select replay the order in which the dialog
 * changes dataText and stores it, so the tests need no window and work on a plain EditorState.
 */
#include <gtest/gtest.h>

#include "editor/EditorRules.h"

namespace {

// on must be a valid index of BlockRadioChecks; the other entries stay false.
BlockRadioChecks Radio(int on) {
    BlockRadioChecks checks{};
    checks[on] = true;
    return checks;
}

// What the dialog does when the data edit changes: the exchange copies the edit's
// text into dataText, then OnDataChange keeps it for the current block.
void Type(EditorState& state, const std::string& text) {
    state.dataText = text;
    StoreDataText(state);
}

// The block switch: state steps, then setting the edit's text raises the change
// notification, which stores the same text back.
void Select(EditorState& state, const BlockRadioChecks& radios) {
    SwitchBlock(state, radios);
    // SwitchBlock has to leave currentBlock and dataText matching, or this store would put one
    // block's text into another block.
    StoreDataText(state);
}

}  // namespace

TEST(EditorRules, SeedCounterShowsTheByteLength) {
    EXPECT_EQ(SeedCounterText(0), "SEED Code (0/64bytes)");
    EXPECT_EQ(SeedCounterText(64), "SEED Code (64/64bytes)");
}

TEST(EditorRules, ProtectModeFollowsTheFirstRadioThatIsOn) {
    constexpr ProtectMode rw = ProtectMode::ReadWrite, ro = ProtectMode::ReadOnly;
    // before differs from after wherever a radio is on, so a result that merely kept the old mode
    // would fail.
    struct Case { bool readWrite, readOnly; ProtectMode before, after; };
    for (const Case& c : {Case{true, false, ro, rw}, Case{false, true, rw, ro}, Case{true, true, ro, rw},
                          Case{false, false, ro, ro}, Case{false, false, rw, rw}})
        EXPECT_EQ(ProtectModeFromRadios(c.readWrite, c.readOnly, c.before), c.after)
            << c.readWrite << c.readOnly << static_cast<int>(c.before);
}

TEST(EditorRules, BlockFollowsTheFirstRadioThatIsOnElseStays) {
    EXPECT_EQ(BlockFromRadios(Radio(3), 0), 3);
    EXPECT_EQ(BlockFromRadios(BlockRadioChecks{false, true, false, true, true}, 0), 1);
    EXPECT_EQ(BlockFromRadios(BlockRadioChecks{}, 4), 4);
}

TEST(EditorRules, EachBlockKeepsItsOwnText) {
    EditorState state;
    Select(state, Radio(2));
    Type(state, "two\r\nlines");
    Select(state, Radio(0));
    EXPECT_EQ(state.currentBlock, 0);
    EXPECT_EQ(state.dataText, "");
    Type(state, "zero");
    Select(state, Radio(2));
    EXPECT_EQ(state.dataText, "two\r\nlines");
    Select(state, Radio(0));
    EXPECT_EQ(state.dataText, "zero");
}

TEST(EditorRules, SelectingTheCurrentBlockAgainChangesNothing) {
    EditorState state;
    Select(state, Radio(1));
    Type(state, "one");
    const EditorState before = state;
    Select(state, Radio(1));
    EXPECT_EQ(state.currentBlock, before.currentBlock);
    EXPECT_EQ(state.dataText, before.dataText);
    EXPECT_EQ(state.blockTexts, before.blockTexts);
}

TEST(EditorRules, NoRadioOnKeepsTheBlockAndShowsItsText) {
    EditorState state;
    Select(state, Radio(3));
    Type(state, "three");
    // Changed without StoreDataText, so block 3 still keeps "three"; the switch loads that text
    // again and the unstored one is lost.
    state.dataText = "unsaved";
    SwitchBlock(state, BlockRadioChecks{});
    EXPECT_EQ(state.currentBlock, 3);
    EXPECT_EQ(state.dataText, "three");
}
