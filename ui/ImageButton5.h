#pragma once
// A push button whose face is one of five frames of a bitmap strip, chosen by
// the button's look (normal, focused, hover, pressed, disabled), with the
// caption drawn over it in that look's colour. The window is a standard
// owner-draw "Button", which supplies the click notification; this class paints
// every pixel itself and follows mouse, focus and enabling. A release over the
// button always clicks once, also when the press began elsewhere.

#include "framework/Gdi.h"
#include "framework/Wnd.h"
#include "ui/ImageButtonStates.h"

class CImageButton5 : public CWnd {
public:
    CImageButton5();

    static const CRuntimeClass classCImageButton5;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCImageButton5; }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Always creates a "Button" window; the class name given is ignored. The
    // caption is kept as it is now: later window texts do not change the face.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    // Follows the mouse; never consumes a message.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Loads the strip (bitmap 131) and cuts it into the five frames. Without
    // it, paint requests show a plain grey face with the caption.
    void LoadStrip();

    void OnEnable(BOOL enable);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnPaint();

protected:
    // Paints the current frame and the caption straight into the window.
    void DrawButton();

    CBitmap strip;
    RECT frames[kImageButtonFrameCount] = {};
    COLORREF textColor = 0;
    ImageButtonState state = ImageButtonState::Normal;
    BOOL isEnabled = TRUE;
    BOOL hasFocus = FALSE;
    BOOL isTracking = FALSE;
    BOOL isPressed = FALSE;
    BOOL stripLoaded = FALSE;
    BOOL drawText = FALSE;
    CFont font;
    int fontHeight = 15;
    UINT textFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    CString caption;

private:
    ImageButtonFlags Flags() const;
    void Apply(const ImageButtonStep& step);
    bool IsInside(POINT pt) const;
    void DrawFallbackFace(CDC& dc);
};
