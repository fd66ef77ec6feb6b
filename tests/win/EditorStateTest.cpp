// The window's editing data on the real dialog: the exchange with the edits,
// the seed counter, the protection mode and the switching of blocks.

#include <vector>

#include "VeltorDialogFixture.h"
#include "editor/EditorMessages.h"
#include "framework/DataExchange.h"

namespace {

using EditorStateTest = VeltorDialogTest;

// BM_CLICK is sent rather than posted, so the button has handled the click before the pump takes
// what is left in the queue.
void Click(CButton& radio) {
    ::SendMessageA(radio.m_hWnd, BM_CLICK, 0, 0);
    PumpMessages();
}

// The pixels of a rectangle of the window's client area as the screen shows them.
std::vector<COLORREF> Pixels(HWND hwnd, const RECT& r) {
    // Row by row from the top left, with the right and bottom edges left out, so two calls with
    // the same rectangle can be compared element by element.
    std::vector<COLORREF> pixels;
    HDC dc = ::GetDC(hwnd);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(::GetPixel(dc, x, y));
    ::ReleaseDC(hwnd, dc);
    return pixels;
}

// GetWindowRect answers in screen coordinates. The count of 2 makes MapWindowPoints treat the RECT
// as two points, so both corners are moved into the parent's client area.
RECT ClientRectOf(HWND child, HWND parent) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

TEST_F(EditorStateTest, SeedCounterFollowsTheSeedUpToItsLimit) {
    Run([&] {
        HWND seed = In(dlg).seedEdit.m_hWnd;
        HWND label = In(dlg).seedCountLabel.m_hWnd;
        EXPECT_EQ(Text(label), "SEED Code (0/64bytes)");
        // Exactly at the limit: 64 single-byte characters must be accepted without a message.
        Type(seed, std::wstring(64, L'q'));
        EXPECT_EQ(Text(label), "SEED Code (64/64bytes)");
        EXPECT_TRUE(boxes.boxes.empty());

        Type(seed, L"r");
        // The 65th character is refused as a whole: state, label and text keep the 64 characters,
        // and one message box tells the user.
        EXPECT_EQ(In(dlg).editor.seedText, std::string(64, 'q'));
        EXPECT_EQ(Text(label), "SEED Code (64/64bytes)");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, kSeedMaxMessage);
        EXPECT_EQ(boxes.boxes[0].icon, "exclamation");
        EXPECT_EQ(boxes.boxes[0].buttons, std::vector<int>{IDOK});

        ::SendMessageA(seed, EM_SETSEL, 0, -1);
        // With the whole text selected, one backspace empties the edit and the counter must fall
        // from 64 straight to 0.
        Type(seed, L"\b");
        EXPECT_EQ(In(dlg).editor.seedText, "");
        EXPECT_EQ(Text(label), "SEED Code (0/64bytes)");
    });
}

TEST_F(EditorStateTest, SeedCounterLeavesNoTraceOfTheOldCount) {
    // The label is drawn without a background; whatever the old count left on
    // screen must be painted over when the count changes.
    Run([&] {
        HWND seed = In(dlg).seedEdit.m_hWnd;
        const RECT label = ClientRectOf(In(dlg).seedCountLabel.m_hWnd, dlg.m_hWnd);
        Type(seed, std::wstring(10, L'q'));
        ::UpdateWindow(dlg.m_hWnd);
        PumpMessages();
        Type(seed, L"\b");  // "(10/64bytes)" becomes "(9/64bytes)"
        ::UpdateWindow(dlg.m_hWnd);
        PumpMessages();
        // These pixels must be read before the forced redraw below, which would wipe out the very
        // remains the test looks for.
        const std::vector<COLORREF> afterChange = Pixels(dlg.m_hWnd, label);

        ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpMessages();
        // The full repaint serves as the reference picture: any pixel left over from the longer
        // "(10/64bytes)" makes the two differ.
        EXPECT_TRUE(afterChange == Pixels(dlg.m_hWnd, label));
    });
}

TEST_F(EditorStateTest, UserIdEditKeepsTheStateCurrent) {
    Run([&] {
        Type(In(dlg).userIdEdit.m_hWnd, L"12345");
        // No UpdateData call is made here, so the typing alone has to bring the text into the
        // state.
        EXPECT_EQ(In(dlg).editor.userIdText, "12345");
    });
}

TEST_F(EditorStateTest, EachBlockKeepsItsOwnText) {
    Run([&] {
        HWND data = In(dlg).dataEdit.m_hWnd;
        Click(In(dlg).blockRadios[2]);
        EXPECT_EQ(In(dlg).editor.currentBlock, 2);
        // The typed Return is stored by the edit as a line break of two characters, which is why
        // "\r" comes back as "\r\n" below.
        Type(data, L"둘\rtwo");
        Click(In(dlg).blockRadios[0]);
        EXPECT_EQ(In(dlg).editor.currentBlock, 0);
        // Block 0 has no text yet, so switching to it must clear what block 2 showed.
        EXPECT_EQ(Text(data), "");
        Type(data, L"zero");
        Click(In(dlg).blockRadios[2]);
        EXPECT_EQ(Text(data), "둘\r\ntwo");
        // The current block's text is held twice, in dataText and in its blockTexts entry, and the
        // two must agree after a switch.
        EXPECT_EQ(In(dlg).editor.dataText, "둘\r\ntwo");
        EXPECT_EQ(In(dlg).editor.blockTexts[0], "zero");
        EXPECT_EQ(In(dlg).editor.blockTexts[2], "둘\r\ntwo");

        // The radio of the current block sets the same text again and changes nothing.
        const auto before = In(dlg).editor.blockTexts;
        Click(In(dlg).blockRadios[2]);
        EXPECT_EQ(In(dlg).editor.currentBlock, 2);
        EXPECT_EQ(In(dlg).editor.dataText, "둘\r\ntwo");
        EXPECT_EQ(In(dlg).editor.blockTexts, before);
        EXPECT_EQ(Text(data), "둘\r\ntwo");
        EXPECT_TRUE(boxes.boxes.empty());
    });
}

TEST_F(EditorStateTest, ReadOnlyThenReadWriteLeavesProtectModeZero) {
    Run([&] {
        // The seed is there to show that changing the mode leaves the other editing data alone.
        Type(In(dlg).seedEdit.m_hWnd, L"seed");
        Click(In(dlg).readOnlyRadio);
        EXPECT_EQ(In(dlg).editor.protectMode, ProtectMode::ReadOnly);
        Click(In(dlg).readWriteRadio);
        EXPECT_EQ(In(dlg).editor.protectMode, ProtectMode::ReadWrite);
        EXPECT_EQ(In(dlg).editor.seedText, "seed");
        EXPECT_EQ(Text(In(dlg).seedEdit.m_hWnd), "seed");
    });
}

TEST_F(EditorStateTest, OverlongBlockTextFromTheProgramStopsTheExchangeAtTheDataEdit) {
    // A configuration file written elsewhere can bring 513 bytes into a block.
    const std::string overlong(513, 'z');
    Run([&] {
        HWND data = In(dlg).dataEdit.m_hWnd;
        Type(In(dlg).seedEdit.m_hWnd, L"s");
        Type(In(dlg).userIdEdit.m_hWnd, L"7");
        In(dlg).editor.dataText = overlong;
        In(dlg).editor.blockTexts[0] = overlong;
        dlg.UpdateData(FALSE);
        EXPECT_EQ(Text(data), overlong);  // text set by the program is not cut
        EXPECT_TRUE(boxes.boxes.empty());

        // Texts the exchange has not copied yet.
        ::SetWindowTextA(In(dlg).seedEdit.m_hWnd, "seed");
        ::SetWindowTextA(In(dlg).userIdEdit.m_hWnd, "42");
        boxes.boxes.clear();
        // Setting the window texts above may already have updated the state through EN_CHANGE.
        // Clearing the members afterwards means that the values checked below come from
        // UpdateData(TRUE).
        In(dlg).editor.seedText.clear();
        In(dlg).editor.userIdText.clear();
        In(dlg).editor.dataText.clear();
        // An empty selection and the focus on another edit, so that the later checks prove the
        // failed exchange itself moved the focus and selected the text.
        In(dlg).dataEdit.SetSel(0, 0);
        In(dlg).seedEdit.SetFocus();

        EXPECT_FALSE(dlg.UpdateData(TRUE));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, FormatStringTooLong(512));
        EXPECT_EQ(boxes.boxes[0].text, "512자 이내로 입력하십시오.");
        EXPECT_EQ(boxes.boxes[0].icon, "exclamation");
        EXPECT_EQ(boxes.boxes[0].buttons, std::vector<int>{IDOK});
        // Seed and user ID come before the data edit in the exchange, so both are copied although
        // the call returns FALSE.
        EXPECT_EQ(In(dlg).editor.seedText, "seed");
        EXPECT_EQ(In(dlg).editor.userIdText, "42");
        // The text is copied before its length is checked: 513 bytes reach dataText even though
        // the limit of 512 rejects them.
        EXPECT_EQ(In(dlg).editor.dataText, overlong);
        EXPECT_EQ(::GetFocus(), data);
        // Start values that differ from the expected 0 and 513, so a query that wrote nothing
        // would fail the checks.
        DWORD start = 1, end = 0;
        ::SendMessageA(data, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 513u);

        // Typing cannot make it longer.
        boxes.boxes.clear();
        ::SendMessageA(data, EM_SETSEL, 513, 513);
        // The caret was put at 513 with nothing selected; otherwise the key would replace the
        // selected text instead of adding to it.
        Type(data, L"z");
        EXPECT_EQ(Text(data), overlong);
        EXPECT_EQ(Shown(kDataMaxMessage), 1);
    });
}

TEST_F(EditorStateTest, OverlongSeedStopsTheExchangeBeforeTheLaterEdits) {
    Run([&] {
        ::SetWindowTextA(In(dlg).userIdEdit.m_hWnd, "42");
        In(dlg).editor.seedText = std::string(65, 's');
        In(dlg).editor.userIdText.clear();
        // This loads the 65-byte seed, and also empties the user ID edit, so "42" has to be set
        // once more below.
        dlg.UpdateData(FALSE);
        ::SetWindowTextA(In(dlg).userIdEdit.m_hWnd, "42");  // EN_CHANGE copies it
        // The edit now holds "42" while the state holds nothing. If the exchange went on past the
        // seed, the state would be filled and the check below would fail.
        In(dlg).editor.userIdText.clear();
        ::SetWindowTextA(In(dlg).dataEdit.m_hWnd, "data");
        In(dlg).editor.dataText.clear();
        boxes.boxes.clear();

        EXPECT_FALSE(dlg.UpdateData(TRUE));
        // One message in all: the seed's limit of 64 is reported and the data edit is not reached.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{FormatStringTooLong(64)});
        EXPECT_EQ(In(dlg).editor.seedText, std::string(65, 's'));
        EXPECT_EQ(In(dlg).editor.userIdText, "");  // not read
        EXPECT_EQ(In(dlg).editor.dataText, "");
        EXPECT_EQ(::GetFocus(), In(dlg).seedEdit.m_hWnd);
    });
}

TEST_F(EditorStateTest, ChangeNotificationsDuringAnExchangeAreDropped) {
    Run([&] {
        // Loading texts into the edits raises EN_CHANGE in each; none of the
        // handlers runs, now or later.
        In(dlg).editor.seedText = "abc";
        In(dlg).editor.dataText = "only shown";
        dlg.UpdateData(FALSE);
        // Pumping gives a notification that was merely put off the chance to run before the
        // checks.
        PumpMessages();
        EXPECT_EQ(Text(In(dlg).seedEdit.m_hWnd), "abc");
        EXPECT_EQ(Text(In(dlg).dataEdit.m_hWnd), "only shown");
        // Had the seed's handler run, the label would read 3 for "abc"; the old 0 shows that it
        // did not.
        EXPECT_EQ(Text(In(dlg).seedCountLabel.m_hWnd), "SEED Code (0/64bytes)");
        // In the same way, the data edit's handler would have copied "only shown" into the current
        // block.
        EXPECT_EQ(In(dlg).editor.blockTexts[0], "");

        // Outside an exchange the same change is handled.
        ::SetWindowTextA(In(dlg).seedEdit.m_hWnd, "abcd");
        EXPECT_EQ(Text(In(dlg).seedCountLabel.m_hWnd), "SEED Code (4/64bytes)");
    });
}
