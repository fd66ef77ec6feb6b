/*
 * Drives a real image button with synthetic mouse input and checks the state it keeps, the strip
 * frame it paints and the clicks its parent receives. Tests that need a window go through
 * RunInHost, which opens a ButtonHost, lets Prepare create the button and hands the host to the
 * test's script. FrameShown ties state to picture by comparing a capture of the button with the
 * strip resource. The scripts depend on the input helpers pumping messages, so that a state can be
 * read right after a move or press.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScreenInput.h"
#include "TestSupport.h"
#include "framework/Dialog.h"
#include "res/resource.h"
#include "ui/ImageButton5.h"

namespace {

constexpr UINT kButtonId = 4100;
constexpr RECT kButtonRect{150, 100, 310, 128};  // one frame, 160 x 28
// Points in the host's client area.
constexpr POINT kInside{230, 114};
// Straight below kInside, 72 pixels under the button's bottom edge at 128: off the button but
// still over the host.
constexpr POINT kOutside{230, 200};
constexpr POINT kElsewhere{60, 200};

// Lets the tests read what the button keeps.
class ProbeButton : public CImageButton5 {
public:
    using CImageButton5::caption;
    using CImageButton5::drawText;
    using CImageButton5::font;
    using CImageButton5::frames;
    using CImageButton5::isPressed;
    using CImageButton5::isTracking;
    using CImageButton5::state;
    using CImageButton5::stripLoaded;
    using CImageButton5::textColor;
};

// A plain dialog (the About template, emptied and enlarged) holding one image
// button, counting the clicks that reach it as BN_CLICKED.
class ButtonHost : public CDialog {
public:
    ButtonHost() : CDialog(IDD_ABOUTBOX) {}
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    void OnButtonClicked() {
        ++clicks;
        stateAtClick = button.state;
    }

    // Empties the dialog, makes room around the button and creates it.
    void Prepare(const char* caption = "OK", bool loadStrip = true) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::ShowWindow(child, SW_HIDE);
        ::SetWindowPos(m_hWnd, HWND_TOP, 100, 100, 480, 260, SWP_SHOWWINDOW);
        ASSERT_TRUE(button.Create(nullptr, caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButtonRect, this, kButtonId));
        if (loadStrip) button.LoadStrip();
        ::UpdateWindow(m_hWnd);
        PumpFor(60);
        // Starts each script with the cursor off the button, so that the first move to kInside is
        // a real entry.
        ASSERT_TRUE(MoveCursorTo(m_hWnd, kElsewhere));
    }

    ProbeButton button;
    int clicks = 0;
    // The look when the click arrived, right after the release. (Releasing the
    // capture can make the platform queue a mouse move of its own, which then
    // shows Hover over the resting cursor.)
    ImageButtonState stateAtClick = ImageButtonState::Disabled;
};
const MessageMapEntry kHostEntries[] = {
    OnCommand<&ButtonHost::OnButtonClicked>(kButtonId, BN_CLICKED),
};
const MessageMap ButtonHost::messageMap = MakeMessageMap(&CDialog::messageMap, kHostEntries);

// The cursor is parked before the window opens so that it cannot start out over the button. Each
// call has a host of its own, so clicks begin at 0 with a new button.
void RunInHost(const std::function<void(ButtonHost&)>& script, const char* caption = "OK", bool loadStrip = true) {
    ParkCursor();
    ButtonHost host;
    RunDialogScript(host, [&] {
        host.Prepare(caption, loadStrip);
        script(host);
    });
}

// Share of the button's caption-free margins that show frame `index` of the strip.
double FrameShown(ProbeButton& button, int index) {
    CBitmap strip;
    strip.LoadBitmap(IDB_BUTTON_STRIP);
    Pixels frames = BitmapPixels(strip);
    Pixels face = CaptureClient(button.m_hWnd);
    // Frames lie side by side, 160 pixels each: for index 3 the shift is 480, so face pixel (10,
    // 5) is compared with strip pixel (490, 5).
    const POINT shift{index * 160, 0};
    // Columns 0 to 39 and 120 to 159 stay clear of the centred caption, which would otherwise
    // count as a mismatch.
    double left = MatchingShare(face, RECT{0, 0, 40, 28}, frames, shift);
    double right = MatchingShare(face, RECT{120, 0, 160, 28}, frames, shift);
    return (left + right) / 2;
}

}  // namespace

TEST(ImageButton, CreatesAnOwnerDrawButtonAndKeepsItsCaption) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        char cls[32] = {};
        ::GetClassNameA(b.m_hWnd, cls, sizeof cls);
        EXPECT_STREQ(cls, "Button");
        // The button type is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole.
        EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
        EXPECT_EQ(b.GetDlgCtrlID(), static_cast<int>(kButtonId));
        RECT r;
        b.GetClientRect(&r);
        EXPECT_EQ(r.right, 160);
        EXPECT_EQ(r.bottom, 28);
        EXPECT_EQ(b.caption, "OK");
        EXPECT_TRUE(b.drawText);

        // A later window text is not what the button draws.
        b.SetWindowText("Other");
        EXPECT_EQ(b.caption, "OK");
        // A second Create on the same object fails and changes nothing.
        RECT elsewhere{0, 0, 160, 28};
        EXPECT_FALSE(b.Create(nullptr, "Again", WS_CHILD, elsewhere, &host, kButtonId + 1));
        EXPECT_EQ(b.caption, "OK");

        EXPECT_TRUE(b.stripLoaded);
        EXPECT_EQ(b.frames[0].right, 160);
        EXPECT_EQ(b.frames[4].left, 640);
        EXPECT_EQ(b.frames[4].bottom, 28);
    });
}

// Needs no window, as the runtime class belongs to the C++ object. The base is compared by
// address, and a null result from CreateObject shows that the class cannot be made by name.
TEST(ImageButton, RunTimeClassIsCImageButton5BasedOnCWndAndNotCreatableByName) {
    CImageButton5 button;
    const CRuntimeClass* rc = button.GetRuntimeClass();
    EXPECT_STREQ(rc->className, "CImageButton5");
    EXPECT_EQ(rc->baseClass, &CWnd::classCWnd);
    EXPECT_EQ(rc->CreateObject(), nullptr);
    EXPECT_TRUE(button.IsKindOf(&CWnd::classCWnd));
}

TEST(ImageButton, CaptionFontIsMadeEvenWithoutCaptionAndShowsHangul) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the list without a common type.
    for (const char* caption : {static_cast<const char*>(nullptr), ""}) {
        RunInHost(
            [](ButtonHost& host) {
                ProbeButton& b = host.button;
                EXPECT_EQ(b.caption, "");
                EXPECT_FALSE(b.drawText);
                ASSERT_TRUE(b.font.GetSafeHandle());
                LOGFONTA lf{};
                b.font.GetObject(sizeof lf, &lf);
                // A positive lfHeight asks for the height of the character cell; a negative one
                // would ask for the character height without internal leading.
                EXPECT_EQ(lf.lfHeight, 15);
                EXPECT_EQ(lf.lfCharSet, HANGEUL_CHARSET);
                // Whatever face stands in for Fixedsys here, it draws Hangul.
                HDC dc = ::GetDC(b.m_hWnd);
                HGDIOBJ old = ::SelectObject(dc, b.font.GetSafeHandle());
                // Asks about the font the context really uses, while the LOGFONT above only
                // repeats the request.
                EXPECT_EQ(::GetTextCharset(dc), HANGEUL_CHARSET);
                ::SelectObject(dc, old);
                ::ReleaseDC(b.m_hWnd, dc);
                // Only the frame shows, across the whole face.
                CBitmap strip;
                strip.LoadBitmap(IDB_BUTTON_STRIP);
                // With no caption the middle can be compared too. Exactly 1.0 means that all 160 x
                // 28 = 4480 pixels match; an empty comparison would give 0.0.
                EXPECT_EQ(MatchingShare(CaptureClient(b.m_hWnd), RECT{0, 0, 160, 28}, BitmapPixels(strip), POINT{0, 0}),
                          1.0);
            },
            caption);
    }
}

TEST(ImageButton, PressDragOutAndBackReleaseInsideClicksOnceAndHoldsTheCapture) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        EXPECT_EQ(b.state, ImageButtonState::Hover);
        // The two margins hold 2240 pixels, so a share above 0.99 allows up to 22 that differ. The
        // expected frame is the state's number: Hover is 2, Pressed is 3.
        EXPECT_GT(FrameShown(b, 2), 0.99);
        LeftButtonDown();
        EXPECT_EQ(b.state, ImageButtonState::Pressed);
        // The press takes the capture, which sends the later moves to the button even when the
        // cursor is over the host.
        EXPECT_EQ(::GetCapture(), b.m_hWnd);
        EXPECT_GT(FrameShown(b, 3), 0.99);
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kOutside));
        // While the press is held, leaving the button changes Pressed to Hover, not to Normal;
        // coming back restores Pressed.
        EXPECT_EQ(b.state, ImageButtonState::Hover);
        EXPECT_EQ(::GetCapture(), b.m_hWnd);
        EXPECT_GT(FrameShown(b, 2), 0.99);
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        EXPECT_EQ(b.state, ImageButtonState::Pressed);
        EXPECT_EQ(::GetCapture(), b.m_hWnd);
        LeftButtonUp();
        EXPECT_EQ(host.clicks, 1);
        EXPECT_EQ(host.stateAtClick, ImageButtonState::Normal);
        EXPECT_FALSE(b.isPressed);
        EXPECT_EQ(::GetCapture(), nullptr);
        // The state may be Normal or already Hover again by now, so the picture is compared with
        // whatever state the button holds.
        EXPECT_GT(FrameShown(b, static_cast<int>(b.state)), 0.99);
    });
}

TEST(ImageButton, PressInsideReleaseOutsideGivesNoClick) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        LeftButtonDown();
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kOutside));
        LeftButtonUp();
        // A release outside ends the press and gives up the capture without a click.
        EXPECT_EQ(host.clicks, 0);
        EXPECT_EQ(::GetCapture(), nullptr);
        // The press gave the button the focus; the release outside still shows Normal.
        EXPECT_EQ(::GetFocus(), b.m_hWnd);
        EXPECT_EQ(b.state, ImageButtonState::Normal);
    });
}

TEST(ImageButton, PressElsewhereReleaseOverTheButtonClicksOnce) {
    RunInHost([](ButtonHost& host) {
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kElsewhere));
        // This press lands on the host, so the button has seen no press when the release arrives
        // over it. The release alone must count as the click.
        LeftButtonDown();
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        LeftButtonUp();
        EXPECT_EQ(host.clicks, 1);
        EXPECT_EQ(::GetCapture(), nullptr);
    });
}

TEST(ImageButton, EveryReleaseOfQuickClicksClicksOnce) {
    // The second press of a quick pair arrives as a double-click, which the
    // standard class does not hold as a press of its own.
    RunInHost([](ButtonHost& host) {
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        LeftButtonDown();
        LeftButtonUp();
        LeftButtonDown();
        LeftButtonUp();
        EXPECT_EQ(host.clicks, 2);
    });
}

TEST(ImageButton, ClickAtRestEndsNormalAndTheNextMoveHoversAgain) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        LeftButtonDown();
        LeftButtonUp();
        EXPECT_EQ(host.clicks, 1);
        EXPECT_EQ(host.stateAtClick, ImageButtonState::Normal);
        // The click left the look at Normal with the cursor still over the button; it takes a new
        // move to bring Hover back. At x 235 the cursor is still inside 150 to 310.
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, POINT{kInside.x + 5, kInside.y}));
        EXPECT_EQ(b.state, ImageButtonState::Hover);
        EXPECT_TRUE(b.isTracking);
    });
}

TEST(ImageButton, LeavingShowsFocusedWithTheFocusNormalWithoutAndDisabledWhenDisabled) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        // The platform notices the cursor leaving on its own polling timer,
        // which can lag behind the move.
        auto leave = [&] {
            EXPECT_TRUE(MoveCursorTo(host.m_hWnd, kOutside));
            // isTracking falls when the leave notification arrives, so waiting for it keeps the
            // state checks after leave() independent of that timer's delay.
            EXPECT_TRUE(PumpUntil([&] { return !b.isTracking; })) << "no leave notification";
        };
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        EXPECT_TRUE(b.isTracking);
        leave();
        EXPECT_EQ(b.state, ImageButtonState::Normal);

        b.SetFocus();
        PumpFor(60);
        EXPECT_EQ(b.state, ImageButtonState::Focused);
        EXPECT_EQ(b.textColor, 0x00EE8269u);
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        EXPECT_EQ(b.state, ImageButtonState::Hover);
        leave();
        EXPECT_EQ(b.state, ImageButtonState::Focused);
        EXPECT_GT(FrameShown(b, 1), 0.99);

        b.EnableWindow(FALSE);
        PumpFor(60);
        EXPECT_EQ(b.state, ImageButtonState::Disabled);
        EXPECT_GT(FrameShown(b, 4), 0.99);
        // A pass over the disabled button must neither bring Hover nor leave Normal behind.
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kOutside));
        EXPECT_EQ(b.state, ImageButtonState::Disabled);
    });
}

TEST(ImageButton, EnablingShowsNormalEvenWithFocusAndCursorOver) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        b.SetFocus();
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        // Focus and cursor are both in place before the button is switched off, so either could
        // bring Focused or Hover when it comes back. Enabling must show Normal all the same.
        b.EnableWindow(FALSE);
        PumpFor(60);
        EXPECT_EQ(b.state, ImageButtonState::Disabled);
        b.EnableWindow(TRUE);
        PumpFor(60);
        EXPECT_EQ(b.state, ImageButtonState::Normal);
        EXPECT_GT(FrameShown(b, 0), 0.99);
    });
}

TEST(ImageButton, WithoutStripPaintShowsTheGreyFaceWithOutlineAndCaption) {
    RunInHost(
        [](ButtonHost& host) {
            ProbeButton& b = host.button;
            EXPECT_FALSE(b.stripLoaded);
            ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kElsewhere));
            // Run twice, for the enabled and the disabled button; the text in when tells the two
            // apart in a failure.
            auto checkFace = [&](const char* when) {
                Pixels face = CaptureClient(b.m_hWnd);
                const COLORREF grey = RGB(212, 208, 200);
                for (int x = 0; x < 160; ++x) {
                    EXPECT_EQ(face.At(x, 0), 0u) << when << " top outline at " << x;
                    EXPECT_EQ(face.At(x, 27), 0u) << when << " bottom outline at " << x;
                }
                for (int y = 0; y < 28; ++y) {
                    EXPECT_EQ(face.At(0, y), 0u) << when << " left outline at " << y;
                    EXPECT_EQ(face.At(159, y), 0u) << when << " right outline at " << y;
                }
                int greyCount = 0, ink = 0;
                for (int y = 1; y < 27; ++y)
                    for (int x = 1; x < 159; ++x) (face.At(x, y) == grey ? greyCount : ink)++;
                // The inner face has 158 x 26 = 4108 pixels; eight tenths of that, cut to a whole
                // number, is 3286, and the grey must exceed it.
                EXPECT_GT(greyCount, 158 * 26 * 8 / 10) << when;
                EXPECT_GT(ink, 20) << when << ": the caption is drawn";
                // The caption stands centred from row 7 on: nothing above it.
                for (int y = 1; y < 7; ++y)
                    for (int x = 1; x < 159; ++x) EXPECT_EQ(face.At(x, y), grey) << when << " at " << x << "," << y;
            };
            ::RedrawWindow(b.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpFor(60);
            checkFace("painted");
            // A redraw outside a paint request shows the same face.
            b.EnableWindow(FALSE);
            PumpFor(60);
            EXPECT_EQ(b.state, ImageButtonState::Disabled);
            checkFace("redrawn");
        },
        "Fallback", false);
}

TEST(ImageButton, OtherQueuedKindsRunOnlyTheCommonStepAndAreNeverConsumed) {
    RunInHost([](ButtonHost& host) {
        ProbeButton& b = host.button;
        ASSERT_TRUE(MoveCursorTo(host.m_hWnd, kInside));
        ASSERT_EQ(b.state, ImageButtonState::Hover);
        RECT r;
        b.GetWindowRect(&r);
        // Screen coordinates, as MSG carries them: one point in the button, the other 40 pixels
        // below its bottom edge.
        const POINT inside{r.left + 10, r.top + 10}, outside{r.left + 10, r.bottom + 40};
        for (UINT kind : {WM_KEYDOWN, WM_LBUTTONDBLCLK, WM_TIMER, WM_PAINT}) {
            MSG msg{b.m_hWnd, kind, 0, 0, 0, inside};
            // The messages are handed straight to the filter and never dispatched, so only its own
            // work shows. False lets the message go on to its window.
            EXPECT_FALSE(b.PreTranslateMessage(&msg)) << kind;
            EXPECT_EQ(b.state, ImageButtonState::Hover) << kind;
            EXPECT_FALSE(b.isPressed) << kind;
            EXPECT_EQ(::GetCapture(), nullptr) << kind;
        }
        MSG away{b.m_hWnd, WM_LBUTTONDBLCLK, 0, 0, 0, outside};
        EXPECT_FALSE(b.PreTranslateMessage(&away));
        // The real cursor still rests on the button, so Normal can only come from the point in the
        // message.
        EXPECT_EQ(b.state, ImageButtonState::Normal);
        EXPECT_TRUE(b.isTracking) << "only a leave notification clears the pending flag";
    });
}
