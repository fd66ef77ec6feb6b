/*
 * Turns window messages into the button's look and paints it. Queued messages are examined in
 * PreTranslateMessage before dispatch, while enabling and focus changes reach their own handlers;
 * both take a step from ImageButtonStates and hand it to Apply, which stores look and flags and
 * then acts on them. Until LoadStrip succeeds, a plain face is painted instead of a frame.
 */
#include "ui/ImageButton5.h"

#include <commctrl.h>

#include <string>

#include "framework/Dialog.h"
#include "res/resource.h"

namespace {

const MessageMapEntry kEntries[] = {
    OnMessage<WM_ENABLE, &CImageButton5::OnEnable>(),
    OnMessage<WM_SETFOCUS, &CImageButton5::OnSetFocus>(),
    OnMessage<WM_KILLFOCUS, &CImageButton5::OnKillFocus>(),
    OnMessage<WM_PAINT, &CImageButton5::OnPaint>(),
};

constexpr char kCaptionFace[] = "Fixedsys";
constexpr COLORREF kFallbackFaceColor = RGB(212, 208, 200);

// Fixedsys where the platform has it with Hangul. Elsewhere the face that the
// dialog font takes in its place (fixed-pitch, shows Hangul); when that is
// missing too, the name stays Fixedsys and the platform picks a face.
const char* CaptionFace() {
    // Worked out once, on the first call; the string is static, so the returned pointer stays
    // valid afterwards.
    static const std::string face = [] {
        if (AfxFontFaceAvailable(kCaptionFace, HANGEUL_CHARSET)) return std::string(kCaptionFace);
        if (const DialogFontSubstitute* sub = AfxFindDialogFontSubstitute(L"Fixedsys", HANGEUL_CHARSET)) {
            char name[LF_FACESIZE] = {};
            ::WideCharToMultiByte(CP_ACP, 0, sub->substituteFace, -1, name, sizeof name, nullptr, nullptr);
            if (AfxFontFaceAvailable(name, HANGEUL_CHARSET)) return std::string(name);
        }
        return std::string(kCaptionFace);
    }();
    return face.c_str();
}

ImageButtonInput InputOf(UINT message) {
    switch (message) {
        case WM_MOUSEMOVE: return ImageButtonInput::MouseMove;
        case WM_LBUTTONDOWN: return ImageButtonInput::LeftDown;
        case WM_LBUTTONUP: return ImageButtonInput::LeftUp;
        case WM_MOUSELEAVE: return ImageButtonInput::MouseLeave;
        default: return ImageButtonInput::Other;
    }
}

}  // namespace

const CRuntimeClass CImageButton5::classCImageButton5 = {"CImageButton5", sizeof(CImageButton5), nullptr,
                                                         &CWnd::classCWnd};
const MessageMap CImageButton5::messageMap = MakeMessageMap(&CWnd::messageMap, kEntries);

CImageButton5::CImageButton5() = default;

BOOL CImageButton5::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                           void* context) {
    if (!CWnd::Create("Button", windowName, style, rect, parent, id, context)) return FALSE;
    // A null name counts as an empty caption, which turns the text drawing over the frame off.
    caption = windowName ? windowName : "";
    drawText = !caption.empty();
    // Made even without a caption; a font that cannot be made leaves the
    // drawing context's own font in place.
    font.CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, HANGEUL_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, CaptionFace());
    return TRUE;
}

void CImageButton5::LoadStrip() {
    stripLoaded = strip.LoadBitmap(IDB_BUTTON_STRIP);
    if (!stripLoaded) return;
    BITMAP info{};
    strip.GetBitmap(&info);
    const auto cut = ImageButtonFrames(info.bmWidth, info.bmHeight);
    for (int i = 0; i < kImageButtonFrameCount; ++i)
        frames[i] = {cut[i].left, cut[i].top, cut[i].right, cut[i].bottom};
}

ImageButtonFlags CImageButton5::Flags() const {
    // Filled by position: the order must match the fields of ImageButtonFlags, because all four
    // are bool and a swap would still compile.
    return {isEnabled != FALSE, hasFocus != FALSE, isTracking != FALSE, isPressed != FALSE};
}

void CImageButton5::Apply(const ImageButtonStep& step) {
    // Look and flags are stored before anything else: DrawButton reads them, and the calls further
    // down can send messages back into this class at once.
    if (step.setsState) {
        state = step.state;
        textColor = ImageButtonTextColor(step.state);
    }
    isEnabled = step.flags.isEnabled;
    hasFocus = step.flags.hasFocus;
    isTracking = step.flags.isTracking;
    isPressed = step.flags.isPressed;
    if (step.redraw) DrawButton();
    // With the capture, a release outside the window still arrives here and ends the press.
    if (step.takeCapture) ::SetCapture(m_hWnd);
    if (step.requestLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // Recurses one level at most, since the answer's step never requests another leave
        // notification.
        Apply(LeaveRequestAnswered(Flags(), ::_TrackMouseEvent(&track) != FALSE));
    }
    if (step.releaseCapture) ::ReleaseCapture();
    // Must follow the capture release: the standard button takes the capture on this press and
    // would drop the press on losing it. A sent message skips PreTranslateMessage, so no LeftDown
    // step runs and isPressed stays false.
    if (step.sendSelfPress) ::SendMessageA(m_hWnd, WM_LBUTTONDOWN, 0, 0);
}

bool CImageButton5::IsInside(POINT pt) const {
    // Point and rectangle are both in screen coordinates. The right and bottom edges count as
    // outside: a window from x 200 to 300 holds 200 through 299.
    RECT r;
    GetWindowRect(&r);
    return ::PtInRect(&r, pt) != FALSE;
}

BOOL CImageButton5::PreTranslateMessage(MSG* msg) {
    Apply(CommonStep(Flags(), IsInside(msg->pt)));
    const ImageButtonInput input = InputOf(msg->message);
    if (input != ImageButtonInput::Other) Apply(KindStep(input, Flags(), IsInside(msg->pt)));
    return CWnd::PreTranslateMessage(msg);
}

void CImageButton5::OnEnable(BOOL enable) {
    // Default processing goes first here and in the focus handlers, because a standard button may
    // repaint itself there; drawing afterwards leaves this class's face on top.
    CWnd::OnEnable(enable);
    Apply(EnableStep(Flags(), enable != FALSE));
}

void CImageButton5::OnSetFocus(CWnd* oldWnd) {
    CWnd::OnSetFocus(oldWnd);
    Apply(SetFocusStep(Flags()));
}

void CImageButton5::OnKillFocus(CWnd* newWnd) {
    CWnd::OnKillFocus(newWnd);
    Apply(KillFocusStep(Flags()));
}

void CImageButton5::OnPaint() {
    // Needed even when DrawButton paints through its own context: it validates the update region,
    // without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (stripLoaded) DrawButton();
    else DrawFallbackFace(dc);
}

void CImageButton5::DrawButton() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    if (!dc.m_hDC) return;
    // Without a strip there is no frame to copy; show the same face as a paint
    // request does rather than whatever the window held.
    if (!stripLoaded) {
        DrawFallbackFace(dc);
        return;
    }
    CMemoryDC memory(dc);
    if (!memory.m_hDC) return;
    SelectGuard stripSelected(memory, strip.GetSafeHandle());
    RECT client;
    GetClientRect(&client);
    // The copy takes its size from the client area: the window is exactly one frame.
    dc.BitBlt(0, 0, client.right, client.bottom, &memory, frames[static_cast<int>(state)].left, 0, SRCCOPY);
    if (drawText) {
        dc.SetTextColor(textColor);
        SelectGuard fontSelected(dc, font.GetSafeHandle());
        dc.SetBkMode(TRANSPARENT);
        // DT_VCENTER works only together with DT_SINGLELINE, so textFormat must keep both.
        dc.DrawText(caption.c_str(), static_cast<int>(caption.size()), &client, textFormat);
    }
}

void CImageButton5::DrawFallbackFace(CDC& dc) {
    RECT client;
    GetClientRect(&client);
    CBrush face;
    face.CreateSolidBrush(kFallbackFaceColor);
    {
        // The guard is declared after the brush and ends with this block, so it goes before the
        // brush it refers to.
        SelectGuard brushSelected(dc, face.GetSafeHandle());
        dc.Rectangle(client);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER);
    // TA_CENTER makes x the middle of the text, while y is its top: a client area of 100 by 30
    // gives x 50 and y 8.
    dc.TextOut(client.right / 2, (client.bottom - 14) / 2, caption.c_str(), static_cast<int>(caption.size()));
}
