// The second floor of the start-up benchmark: the program's own window shown by
// the least a plain Win32 program does for it. The same dialog template, menu,
// icon, background picture and button strip (the program's resources, linked
// in), the labels and radios on the picture, and the four buttons painted from
// the strip's first frame; no framework, no data exchange, no dongle library.
#include <windows.h>
#include <uxtheme.h>

#include <cstring>

#include "res/resource.h"

namespace {

// The buttons' top-left corners measured from the window's outer corner, as
// the program places them; each is one 160 x 28 frame of the strip.
struct Button {
    int id;
    const char* caption;
    int left, top;
};
const Button kButtons[] = {
    {IDC_GENERATE_UID_BUTTON, "UID 생성하기", 541, 97},
    {IDC_CHECK_USER_ID_BUTTON, "User ID 확인", 541, 219},
    {IDC_READ_BUTTON, "Read", 163, 475},
    {IDC_WRITE_BUTTON, "Write", 423, 475},
};
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 28;

// The template's dialog font, "Fixedsys" with Hangul, is missing under Wine;
// the program shows the window in this stand-in face and size instead, and so
// does the floor, so that the controls stand where the program's do.
constexpr wchar_t kTemplateFace[] = L"Fixedsys";
constexpr wchar_t kStandInFace[] = L"NanumGothicCoding";
constexpr WORD kStandInPoints = 12;

// A copy of the window's template with the stand-in face and size; null when
// the template does not name the face. Plain buffers and loops: the floor
// pulls in no more of the C++ library than the bare dialog does.
alignas(4) BYTE windowTemplate[8192];

const DLGTEMPLATE* WindowTemplate(HINSTANCE instance) {
    HRSRC info = ::FindResourceA(instance, MAKEINTRESOURCEA(IDD_VELTOR_DIALOG), RT_DIALOG);
    const auto* p = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, info)));
    const size_t size = ::SizeofResource(instance, info);
    if (!p || size + sizeof kStandInFace > sizeof windowTemplate) return nullptr;
    size_t at = 6;  // the face follows point size, weight, italic and character set
    while (at + sizeof kTemplateFace <= size && std::memcmp(p + at, kTemplateFace, sizeof kTemplateFace) != 0)
        at += 2;
    if (at + sizeof kTemplateFace > size) return nullptr;
    std::memcpy(windowTemplate, p, at);
    windowTemplate[at - 6] = LOBYTE(kStandInPoints);
    windowTemplate[at - 5] = HIBYTE(kStandInPoints);
    size_t n = at;
    std::memcpy(windowTemplate + n, kStandInFace, sizeof kStandInFace);
    n += sizeof kStandInFace;
    while (n % 4) windowTemplate[n++] = 0;
    const size_t items = (at + sizeof kTemplateFace + 3) & ~size_t{3};
    std::memcpy(windowTemplate + n, p + items, size - items);
    return reinterpret_cast<const DLGTEMPLATE*>(windowTemplate);
}

HBITMAP picture;
HBITMAP strip;
HFONT captionFont;
BITMAP pictureSize;

void Blit(HDC to, int x, int y, int width, int height, HBITMAP from, int fromX) {
    HDC memory = ::CreateCompatibleDC(to);
    HGDIOBJ old = ::SelectObject(memory, from);
    ::BitBlt(to, x, y, width, height, memory, fromX, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

void Initialise(HWND dialog) {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HICON icon = ::LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ::SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    picture = ::LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_BACKGROUND));
    strip = ::LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_BUTTON_STRIP));
    ::GetObjectA(picture, sizeof pictureSize, &pictureSize);
    for (int id = IDC_READ_WRITE_RADIO; id <= IDC_BLOCK_RADIO_4; ++id) {
        if (id == IDC_READ_WRITE_RADIO || id == IDC_READ_ONLY_RADIO || id >= IDC_BLOCK_RADIO_0)
            if (FAILED(::SetWindowTheme(::GetDlgItem(dialog, id), L"", L"")))
                ::SetWindowTheme(::GetDlgItem(dialog, id), L" ", L" ");
    }
    ::CheckDlgButton(dialog, IDC_READ_WRITE_RADIO, BST_CHECKED);
    ::CheckDlgButton(dialog, IDC_BLOCK_RADIO_0, BST_CHECKED);

    const int frame = ::GetSystemMetrics(SM_CYDLGFRAME);
    const int edge = ::GetSystemMetrics(SM_CYEDGE);
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    const int menu = ::GetSystemMetrics(SM_CYMENU);
    captionFont = ::CreateFontA(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, HANGEUL_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "NanumGothicCoding");
    for (const Button& b : kButtons) {
        ::CreateWindowExA(0, "BUTTON", b.caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, b.left - frame,
                          b.top - menu - caption - frame, kButtonWidth, kButtonHeight, dialog,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), instance, nullptr);
    }

    // Sized to the picture and centred on the work area in one step.
    const int width = pictureSize.bmWidth + edge + frame;
    const int height = pictureSize.bmHeight + menu + caption + edge + frame;
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawButton(const DRAWITEMSTRUCT& item) {
    const RECT& r = item.rcItem;
    Blit(item.hDC, 0, 0, r.right - r.left, r.bottom - r.top, strip, 0);
    char text[32];
    const int n = ::GetWindowTextA(item.hwndItem, text, sizeof text);
    HGDIOBJ old = ::SelectObject(item.hDC, captionFont);
    ::SetBkMode(item.hDC, TRANSPARENT);
    RECT box = r;
    ::DrawTextA(item.hDC, text, n, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(item.hDC, old);
}

INT_PTR CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialise(hwnd);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            Blit(dc, 0, 0, pictureSize.bmWidth, pictureSize.bmHeight, picture, 0);
            ::EndPaint(hwnd, &ps);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // Labels and radios stand on the picture without a box of their own.
            ::SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(::GetStockObject(NULL_BRUSH));
        case WM_DRAWITEM:
            DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDM_EXIT) ::EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const DLGTEMPLATE* window = WindowTemplate(instance);
    if (!window) return -1;
    return static_cast<int>(::DialogBoxIndirectParamA(instance, window, nullptr, &WindowProc, 0));
}
