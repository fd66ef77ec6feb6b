#include "framework/Gdi.h"

#include "framework/Wnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : hwnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(hwnd, &m_ps); }
CPaintDC::~CPaintDC() {
    ::EndPaint(hwnd, &m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : hwnd(wnd->m_hWnd) { m_hDC = ::GetDC(hwnd); }
CClientDC::~CClientDC() {
    if (m_hDC) ::ReleaseDC(hwnd, m_hDC);
    m_hDC = nullptr;
}

bool AfxFontFaceAvailable(const char* face, BYTE charset) {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return false;
    HFONT font = ::CreateFontA(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ old = ::SelectObject(screen, font);
    char selected[LF_FACESIZE] = {};
    ::GetTextFaceA(screen, LF_FACESIZE, selected);
    const int selectedCharset = ::GetTextCharset(screen);
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return lstrcmpiA(selected, face) == 0 && selectedCharset == charset;
}
