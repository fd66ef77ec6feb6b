// The main window's skin: the background picture, labels and radios without a
// background of their own, and the four image buttons at fixed pixel positions
// over the picture.

#include "ui/VeltorDlg.h"

#include <uxtheme.h>

namespace {


// The background colour given to the transparent controls; with the hollow
// brush and the transparent mode it never shows.
constexpr COLORREF kTransparentBackColor = RGB(255, 0, 0);

}  // namespace

// The buttons' corners measured from the window's outer top-left corner (frame,
// caption bar and menu bar included); the frame and bar sizes are subtracted
// to get client coordinates.
struct CVeltorDlg::SkinButton {
    CImageButton5 CVeltorDlg::*member;
    UINT id;
    const char* caption;
    RECT outer;
};
const CVeltorDlg::SkinButton CVeltorDlg::skinButtons[] = {
    {&CVeltorDlg::generateUidButton, IDC_GENERATE_UID_BUTTON, "UID 생성하기", {541, 97, 701, 125}},
    {&CVeltorDlg::checkUserIdButton, IDC_CHECK_USER_ID_BUTTON, "User ID 확인", {541, 219, 701, 247}},
    {&CVeltorDlg::readButton, IDC_READ_BUTTON, "Read", {163, 475, 323, 503}},
    {&CVeltorDlg::writeButton, IDC_WRITE_BUTTON, "Write", {423, 475, 583, 503}},
};

void CVeltorDlg::ApplyWindowSkin() {
    backgroundBitmap.Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_BACKGROUND)));

    // Classic look for the radios: a themed radio asks the dialog to erase its
    // background with the dialog brush, which would put a grey box over the
    // picture. Some platforms refuse the empty names; a single space matches no
    // theme section either and switches visual styles off all the same.
    const CButton* skinnedRadios[2 + kBlockCount] = {&readWriteRadio, &readOnlyRadio};
    for (int block = 0; block < kBlockCount; ++block) skinnedRadios[2 + block] = &blockRadios[block];
    for (const CButton* radio : skinnedRadios)
        if (FAILED(::SetWindowTheme(radio->m_hWnd, L"", L""))) ::SetWindowTheme(radio->m_hWnd, L" ", L" ");

    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_READ_WRITE_RADIO), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_BLOCK_RADIO_0), BM_SETCHECK, BST_CHECKED, 0);

    const int frame = ::GetSystemMetrics(SM_CYDLGFRAME);
    const int edge = ::GetSystemMetrics(SM_CYEDGE);
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    const int menu = ::GetSystemMetrics(SM_CYMENU);
    const int top = menu + caption + frame;

    for (const SkinButton& b : skinButtons) {
        const RECT r{b.outer.left - frame, b.outer.top - top, b.outer.right - frame, b.outer.bottom - top};
        CImageButton5& button = this->*b.member;
        button.Create(nullptr, b.caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, r, this, b.id, nullptr);
        button.LoadStrip();
    }

    backgroundBitmap.GetBitmap(&backgroundInfo);

    // Each metric once, and the vertical ones across as well: this is the
    // window's own sizing rule, kept as it is.
    MoveWindow(0, 0, backgroundInfo.bmWidth + edge + frame,
               backgroundInfo.bmHeight + menu + caption + edge + frame, TRUE);
}

void CVeltorDlg::OnPaint() {
    CPaintDC dc(this);
    CMemoryDC memory(dc);
    if (!memory.m_hDC) return;
    SelectGuard picture(memory, backgroundBitmap.GetSafeHandle());
    dc.StretchBlt(0, 0, backgroundInfo.bmWidth, backgroundInfo.bmHeight, &memory, 0, 0, backgroundInfo.bmWidth,
                  backgroundInfo.bmHeight, SRCCOPY);
}

HBRUSH CVeltorDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlType);
    if (wnd && IsTransparentControl(wnd->m_hWnd)) {
        PaintPictureUnder(*dc, wnd->m_hWnd);
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(kTransparentBackColor);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return brush;
}

bool CVeltorDlg::IsTransparentControl(HWND hwnd) const {
    const CWnd* labels[] = {&uidGroupLabel, &seedCountLabel, &protectModeLabel, &dataGroupLabel,
                            &userIdLabel,   &readWriteRadio, &readOnlyRadio};
    for (const CWnd* control : labels)
        if (control->m_hWnd == hwnd) return true;
    for (const CButton& radio : blockRadios)
        if (radio.m_hWnd == hwnd) return true;
    return false;
}

void CVeltorDlg::PaintPictureUnder(CDC& dc, HWND control) {
    // A transparent control draws its text over whatever its pixels hold. When
    // it repaints on its own (a radio follows the mouse over it), that is its
    // own earlier text, and anti-aliased text drawn over itself turns bold. So
    // the picture under the control goes back first, when the control asks for
    // its colours as it starts to paint itself.
    if (::WindowFromDC(dc.m_hDC) != control || !backgroundBitmap.GetSafeHandle()) return;
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    CMemoryDC memory(dc);
    if (!memory.m_hDC) return;
    SelectGuard picture(memory, backgroundBitmap.GetSafeHandle());
    ::BitBlt(dc.m_hDC, 0, 0, r.right - r.left, r.bottom - r.top, memory.m_hDC, r.left, r.top, SRCCOPY);
}
