#pragma once
// Real mouse input and pixel captures for tests that look at what the user
// sees and does: the cursor moved and the button pressed through SendInput (so
// that messages carry their true positions and pass the pre-dispatch steps),
// and pixels read back from a window, from the screen or from a bitmap.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "TestSupport.h"

// Moves the cursor to a screen point and processes the resulting messages as
// the modal loop does. The platform may put the pointer back just after a
// move, so the position is checked and the move repeated; false when the
// cursor never stayed there.
bool MoveCursorTo(POINT screen);
bool MoveCursorTo(HWND hwnd, POINT client);
// Puts the cursor in the screen's bottom-right corner, away from the test
// windows, so that no button hovers while a test starts.
void ParkCursor();
// Left button down or up at the cursor's position, then messages processed.
void LeftButtonDown();
void LeftButtonUp();

// 32-bit pixels, top-down, as COLORREF values (0x00BBGGRR).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> data;
    COLORREF At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// What the screen shows over a window's client area (other windows on top included).
Pixels CaptureScreenOfClient(HWND hwnd);
// The window's own client pixels, through its drawing context.
Pixels CaptureClient(HWND hwnd);
// A bitmap's pixels.
Pixels BitmapPixels(HBITMAP bitmap);

// Share of the pixels in `area` (in `a`'s coordinates, offset by `shift` in `b`)
// that are equal in both, from 0 to 1.
double MatchingShare(const Pixels& a, RECT area, const Pixels& b, POINT shift);
