/*
 * Replays mouse, focus and enable events on an image button without a window and checks its look,
 * clicks, capture and leave requests. Feed turns an event into the step functions the control
 * would run, and Button applies each returned step to its own state, flags and counters. The flags
 * from one step are the input of the next, so the order of events decides the result. Further
 * tests check single steps, the split of the image strip into frames and the caption colours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ImageButtonStates.h"

namespace {

using S = ImageButtonState;

// What the control does with the steps, without a window: queued mouse messages
// run the common step and then the kind step; dispatched focus and enable
// messages run their handler step. Records the look after each event and the
// actions the steps asked for.
struct Button {
    S state = S::Normal;
    ImageButtonFlags flags;
    bool leaveGranted = true;
    bool hasCapture = false;
    int selfPresses = 0;
    int leaveRequests = 0;
    int redraws = 0;

    // A step returns the complete flags, which replace the old ones, while the state changes only
    // if setsState is on. The flags are stored before the leave request is answered, because the
    // answer is worked out from them. That answer is a step too and is applied by recursion, so it
    // must not request a leave itself.
    void Apply(const ImageButtonStep& step) {
        if (step.setsState) state = step.state;
        flags = step.flags;
        if (step.redraw) ++redraws;
        if (step.takeCapture) hasCapture = true;
        if (step.requestLeave) {
            ++leaveRequests;
            Apply(LeaveRequestAnswered(flags, leaveGranted));
        }
        if (step.releaseCapture) hasCapture = false;
        if (step.sendSelfPress) ++selfPresses;
    }
    // The kind step works on the flags and the look the common step left, and may override that
    // look. A release outside while pressed first gives Hover and then Normal; a sequence records
    // only the second.
    void Queued(ImageButtonInput input, bool inside) {
        Apply(CommonStep(flags, inside));
        Apply(KindStep(input, flags, inside));
    }
};

enum class Ev { MoveIn, MoveOut, DownIn, UpIn, UpOut, Leave, OtherIn, OtherOut, Enable, Disable, Focus, Blur };

// The inside argument is the cursor position when the message runs, which is what the In and Out
// endings stand for. Focus and enable events skip Queued, so no common step runs for them.
void Feed(Button& b, Ev e) {
    using I = ImageButtonInput;
    switch (e) {
        case Ev::MoveIn: b.Queued(I::MouseMove, true); break;
        case Ev::MoveOut: b.Queued(I::MouseMove, false); break;
        case Ev::DownIn: b.Queued(I::LeftDown, true); break;
        case Ev::UpIn: b.Queued(I::LeftUp, true); break;
        case Ev::UpOut: b.Queued(I::LeftUp, false); break;
        case Ev::Leave: b.Queued(I::MouseLeave, false); break;  // posted once the cursor is out
        case Ev::OtherIn: b.Queued(I::Other, true); break;
        case Ev::OtherOut: b.Queued(I::Other, false); break;
        case Ev::Enable: b.Apply(EnableStep(b.flags, true)); break;
        case Ev::Disable: b.Apply(EnableStep(b.flags, false)); break;
        case Ev::Focus: b.Apply(SetFocusStep(b.flags)); break;
        case Ev::Blur: b.Apply(KillFocusStep(b.flags)); break;
    }
}

struct Sequence {
    const char* name;
    std::vector<Ev> events;
    // Needs one entry for each event, as the whole vectors are compared.
    std::vector<S> looks;  // after each event
    int clicks;            // self-sent presses, each completed into one click
};

// Test listings show the sequence by its name.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class ImageButtonSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(ImageButtonSequence, LooksAndClicks) {
    const Sequence& s = GetParam();
    Button b;
    std::vector<S> looks;
    for (Ev e : s.events) {
        Feed(b, e);
        looks.push_back(b.state);
    }
    EXPECT_EQ(looks, s.looks);
    EXPECT_EQ(b.selfPresses, s.clicks);
    // A sequence that presses the button must therefore also release it or otherwise end the
    // press, as the blur does in FocusWhilePressedKeepsPressed.
    EXPECT_FALSE(b.hasCapture) << "the capture outlived the sequence";
    EXPECT_FALSE(b.flags.isPressed);
}

// A release shows Normal even with the cursor still over the button, and Hover returns with the
// next move, as in ClickWhileResting. The click depends on where the release happens and not on an
// earlier press: a lone UpIn counts as one, UpOut as none. In DragOutAndBack the look follows the
// cursor, Hover outside and Pressed inside, while the press goes on.
INSTANTIATE_TEST_SUITE_P(
    Mouse, ImageButtonSequence,
    ::testing::Values(
        Sequence{"DragOutAndBack",
                 {Ev::MoveIn, Ev::DownIn, Ev::MoveOut, Ev::MoveIn, Ev::UpIn},
                 {S::Hover, S::Pressed, S::Hover, S::Pressed, S::Normal}, 1},
        Sequence{"ReleaseOutside", {Ev::MoveIn, Ev::DownIn, Ev::UpOut}, {S::Hover, S::Pressed, S::Normal}, 0},
        // The standard class focuses the button on a press: a release outside
        // still ends in Normal, and the leave that follows shows Focused.
        Sequence{"ReleaseOutsideWithFocus",
                 {Ev::MoveIn, Ev::DownIn, Ev::Focus, Ev::UpOut, Ev::Leave},
                 {S::Hover, S::Pressed, S::Pressed, S::Normal, S::Focused}, 0},
        Sequence{"PressElsewhereReleaseOver", {Ev::UpIn}, {S::Normal}, 1},
        Sequence{"PressElsewhereDragOverRelease", {Ev::MoveIn, Ev::UpIn}, {S::Hover, S::Hover}, 1},
        Sequence{"ClickWhileResting",
                 {Ev::MoveIn, Ev::DownIn, Ev::UpIn, Ev::MoveIn},
                 {S::Hover, S::Pressed, S::Normal, S::Hover}, 1},
        Sequence{"TwoClicks",
                 {Ev::MoveIn, Ev::DownIn, Ev::UpIn, Ev::OtherIn /*double-click press*/, Ev::UpIn},
                 {S::Hover, S::Pressed, S::Normal, S::Normal, S::Normal}, 2},
        Sequence{"LeaveWithoutFocus", {Ev::MoveIn, Ev::Leave}, {S::Hover, S::Normal}, 0},
        Sequence{"LeaveWithFocus", {Ev::Focus, Ev::MoveIn, Ev::Leave}, {S::Focused, S::Hover, S::Focused}, 0},
        Sequence{"LeaveWhileDisabled", {Ev::MoveIn, Ev::Disable, Ev::Leave}, {S::Hover, S::Disabled, S::Disabled}, 0},
        Sequence{"EnableShowsNormalEvenFocusedAndHovered",
                 {Ev::Focus, Ev::MoveIn, Ev::Disable, Ev::Enable},
                 {S::Focused, S::Hover, S::Disabled, S::Normal}, 0},
        Sequence{"DisabledReleaseOutside", {Ev::Disable, Ev::UpOut}, {S::Disabled, S::Disabled}, 0},
        Sequence{"FocusWhilePressedKeepsPressed",
                 {Ev::DownIn, Ev::Focus, Ev::Blur, Ev::UpIn},
                 {S::Pressed, S::Pressed, S::Normal, S::Normal}, 1},
        Sequence{"OtherKindsRunTheCommonStepOnly",
                 {Ev::MoveIn, Ev::OtherIn, Ev::OtherOut, Ev::Focus, Ev::OtherOut},
                 {S::Hover, S::Hover, S::Normal, S::Focused, S::Focused}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Dragging out must not drop the capture, or the release outside would not reach the button and it
// would stay pressed.
TEST(ImageButtonSteps, CaptureIsHeldFromPressToRelease) {
    Button b;
    Feed(b, Ev::DownIn);
    EXPECT_TRUE(b.hasCapture);
    Feed(b, Ev::MoveOut);
    EXPECT_TRUE(b.hasCapture);
    Feed(b, Ev::MoveIn);
    EXPECT_TRUE(b.hasCapture);
    Feed(b, Ev::UpOut);
    EXPECT_FALSE(b.hasCapture);
}

TEST(ImageButtonSteps, LeaveIsRequestedOncePerVisit) {
    Button b;
    Feed(b, Ev::MoveIn);
    Feed(b, Ev::MoveIn);
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.leaveRequests, 1);
    EXPECT_TRUE(b.flags.isTracking);
    Feed(b, Ev::Leave);
    EXPECT_FALSE(b.flags.isTracking);
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.leaveRequests, 2);
    // A press clears the pending flag and moves while pressed ask for nothing.
    Feed(b, Ev::DownIn);
    EXPECT_FALSE(b.flags.isTracking);
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.leaveRequests, 2);
}

// The Hover look is set when the leave is requested, but the redraw comes only with a granted
// answer. A refusal leaves isTracking off, so the next move asks again: two requests after two
// moves, then one redraw once the third is granted.
TEST(ImageButtonSteps, RefusedLeaveRequestShowsHoverWithoutRedrawAndAsksAgain) {
    Button b;
    b.leaveGranted = false;
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.state, S::Hover);
    EXPECT_EQ(b.redraws, 0);
    EXPECT_FALSE(b.flags.isTracking);
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.leaveRequests, 2);
    b.leaveGranted = true;
    Feed(b, Ev::MoveIn);
    EXPECT_EQ(b.redraws, 1);
    EXPECT_TRUE(b.flags.isTracking);
}

TEST(ImageButtonSteps, CommonStepRedrawsOutsideAndInsideOnlyWhilePressed) {
    struct Case { ImageButtonFlags flags; bool inside; bool setsState; S state; };
    // The flags read, in order, as enabled, focused, tracking and pressed. The outside cases go
    // down the priority: disabled, pressed, focused, then normal.
    const Case cases[] = {
        {{false, true, false, true}, false, true, S::Disabled},  // not enabled wins over pressed and focus
        {{true, true, false, true}, false, true, S::Hover},      // pressed wins over focus
        {{true, true, false, false}, false, true, S::Focused},
        {{true, false, true, false}, false, true, S::Normal},
        {{true, false, false, true}, true, true, S::Pressed},
        {{false, true, true, false}, true, false, S::Normal},    // inside, not pressed: untouched
    };
    for (const Case& c : cases) {
        ImageButtonStep step = CommonStep(c.flags, c.inside);
        EXPECT_EQ(step.setsState, c.setsState);
        EXPECT_EQ(step.redraw, c.setsState);
        // Without setsState the state has no meaning, as Apply ignores it.
        if (c.setsState) {
            EXPECT_EQ(step.state, c.state);
        }
        EXPECT_EQ(step.flags, c.flags) << "the common step changes no flag";
        EXPECT_FALSE(step.takeCapture || step.releaseCapture || step.requestLeave || step.sendSelfPress);
    }
}

TEST(ImageButtonSteps, ReleaseAfterDragOutShowsHoverInItsCommonStepThenNormal) {
    // Enabled, focused and pressed: the release still ends in Normal and not in Focused, and
    // outside the button it gives up the capture without a click.
    ImageButtonFlags pressed{true, true, false, true};
    EXPECT_EQ(CommonStep(pressed, false).state, S::Hover);
    ImageButtonStep up = KindStep(ImageButtonInput::LeftUp, pressed, false);
    EXPECT_EQ(up.state, S::Normal);
    EXPECT_TRUE(up.releaseCapture);
    EXPECT_FALSE(up.sendSelfPress);
}

TEST(ImageButtonFrames, FiveEqualFramesAndTheRestNeverShows) {
    using F = ImageButtonFrame;
    // Frame i runs from i * 160 up to (i + 1) * 160, as 800 / 5 = 160. The third value is the
    // right edge and not a width, hence 800 in the last frame. The parentheses around F{...} keep
    // its commas from splitting the macro's arguments.
    auto strip = ImageButtonFrames(800, 28);
    EXPECT_EQ(strip[0], (F{0, 0, 160, 28}));
    EXPECT_EQ(strip[4], (F{640, 0, 800, 28}));
    auto odd = ImageButtonFrames(803, 30);  // 803 / 5 = 160, columns 800 to 802 unused
    EXPECT_EQ(odd[1], (F{160, 0, 320, 30}));
    EXPECT_EQ(odd[4], (F{640, 0, 800, 30}));
    auto narrow = ImageButtonFrames(4, 28);  // narrower than five columns: every frame empty
    EXPECT_EQ(narrow[4], (F{0, 0, 0, 28}));
}

TEST(ImageButtonSteps, CaptionColourOfEachState) {
    EXPECT_EQ(ImageButtonTextColor(S::Normal), 0x00000000u);
    EXPECT_EQ(ImageButtonTextColor(S::Focused), 0x00EE8269u);
    EXPECT_EQ(ImageButtonTextColor(S::Hover), 0x000097E5u);
    // Same value as Normal, so the caption colour alone does not tell a pressed button from a
    // resting one.
    EXPECT_EQ(ImageButtonTextColor(S::Pressed), 0x00000000u);
    EXPECT_EQ(ImageButtonTextColor(S::Disabled), 0x0092A1A1u);
}

}  // namespace
