#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "ScreenInput.h"
#include "VeltorDialogFixture.h"

namespace {

struct Metrics {
    int frame = ::GetSystemMetrics(SM_CYDLGFRAME);
    int edge = ::GetSystemMetrics(SM_CYEDGE);
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    int menu = ::GetSystemMetrics(SM_CYMENU);
    int Top() const { return menu + caption + frame; }
};

BITMAP PictureSize(UINT id) {
    CBitmap picture;
    picture.LoadBitmap(id);
    BITMAP info{};
    picture.GetBitmap(&info);
    return info;
}

Pixels PicturePixels(UINT id) {
    CBitmap picture;
    picture.LoadBitmap(id);
    return BitmapPixels(picture);
}

RECT ClientRectOf(const CWnd& parent, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT Inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

std::vector<CWnd*> TransparentControls(CVeltorDlg& d) {
    return {&In(d).uidGroupLabel, &In(d).seedCountLabel, &In(d).protectModeLabel, &In(d).dataGroupLabel,
            &In(d).userIdLabel,   &In(d).readWriteRadio, &In(d).readOnlyRadio,    &In(d).blockRadios[0],
            &In(d).blockRadios[1],   &In(d).blockRadios[2],    &In(d).blockRadios[3],      &In(d).blockRadios[4]};
}

std::vector<CImageButton5*> ImageButtons(CVeltorDlg& d) {
    return {&In(d).generateUidButton, &In(d).checkUserIdButton, &In(d).readButton, &In(d).writeButton};
}

// Share of the client area outside every visible control that shows the
// picture one to one.
double PictureShareOutsideControls(CVeltorDlg& dlg, const Pixels& screen, const Pixels& picture) {
    std::vector<RECT> controls;
    for (HWND c = ::GetWindow(dlg.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::IsWindowVisible(c)) controls.push_back(ClientRectOf(dlg, c));
    long total = 0, same = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            bool onControl = false;
            for (const RECT& r : controls) onControl |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (onControl || x >= picture.width || y >= picture.height) continue;
            ++total;
            same += screen.At(x, y) == picture.At(x, y);
        }
    }
    return total ? static_cast<double>(same) / total : 0.0;
}

// The main dialog with the emulator as its library, so that it opens without
// a message.
class WindowSkin : public VeltorDialogTest {
protected:
    // The script runs once the window shows, drawn whole, with the cursor away.
    void RunMainDialog(const std::function<void(CVeltorDlg&)>& script) {
        ParkCursor();
        RunDialogScript(dlg, [&] {
            ::SetForegroundWindow(dlg.m_hWnd);
            ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            PumpFor(200);
            script(dlg);
        });
    }
};

// The program's resources without the two pictures, in use from before the
// dialog is made until after it is gone.
class ResourcesWithoutPictures {
protected:
    ResourceModuleInUse resources{DosPath(VELTOR_NO_PICTURES_DLL)};
};

// Base classes are made in order: the resources are in use when the scene
// makes the dialog.
class WindowSkinWithoutPictures : protected ResourcesWithoutPictures, public VeltorDialogTest {
protected:
    WindowSkinWithoutPictures() : VeltorDialogTest(LibraryFile::Partial) {}
};

}  // namespace

TEST_F(WindowSkin, WindowSizeAndButtonRectanglesComeFromThePictureAndThePlatformMetrics) {
    RunMainDialog([](CVeltorDlg& dlg) {
        const Metrics m;
        const BITMAP picture = PictureSize(IDB_BACKGROUND);
        ASSERT_EQ(picture.bmWidth, 749);
        ASSERT_EQ(picture.bmHeight, 480);
        std::printf("metrics here: D=%d E=%d H=%d M=%d\n", m.frame, m.edge, m.caption, m.menu);

        RECT window;
        dlg.GetWindowRect(&window);
        EXPECT_EQ(window.right - window.left, picture.bmWidth + m.edge + m.frame);
        EXPECT_EQ(window.bottom - window.top, picture.bmHeight + m.menu + m.caption + m.edge + m.frame);

        struct Expected { CImageButton5* button; int id; const char* caption; RECT outer; };
        const Expected expected[] = {
            {&In(dlg).generateUidButton, IDC_GENERATE_UID_BUTTON, "UID 생성하기", {541, 97, 701, 125}},
            {&In(dlg).checkUserIdButton, IDC_CHECK_USER_ID_BUTTON, "User ID 확인", {541, 219, 701, 247}},
            {&In(dlg).readButton, IDC_READ_BUTTON, "Read", {163, 475, 323, 503}},
            {&In(dlg).writeButton, IDC_WRITE_BUTTON, "Write", {423, 475, 583, 503}},
        };
        for (const Expected& e : expected) {
            const RECT r = ClientRectOf(dlg, e.button->m_hWnd);
            EXPECT_EQ(r.left, e.outer.left - m.frame) << e.id;
            EXPECT_EQ(r.top, e.outer.top - m.Top()) << e.id;
            EXPECT_EQ(r.right, e.outer.right - m.frame) << e.id;
            EXPECT_EQ(r.bottom, e.outer.bottom - m.Top()) << e.id;
            EXPECT_EQ(e.button->GetDlgCtrlID(), e.id);
            EXPECT_TRUE(e.button->IsWindowVisible());
            EXPECT_EQ(e.button->GetWindowText(), e.caption);
        }
    });
}

TEST_F(WindowSkin, StartsWithReadWriteAndBlock0Selected) {
    RunMainDialog([](CVeltorDlg& dlg) {
        EXPECT_EQ(In(dlg).readWriteRadio.GetCheck(), BST_CHECKED);
        EXPECT_EQ(In(dlg).readOnlyRadio.GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(In(dlg).blockRadios[0].GetCheck(), BST_CHECKED);
        for (CButton* r : {&In(dlg).blockRadios[1], &In(dlg).blockRadios[2], &In(dlg).blockRadios[3], &In(dlg).blockRadios[4]})
            EXPECT_EQ(r->GetCheck(), BST_UNCHECKED);
    });
}

TEST_F(WindowSkin, ControlColoursMakeTheTwelveLabelsAndRadiosTransparentOnly) {
    RunMainDialog([](CVeltorDlg& dlg) {
        const HBRUSH hollow = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        HDC dc = ::GetDC(dlg.m_hWnd);
        for (CWnd* c : TransparentControls(dlg)) {
            ::SetBkMode(dc, OPAQUE);
            ::SetBkColor(dc, RGB(1, 2, 3));
            auto brush = reinterpret_cast<HBRUSH>(
                dlg.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c->m_hWnd)));
            EXPECT_EQ(brush, hollow) << c->GetDlgCtrlID();
            EXPECT_EQ(::GetBkMode(dc), TRANSPARENT) << c->GetDlgCtrlID();
            EXPECT_EQ(::GetBkColor(dc), RGB(255, 0, 0)) << c->GetDlgCtrlID();
            EXPECT_EQ(::GetTextColor(dc), ::GetSysColor(COLOR_WINDOWTEXT)) << c->GetDlgCtrlID();
        }
        struct Other { UINT message; HWND control; };
        const Other others[] = {
            {WM_CTLCOLOREDIT, In(dlg).seedEdit.m_hWnd},       {WM_CTLCOLOREDIT, In(dlg).dataEdit.m_hWnd},
            {WM_CTLCOLORBTN, In(dlg).readButton.m_hWnd},      {WM_CTLCOLORDLG, dlg.m_hWnd},
            {WM_CTLCOLORBTN, ::GetDlgItem(dlg.m_hWnd, IDC_READ_BUTTON)},
        };
        for (const Other& o : others) {
            ::SetBkMode(dc, OPAQUE);
            auto brush = reinterpret_cast<HBRUSH>(
                dlg.SendMessage(o.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(o.control)));
            EXPECT_NE(brush, hollow) << o.message;
            EXPECT_NE(brush, nullptr) << o.message;
            EXPECT_EQ(::GetBkMode(dc), OPAQUE) << o.message;
        }
        ::ReleaseDC(dlg.m_hWnd, dc);
    });
}

TEST_F(WindowSkin, PictureBehindLabelsAndRadiosEditsOnTheirBackgroundButtonsInTheirFrames) {
    RunMainDialog([](CVeltorDlg& dlg) {
        const Pixels picture = PicturePixels(IDB_BACKGROUND);
        const Pixels strip = PicturePixels(IDB_BUTTON_STRIP);
        const Pixels screen = CaptureScreenOfClient(dlg.m_hWnd);
        // This platform's formula leaves the client area one pixel short of the picture.
        EXPECT_LE(screen.width, picture.width);
        EXPECT_LE(screen.height, picture.height);

        EXPECT_GT(PictureShareOutsideControls(dlg, screen, picture), 0.999);

        // Text and radio circles cover part of each control; a box of its own
        // would cover all of it. Where an image button lies over a control
        // (none should, see WindowLayoutTest), the button is what shows.
        std::vector<RECT> buttons;
        for (CImageButton5* b : ImageButtons(dlg)) buttons.push_back(ClientRectOf(dlg, b->m_hWnd));
        for (CWnd* c : TransparentControls(dlg)) {
            const RECT r = ClientRectOf(dlg, c->m_hWnd);
            long total = 0, same = 0;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    bool underButton = false;
                    for (const RECT& b : buttons) underButton |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                    if (underButton) continue;
                    ++total;
                    same += screen.At(x, y) == picture.At(x, y);
                }
            }
            ASSERT_GT(total, 0);
            EXPECT_GT(static_cast<double>(same) / total, 0.5) << "control " << c->GetDlgCtrlID();
        }

        const Pixels window{1, 1, {::GetSysColor(COLOR_WINDOW)}};
        for (CEdit* e : {&In(dlg).seedEdit, &In(dlg).userIdEdit, &In(dlg).dataEdit}) {
            RECT r = Inset(ClientRectOf(dlg, e->m_hWnd), 3);
            if (e == &In(dlg).dataEdit) r.right -= ::GetSystemMetrics(SM_CXVSCROLL);
            long total = 0, plain = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x, ++total) plain += screen.At(x, y) == window.data[0];
            EXPECT_GT(static_cast<double>(plain) / total, 0.97) << "edit " << e->GetDlgCtrlID();
        }

        // The buttons show frame 0 (Normal) in their caption-free margins.
        for (CImageButton5* b : ImageButtons(dlg)) {
            const RECT r = ClientRectOf(dlg, b->m_hWnd);
            const POINT toStrip{-r.left, -r.top};
            EXPECT_GT(MatchingShare(screen, RECT{r.left, r.top, r.left + 24, r.bottom}, strip, toStrip), 0.99)
                << b->GetDlgCtrlID();
            EXPECT_GT(MatchingShare(screen, RECT{r.right - 24, r.top, r.right, r.bottom}, strip, toStrip), 0.99)
                << b->GetDlgCtrlID();
        }
    });
}

TEST_F(WindowSkin, CoveredThenUncoveredWindowShowsThePictureAgain) {
    RunMainDialog([](CVeltorDlg& dlg) {
        const Pixels picture = PicturePixels(IDB_BACKGROUND);
        RECT client;
        dlg.GetClientRect(&client);
        POINT origin{0, 0};
        ::ClientToScreen(dlg.m_hWnd, &origin);
        // A magenta window over most of the client area.
        const COLORREF coverColour = RGB(255, 0, 255);
        CBrush coverBrush;
        coverBrush.CreateSolidBrush(coverColour);
        WNDCLASSA cls{};
        cls.lpfnWndProc = ::DefWindowProcA;
        cls.hInstance = ::GetModuleHandleA(nullptr);
        cls.hbrBackground = coverBrush;
        cls.lpszClassName = "VeltorTestCover";
        ::RegisterClassA(&cls);
        HWND cover = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls.lpszClassName, "", WS_POPUP,
                                       origin.x + 20, origin.y + 20, client.right - 40, client.bottom - 40,
                                       nullptr, nullptr, cls.hInstance, nullptr);
        ASSERT_NE(cover, nullptr);
        ::ShowWindow(cover, SW_SHOWNOACTIVATE);
        ::UpdateWindow(cover);
        PumpFor(200);
        const Pixels covered = CaptureScreenOfClient(dlg.m_hWnd);
        ASSERT_EQ(covered.At(client.right / 2, client.bottom - 60), coverColour) << "the cover is not on screen";
        ASSERT_LT(PictureShareOutsideControls(dlg, covered, picture), 0.5);

        ::DestroyWindow(cover);
        ::UnregisterClassA(cls.lpszClassName, cls.hInstance);
        PumpFor(300);
        const Pixels uncovered = CaptureScreenOfClient(dlg.m_hWnd);
        EXPECT_GT(PictureShareOutsideControls(dlg, uncovered, picture), 0.999);
        for (CImageButton5* b : ImageButtons(dlg)) {
            const RECT r = ClientRectOf(dlg, b->m_hWnd);
            EXPECT_NE(uncovered.At(r.left + 5, r.top + 5), coverColour) << b->GetDlgCtrlID();
        }
    });
}

TEST_F(WindowSkin, LabelsAndRadiosRepaintedOnTheirOwnLookTheSame) {
    // A radio repaints itself when the mouse comes and goes; a label when its
    // text is set. Each repaint without the picture behind would draw the text
    // over itself again and make it bolder.
    RunMainDialog([](CVeltorDlg& dlg) {
        const Pixels before = CaptureScreenOfClient(dlg.m_hWnd);
        for (int i = 0; i < 3; ++i) {
            for (CWnd* c : TransparentControls(dlg))
                ::RedrawWindow(c->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpFor(50);
        }
        const Pixels after = CaptureScreenOfClient(dlg.m_hWnd);
        for (CWnd* c : TransparentControls(dlg)) {
            const RECT r = ClientRectOf(dlg, c->m_hWnd);
            long changed = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) changed += before.At(x, y) != after.At(x, y);
            EXPECT_EQ(changed, 0) << "control " << c->GetDlgCtrlID();
        }
    });
}

// Without its pictures the window is sized to its frame, caption and menu bar
// alone, and the image buttons show their plain fallback face.
TEST_F(WindowSkinWithoutPictures, FrameSizedWindowAndFallbackButtons) {
    ASSERT_NE(resources.module, nullptr);
    RunDialogScript(dlg, [&] {
        const Metrics m;
        RECT window;
        dlg.GetWindowRect(&window);
        EXPECT_EQ(window.right - window.left, m.edge + m.frame);
        EXPECT_EQ(window.bottom - window.top, m.menu + m.caption + m.edge + m.frame);
        EXPECT_EQ(In(dlg).backgroundBitmap.GetSafeHandle(), nullptr);
        EXPECT_EQ(In(dlg).backgroundInfo.bmWidth, 0);

        // The buttons exist and paint the fallback face: grey inside a black
        // outline. The window is made large enough to show one first.
        CImageButton5& read = In(dlg).readButton;
        ASSERT_NE(read.m_hWnd, nullptr);
        dlg.MoveWindow(0, 0, 800, 600);
        read.Invalidate(FALSE);
        read.UpdateWindow();
        PumpFor(100);
        Pixels face = CaptureClient(read.m_hWnd);
        EXPECT_EQ(face.At(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(face.At(2, 2), RGB(212, 208, 200));
    });
}
