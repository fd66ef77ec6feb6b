/*
 * Moves the real cursor and presses the left button through SendInput, and reads pixels back from
 * the screen, a window or a bitmap. The input calls pump messages after each step, so that the
 * windows can handle it before the caller goes on. All captures pass through Grab, which gives
 * them one form, top row first and in COLORREF order, so that MatchingShare can compare them
 * directly.
 */
#include "ScreenInput.h"

namespace {

// Button events leave dx and dy at 0, as they act where the cursor already is.
void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.dwFlags = flags;
    ::SendInput(1, &in, sizeof in);
}

// The absolute coordinate (0 to 65535) that lands on pixel p of a screen of n pixels.
LONG Normalised(LONG p, int n) { return static_cast<LONG>((static_cast<long long>(p) * 65536 + n - 1) / n); }

bool CursorAt(POINT p) {
    POINT now{};
    ::GetCursorPos(&now);
    return now.x == p.x && now.y == p.y;
}

Pixels Grab(HDC source, int x, int y, int width, int height) {
    Pixels out;
    out.width = width;
    out.height = height;
    out.data.resize(static_cast<size_t>(width) * height);
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateCompatibleBitmap(source, width, height);
    // The old object is put back before GetDIBits, which requires that the bitmap is not selected
    // into a context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first. Rows of 32-bit pixels have no padding, so
    // width x height elements hold the picture exactly.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::GetDIBits(memory, bitmap, 0, height, out.data.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    // DIB pixels are 0x00RRGGBB; turn them into COLORREF order.
    for (COLORREF& c : out.data) c = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    return out;
}

}  // namespace

bool MoveCursorTo(POINT screen) {
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Normalised rounds up so that the way back to pixels does not fall one short: on 1920
        // pixels, pixel 1 becomes 35, which maps back to 1.02, while 34 would give 0.996 and land
        // on pixel 0.
        SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Normalised(screen.x, w), Normalised(screen.y, h));
        PumpFor(40);
        if (!CursorAt(screen)) ::SetCursorPos(screen.x, screen.y);
        PumpFor(40);
        if (CursorAt(screen)) {
            // The pointer can jump back a little later; only a position that stays counts.
            ::Sleep(150);
            PumpFor(20);
            if (CursorAt(screen)) return true;
        }
    }
    return false;
}

bool MoveCursorTo(HWND hwnd, POINT client) {
    ::ClientToScreen(hwnd, &client);
    return MoveCursorTo(client);
}

void ParkCursor() {
    MoveCursorTo(POINT{::GetSystemMetrics(SM_CXSCREEN) - 2, ::GetSystemMetrics(SM_CYSCREEN) - 2});
}

void LeftButtonDown() {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    PumpFor(40);
}

void LeftButtonUp() {
    SendMouse(MOUSEEVENTF_LEFTUP);
    PumpFor(40);
}

// Copies from the screen itself, so a window lying over this one shows in the result;
// CaptureClient reads through the window's own context.
Pixels CaptureScreenOfClient(HWND hwnd) {
    RECT client;
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    HDC screen = ::GetDC(nullptr);
    Pixels p = Grab(screen, origin.x, origin.y, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    return p;
}

Pixels CaptureClient(HWND hwnd) {
    RECT client;
    ::GetClientRect(hwnd, &client);
    HDC dc = ::GetDC(hwnd);
    Pixels p = Grab(dc, 0, 0, client.right, client.bottom);
    ::ReleaseDC(hwnd, dc);
    return p;
}

Pixels BitmapPixels(HBITMAP bitmap) {
    BITMAP info{};
    ::GetObjectA(bitmap, sizeof info, &info);
    HDC screen = ::GetDC(nullptr);
    HDC source = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(source, bitmap);
    Pixels p = Grab(source, 0, 0, info.bmWidth, info.bmHeight);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::ReleaseDC(nullptr, screen);
    return p;
}

double MatchingShare(const Pixels& a, RECT area, const Pixels& b, POINT shift) {
    long total = 0, same = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const int bx = x + shift.x, by = y + shift.y;
            if (x < 0 || y < 0 || x >= a.width || y >= a.height || bx < 0 || by < 0 || bx >= b.width ||
                by >= b.height)
                continue;
            ++total;
            if (a.At(x, y) == b.At(bx, by)) ++same;
        }
    }
    // With no pixel inside both pictures the result is 0.0, so an empty comparison cannot pass for
    // a match.
    return total ? static_cast<double>(same) / total : 0.0;
}
