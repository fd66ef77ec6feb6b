// The main window's layout as it shows: the image buttons stand at fixed pixel
// positions, the template's controls where the dialog font's base units put
// them; neither may hide the other, and every label's text fits its control.
#include <gtest/gtest.h>

#include <string>

#include "VeltorDialogFixture.h"
#include "framework/Gdi.h"

namespace {

RECT ClientRectOf(HWND dialog, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string TextOf(HWND control) {
    char text[256] = {};
    ::GetWindowTextA(control, text, sizeof text);
    return text;
}

// The size `text` takes in `control`'s own font, wrapped at `wrapWidth` when
// that is positive (as a static wraps its words), on one line otherwise.
SIZE TextExtent(HWND control, const std::string& text, int wrapWidth) {
    CClientDC dc(CWnd::FromHandle(control));
    SelectGuard font(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    return {r.right - r.left, r.bottom - r.top};
}

// The main window with the emulator as its library, so that it opens without
// a message.
class WindowLayout : public VeltorDialogTest {};

}  // namespace

TEST_F(WindowLayout, NoImageButtonCoversAVisibleControl) {
    Run([&] {
        const CImageButton5* buttons[] = {&In(dlg).generateUidButton, &In(dlg).checkUserIdButton, &In(dlg).readButton,
                                          &In(dlg).writeButton};
        int visible = 0;
        for (HWND c = ::GetWindow(dlg.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            bool isImageButton = false;
            for (const CImageButton5* b : buttons) isImageButton |= b->m_hWnd == c;
            if (isImageButton || !::IsWindowVisible(c)) continue;
            ++visible;
            const RECT control = ClientRectOf(dlg.m_hWnd, c);
            for (const CImageButton5* b : buttons) {
                const RECT button = ClientRectOf(dlg.m_hWnd, b->m_hWnd);
                RECT overlap;
                EXPECT_FALSE(::IntersectRect(&overlap, &button, &control))
                    << "image button " << b->GetDlgCtrlID() << " (" << button.left << "," << button.top << ")-("
                    << button.right << "," << button.bottom << ") covers control " << ::GetDlgCtrlID(c) << " ("
                    << control.left << "," << control.top << ")-(" << control.right << "," << control.bottom << ")";
            }
        }
        // The fifteen labels, radios and edits of the template.
        EXPECT_EQ(visible, 15);
    });
}

TEST_F(WindowLayout, EveryLabelAndRadioCaptionFitsItsControl) {
    Run([&] {
        // Statics wrap their words within their width (a word too long for it
        // makes the text wider); a text that needs more lines than the label
        // has room for is cut off at the bottom. The seed counter is checked
        // with its longest text as well.
        struct Label { CStatic* control; std::string longest; };
        const Label labels[] = {
            {&In(dlg).uidGroupLabel, ""}, {&In(dlg).seedCountLabel, "SEED Code (64/64bytes)"},
            {&In(dlg).protectModeLabel, ""}, {&In(dlg).dataGroupLabel, ""}, {&In(dlg).userIdLabel, ""},
        };
        for (const Label& l : labels) {
            const HWND h = l.control->m_hWnd;
            RECT client;
            ::GetClientRect(h, &client);
            for (const std::string& text : {TextOf(h), l.longest}) {
                if (text.empty()) continue;
                const SIZE wrapped = TextExtent(h, text, client.right);
                EXPECT_LE(wrapped.cx, client.right) << ::GetDlgCtrlID(h) << " \"" << text << "\"";
                EXPECT_LE(wrapped.cy, client.bottom) << ::GetDlgCtrlID(h) << " \"" << text << "\"";
            }
        }
        // A radio's caption stands on one line beside its check mark.
        const int mark = ::GetSystemMetrics(SM_CXMENUCHECK) + 4;
        for (CButton* radio : {&In(dlg).readWriteRadio, &In(dlg).readOnlyRadio, &In(dlg).blockRadios[0], &In(dlg).blockRadios[1],
                               &In(dlg).blockRadios[2], &In(dlg).blockRadios[3], &In(dlg).blockRadios[4]}) {
            const HWND h = radio->m_hWnd;
            RECT client;
            ::GetClientRect(h, &client);
            const SIZE line = TextExtent(h, TextOf(h), 0);
            EXPECT_LE(mark + line.cx, client.right) << ::GetDlgCtrlID(h) << " \"" << TextOf(h) << "\"";
            EXPECT_LE(line.cy, client.bottom) << ::GetDlgCtrlID(h);
        }
    });
}
