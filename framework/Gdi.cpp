#include "framework/Gdi.h"

#include <string>
#include <vector>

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

namespace {

bool SelectsFace(const char* face, BYTE charset) {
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

struct KnownFace {
    std::string face;
    BYTE charset;
    bool available;
};

}  // namespace

bool AfxFontFaceAvailable(const char* face, BYTE charset) {
    // Asked for the same faces by the dialog font's stand-in and by the image
    // buttons' caption font at every start; each answer realises a font, so it
    // is found once and remembered for the run.
    static std::vector<KnownFace> known;
    for (const KnownFace& k : known)
        if (k.charset == charset && lstrcmpiA(k.face.c_str(), face) == 0) return k.available;
    const bool available = SelectsFace(face, charset);
    known.push_back({face, charset, available});
    return available;
}
