// Typing limits in bytes of code page 949 on the real dialog's edits: the seed
// edit (single line, 64 bytes) and the data edit (multi-line, 512 bytes, no
// automatic vertical scrolling). Each refusal must reach the dialog as
// EN_MAXTEXT, which shows that edit's maximum message.

#include <cstring>
#include <vector>

#include "VeltorDialogFixture.h"
#include "editor/EditorMessages.h"

namespace {

using ByteLimitEditTest = VeltorDialogTest;

void PutOnClipboard(HWND owner, const std::string& ansi) {
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    std::memcpy(::GlobalLock(mem), ansi.c_str(), ansi.size() + 1);
    ::GlobalUnlock(mem);
    ::SetClipboardData(CF_TEXT, mem);
    ::CloseClipboard();
}

// Real keyboard input of Unicode characters, through the dialog's modal loop.
void TypeOnKeyboard(const std::wstring& text) {
    std::vector<INPUT> in;
    for (wchar_t c : text) {
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = c;
            i.ki.dwFlags = KEYEVENTF_UNICODE | up;
            in.push_back(i);
        }
    }
    ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    PumpMessages(100);
}

}  // namespace

TEST_F(ByteLimitEditTest, ThirtyTwoHangulSyllablesFillTheSeedAndTheNextIsRefused) {
    Run([&] {
        HWND seed = In(dlg).seedEdit.m_hWnd;
        std::wstring typed;
        std::string bytes;
        for (int i = 0; i < 16; ++i) {
            typed += L"한글";
            bytes += "한글";
        }
        Type(seed, typed);
        EXPECT_EQ(Text(seed), bytes);  // whole syllables, not "??" pairs
        EXPECT_EQ(Shown(kSeedMaxMessage), 0);
        Type(seed, L"가");
        EXPECT_EQ(Text(seed), bytes);
        EXPECT_EQ(Shown(kSeedMaxMessage), 1);
        EXPECT_EQ(Text(In(dlg).seedCountLabel.m_hWnd), "SEED Code (64/64bytes)");
    });
}

TEST_F(ByteLimitEditTest, ADoubleByteCharacterGoesInWholeOrNotAtAll) {
    struct Case {
        size_t prefill;  // Latin letters set by the program
        DWORD selStart, selEnd;
        std::string expected;
        int maxMessages;
    };
    const std::string a62(62, 'a'), a63(63, 'a'), a64(64, 'a');
    const Case cases[] = {
        {62, 62, 62, a62 + "가", 0},  // exactly two bytes free
        {63, 63, 63, a63, 1},         // one byte free: refused, no half character
        {64, 0, 64, "가", 0},         // replacing the selection makes room
        {64, 0, 1, a64, 1},           // one byte selected is not enough
    };
    Run([&] {
        HWND seed = In(dlg).seedEdit.m_hWnd;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "prefill " << c.prefill << ", selection " << c.selStart << "-"
                                            << c.selEnd);
            boxes.boxes.clear();
            ::SetWindowTextA(seed, std::string(c.prefill, 'a').c_str());
            ::SendMessageA(seed, EM_SETSEL, c.selStart, c.selEnd);
            Type(seed, L"가");
            EXPECT_EQ(Text(seed), c.expected);
            EXPECT_EQ(Shown(kSeedMaxMessage), c.maxMessages);
        }
    });
}

TEST_F(ByteLimitEditTest, HangulTypedOnTheKeyboardArrivesWholeAndCountsTwoBytes) {
    Run([&] {
        ::SetForegroundWindow(dlg.m_hWnd);
        In(dlg).seedEdit.SetFocus();
        TypeOnKeyboard(L"한글 ab");
        EXPECT_EQ(Text(In(dlg).seedEdit.m_hWnd), "한글 ab");
        EXPECT_EQ(In(dlg).editor.seedText, "한글 ab");
        EXPECT_EQ(Text(In(dlg).seedCountLabel.m_hWnd), "SEED Code (7/64bytes)");
    });
}

TEST_F(ByteLimitEditTest, PastedAndReplacedTextBeyondTheLimitIsRefusedWhole) {
    // 60 bytes in the seed edit leave 4: two Hangul syllables fit, three do not
    // (a count of characters would let all three in).
    enum Route { PasteMessage, CtrlV, ShiftInsert, ReplaceSel };
    const std::string start(60, 'a');
    Run([&] {
        HWND seed = In(dlg).seedEdit.m_hWnd;
        auto insert = [&](Route route, const std::string& text) {
            ::SetWindowTextA(seed, start.c_str());
            ::SendMessageA(seed, EM_SETSEL, 60, 60);
            boxes.boxes.clear();
            if (route == ReplaceSel) {
                ::SendMessageA(seed, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                return;
            }
            PutOnClipboard(dlg.m_hWnd, text);
            if (route == PasteMessage) ::SendMessageA(seed, WM_PASTE, 0, 0);
            if (route == CtrlV) ::SendMessageW(seed, WM_CHAR, 0x16, 1);
            if (route == ShiftInsert) {
                ::SetForegroundWindow(dlg.m_hWnd);
                In(dlg).seedEdit.SetFocus();
                PressKey(VK_INSERT, true);
            }
        };
        for (Route route : {PasteMessage, CtrlV, ShiftInsert, ReplaceSel}) {
            SCOPED_TRACE(testing::Message() << "route " << route);
            insert(route, "가나다");
            EXPECT_EQ(Text(seed), start);
            EXPECT_EQ(Shown(kSeedMaxMessage), 1);
            insert(route, "가나");
            EXPECT_EQ(Text(seed), start + "가나");
            EXPECT_EQ(Shown(kSeedMaxMessage), 0);
            EXPECT_EQ(In(dlg).editor.seedText, start + "가나");
        }
        // A single-line edit takes the clipboard's first line only.
        insert(PasteMessage, "ab\r\ncd");
        EXPECT_EQ(Text(seed), start + "ab");
    });
}

TEST_F(ByteLimitEditTest, ALineBreakCountsTwoBytesAndNeverLeavesALoneCr) {
    struct Case {
        size_t prefill;
        std::wstring typed;
        std::string expected;
        int maxMessages;
    };
    const std::string x510(510, 'x'), x511(511, 'x');
    const Case cases[] = {
        {510, L"\r", x510 + "\r\n", 0},   // the break takes the last two bytes
        {510, L"\ry", x510 + "\r\n", 1},  // and nothing fits after it
        {511, L"\r", x511, 1},            // one byte free: no break, not even its CR
    };
    Run([&] {
        HWND data = In(dlg).dataEdit.m_hWnd;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "prefill " << c.prefill);
            boxes.boxes.clear();
            ::SetWindowTextA(data, std::string(c.prefill, 'x').c_str());
            ::SendMessageA(data, EM_SETSEL, c.prefill, c.prefill);
            Type(data, c.typed);
            EXPECT_EQ(Text(data), c.expected);
            EXPECT_EQ(Shown(kDataMaxMessage), c.maxMessages);
        }
    });
}

TEST_F(ByteLimitEditTest, DataEditRefusesALineItCannotShow) {
    Run([&] {
        HWND data = In(dlg).dataEdit.m_hWnd;
        for (int i = 0; i < 100 && Shown(kDataMaxMessage) == 0; ++i) Type(data, L"a\r");
        ASSERT_EQ(Shown(kDataMaxMessage), 1);  // the 512-byte message, at far fewer bytes
        const std::string text = Text(data);
        EXPECT_LT(text.size(), 100u);
        EXPECT_NE(text.back(), '\r');

        // Every line is in view, and one more would not have been.
        const int lines = static_cast<int>(::SendMessageA(data, EM_GETLINECOUNT, 0, 0));
        ASSERT_GE(lines, 2);
        auto top = [&](int line) {
            LRESULT index = ::SendMessageA(data, EM_LINEINDEX, line, 0);
            return static_cast<int>(static_cast<short>(HIWORD(::SendMessageA(data, EM_POSFROMCHAR, index, 0))));
        };
        const int lineHeight = top(1) - top(0);
        RECT format{};
        ::SendMessageA(data, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ(::SendMessageA(data, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        EXPECT_LE(top(lines - 1) + lineHeight, format.bottom);
        EXPECT_GT(top(lines - 1) + 2 * lineHeight, format.bottom);

        // A paste that would add lines is refused whole as well.
        boxes.boxes.clear();
        ::SetWindowTextA(data, "");
        std::string tall;
        for (int i = 0; i < lines; ++i) tall += "b\r\n";
        PutOnClipboard(dlg.m_hWnd, tall);
        ::SendMessageA(data, WM_PASTE, 0, 0);
        EXPECT_EQ(Text(data), "");
        EXPECT_EQ(Shown(kDataMaxMessage), 1);
    });
}
