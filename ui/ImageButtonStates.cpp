/*
 * Decides the button's next look from its flags and one event, returning a step for the caller to
 * carry out. Keep and Show build the basis of each step, and the event functions then adjust flags
 * and requests. For a queued message CommonStep comes first and KindStep second, so the look
 * chosen by the kind step wins.
 */
#include "ui/ImageButtonStates.h"

namespace {

// The flags are copied even when nothing changes, because the caller writes all of them back; a
// default set would enable the button and drop its focus.
ImageButtonStep Keep(const ImageButtonFlags& flags) {
    ImageButtonStep step;
    step.flags = flags;
    return step;
}

ImageButtonStep Show(const ImageButtonFlags& flags, ImageButtonState state) {
    ImageButtonStep step = Keep(flags);
    step.setsState = true;
    step.state = state;
    step.redraw = true;
    return step;
}

}  // namespace

std::array<ImageButtonFrame, kImageButtonFrameCount> ImageButtonFrames(int32_t stripWidth,
                                                                       int32_t stripHeight) {
    // Whole-number division: a strip 503 wide gives frames of 100, the last from 400 to 500. Below
    // five columns every frame is empty.
    const int32_t width = stripWidth / kImageButtonFrameCount;
    std::array<ImageButtonFrame, kImageButtonFrameCount> frames;
    for (int32_t i = 0; i < kImageButtonFrameCount; ++i) frames[i] = {i * width, 0, (i + 1) * width, stripHeight};
    return frames;
}

uint32_t ImageButtonTextColor(ImageButtonState state) {
    switch (state) {
        case ImageButtonState::Focused: return 0x00EE8269;   // the blue inner edge of frame 1
        case ImageButtonState::Hover: return 0x000097E5;     // the amber inner edge of frame 2
        case ImageButtonState::Disabled: return 0x0092A1A1;
        case ImageButtonState::Normal:
        case ImageButtonState::Pressed: break;
    }
    return 0x00000000;
}

ImageButtonStep CommonStep(const ImageButtonFlags& flags, bool inside) {
    // Inside and not pressed, the look set by an earlier step stands; redrawing a fixed look here
    // would wipe out hovering.
    if (inside) return flags.isPressed ? Show(flags, ImageButtonState::Pressed) : Keep(flags);
    // A press dragged outside looks like hovering, so that the user sees that
    // releasing here will not click.
    if (!flags.isEnabled) return Show(flags, ImageButtonState::Disabled);
    if (flags.isPressed) return Show(flags, ImageButtonState::Hover);
    if (flags.hasFocus) return Show(flags, ImageButtonState::Focused);
    return Show(flags, ImageButtonState::Normal);
}

ImageButtonStep KindStep(ImageButtonInput input, const ImageButtonFlags& flags, bool inside) {
    switch (input) {
        case ImageButtonInput::MouseMove: {
            // A pending leave notification means the hover look is already set, so further moves
            // inside ask for nothing.
            if (flags.isPressed || !inside || flags.isTracking) return Keep(flags);
            ImageButtonStep step = Show(flags, ImageButtonState::Hover);
            step.redraw = false;
            step.requestLeave = true;
            return step;
        }
        case ImageButtonInput::LeftDown: {
            ImageButtonStep step = Show(flags, ImageButtonState::Pressed);
            step.flags.isPressed = true;
            // A press ends hovering. Hover, press and release inside therefore shows Normal at the
            // release, and the next move inside starts hovering again.
            step.flags.isTracking = false;
            step.takeCapture = true;
            return step;
        }
        case ImageButtonInput::LeftUp: {
            ImageButtonState next = !flags.isEnabled  ? ImageButtonState::Disabled
                                    : flags.isTracking ? ImageButtonState::Hover
                                                       : ImageButtonState::Normal;
            ImageButtonStep step = Show(flags, next);
            step.flags.isPressed = false;
            step.flags.isTracking = false;
            step.releaseCapture = true;
            step.sendSelfPress = inside;
            return step;
        }
        case ImageButtonInput::MouseLeave: {
            ImageButtonState next = !flags.isEnabled ? ImageButtonState::Disabled
                                    : flags.hasFocus ? ImageButtonState::Focused
                                                     : ImageButtonState::Normal;
            ImageButtonStep step = Show(flags, next);
            // The notification is used up; clearing the flag lets the next move inside request a
            // new one.
            step.flags.isTracking = false;
            return step;
        }
        case ImageButtonInput::Other: break;
    }
    return Keep(flags);
}

ImageButtonStep LeaveRequestAnswered(const ImageButtonFlags& flags, bool granted) {
    ImageButtonStep step = Keep(flags);
    // A refusal leaves the flag false, so the next move inside asks again. The look needs no
    // setting: the move's own step already stored Hover.
    step.flags.isTracking = granted;
    step.redraw = granted;
    return step;
}

ImageButtonStep EnableStep(const ImageButtonFlags& flags, bool enabled) {
    // The focus, tracking and press flags pass through unchanged, although the look goes back to
    // Normal on enabling.
    ImageButtonStep step = Show(flags, enabled ? ImageButtonState::Normal : ImageButtonState::Disabled);
    step.flags.isEnabled = enabled;
    return step;
}

ImageButtonStep SetFocusStep(const ImageButtonFlags& flags) {
    ImageButtonStep step =
        Show(flags, flags.isPressed ? ImageButtonState::Pressed : ImageButtonState::Focused);
    step.flags.hasFocus = true;
    return step;
}

ImageButtonStep KillFocusStep(const ImageButtonFlags& flags) {
    // A press still held keeps its flag, so CommonStep brings the Pressed look back with the next
    // queued message inside.
    ImageButtonStep step = Show(flags, ImageButtonState::Normal);
    step.flags.hasFocus = false;
    return step;
}
