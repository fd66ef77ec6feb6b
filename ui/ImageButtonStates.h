#pragma once
// The image button's behaviour without a window: its five looks, the caption
// colour of each, and what every mouse message, focus change and enable change
// does to its look and flags. CImageButton5 feeds its messages through these
// steps and carries out what they ask for (redraw, capture, leave request, the
// self-sent press); the steps themselves touch nothing.

#include <array>
#include <cstdint>

// The look of the button; the value is also the index of its frame in the strip.
enum class ImageButtonState : int32_t {
    Normal = 0,
    Focused = 1,
    Hover = 2,
    Pressed = 3,
    Disabled = 4,
};

inline constexpr int kImageButtonFrameCount = 5;

// A frame's area in strip pixels: left, top, right, bottom.
struct ImageButtonFrame {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ImageButtonFrame&) const = default;
};

// The five equal frames of a strip of this size, side by side from the left;
// columns beyond five whole frames never show.
std::array<ImageButtonFrame, kImageButtonFrameCount> ImageButtonFrames(int32_t stripWidth,
                                                                       int32_t stripHeight);

// Caption colour of a state, as a COLORREF (0x00BBGGRR).
uint32_t ImageButtonTextColor(ImageButtonState state);

// The button's flags: enabled as last told, holds the focus, a leave
// notification is pending, the left button went down on it and has not come up.
struct ImageButtonFlags {
    bool isEnabled = true;
    bool hasFocus = false;
    bool isTracking = false;
    bool isPressed = false;

    bool operator==(const ImageButtonFlags&) const = default;
};

// The queued messages the pre-dispatch step tells apart; every other kind
// (keys, a double-click press, paint, timers) is Other.
enum class ImageButtonInput { MouseMove, LeftDown, LeftUp, MouseLeave, Other };

// What one step decided. The caller applies the state (with its caption colour)
// and the flags, then redraws when asked, then does the actions in this order:
// capture, leave request, capture release, self-sent press.
struct ImageButtonStep {
    bool setsState = false;
    ImageButtonState state = ImageButtonState::Normal;
    ImageButtonFlags flags;
    bool redraw = false;
    bool takeCapture = false;
    // Ask for a one-shot leave notification, then pass the answer to
    // LeaveRequestAnswered; the redraw of a mouse move waits for that answer.
    bool requestLeave = false;
    bool releaseCapture = false;
    // Send the control a press of its own (WM_LBUTTONDOWN 0, 0) past the
    // pre-dispatch step, so that the standard button class, holding that press,
    // turns the release that is about to be dispatched into one click.
    bool sendSelfPress = false;
};

// The common step, run for every message the pre-dispatch step sees, with
// whether the message's cursor position lies inside the window rectangle.
ImageButtonStep CommonStep(const ImageButtonFlags& flags, bool inside);

// The kind step, run after the common step with the flags that step left.
ImageButtonStep KindStep(ImageButtonInput input, const ImageButtonFlags& flags, bool inside);

// The answer to a mouse move's leave request: the pending flag takes the answer,
// and only a granted request redraws.
ImageButtonStep LeaveRequestAnswered(const ImageButtonFlags& flags, bool granted);

// Handlers of dispatched messages, after the platform's default processing.
ImageButtonStep EnableStep(const ImageButtonFlags& flags, bool enabled);
ImageButtonStep SetFocusStep(const ImageButtonFlags& flags);
ImageButtonStep KillFocusStep(const ImageButtonFlags& flags);

