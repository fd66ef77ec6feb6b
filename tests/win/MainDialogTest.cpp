/*
 * Opens the main dialog as a real window and checks its system menu, its handling of Return and
 * Esc, its start position and layout, and how it loads and releases Rockey2.dll. The library file
 * has to be in place before RunDialogScript opens the dialog; the script then works on the live
 * window. Message boxes are answered and recorded through boxes, and CommandSpy records the
 * commands sent to the window. What must hold once the window is gone is checked after
 * RunDialogScript returns.
 */
#include <gtest/gtest.h>

#include <map>

#include "VeltorDialogFixture.h"
#include "dongle/DongleMessages.h"

namespace {

// Records WM_COMMAND messages that reach a window, by id.
class CommandSpy {
public:
    // The pointer is set before the hook goes in, so the first call already finds its object. The
    // hook covers the current thread only, which is why it needs no module handle and why the
    // target must belong to this thread.
    explicit CommandSpy(HWND target) : target(target) {
        spy = this;
        hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &CommandSpy::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CommandSpy() {
        ::UnhookWindowsHookEx(hook);
        spy = nullptr;
    }
    std::vector<int> ids;

private:
    // Sees messages that are sent to a window, before its procedure runs; posted ones do not pass
    // through this kind of hook.
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
        // Commands and clicks only, not the edits' focus notifications.
        if (code == HC_ACTION && spy && m->hwnd == spy->target && m->message == WM_COMMAND &&
            HIWORD(m->wParam) == 0)
            spy->ids.push_back(LOWORD(m->wParam));
        // Passes the call on so that other hooks still run; the first argument is ignored, so the
        // hook's handle is not needed.
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
    // A hook procedure gets no user data, so the object is found through this pointer. Only one
    // spy can therefore be active at a time.
    static inline CommandSpy* spy = nullptr;
    HWND target;
    HHOOK hook;
};

// The main dialog with a library that lacks RY2_Read and RY2_Write.
class MainDialogTest : public VeltorDialogTest {
protected:
    MainDialogTest() : VeltorDialogTest(LibraryFile::Partial) {}
};

}  // namespace

TEST_F(MainDialogTest, SystemMenuAboutEntryAndItsMask) {
    RunDialogScript(dlg, [&] {
        HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
        ASSERT_NE(menu, nullptr);
        int n = ::GetMenuItemCount(menu);
        ASSERT_GE(n, 2);
        EXPECT_EQ(::GetMenuState(menu, n - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
        EXPECT_EQ(::GetMenuItemID(menu, n - 1), static_cast<UINT>(IDM_ABOUTBOX));
        char label[64] = {};
        ::GetMenuStringA(menu, n - 1, label, sizeof label, MF_BYPOSITION);
        EXPECT_STREQ(label, "Veltor 정보(&A)...");

        boxes.dialogs.clear();
        // The low four bits of a WM_SYSCOMMAND id are reserved for the system and must be masked
        // off: 0x0011 and 0x001F both become 0x0010 and open the About box. 0x0020 below stays a
        // different command.
        for (UINT id : {0x0010u, 0x0011u, 0x001Fu}) dlg.SendMessage(WM_SYSCOMMAND, id, 0);
        EXPECT_EQ(boxes.dialogs, std::vector<std::string>(3, "Veltor 정보"));
        boxes.dialogs.clear();
        dlg.SendMessage(WM_SYSCOMMAND, 0x0020, 0);
        dlg.SendMessage(WM_COMMAND, IDM_ABOUT, 0);
        EXPECT_EQ(boxes.dialogs, std::vector<std::string>{"Veltor 정보"});
    });
}

TEST_F(MainDialogTest, ReturnOnARadioIsTheIgnoredOkCommand) {
    RunDialogScript(dlg, [&] {
        // Opening the dialog with the partial library has already shown boxes, so the count is
        // compared rather than expected to be 0.
        size_t before = boxes.boxes.size();
        CommandSpy spy(dlg.m_hWnd);
        In(dlg).readOnlyRadio.SetFocus();
        PressKey(VK_RETURN);
        EXPECT_EQ(spy.ids, std::vector<int>{IDOK});
        EXPECT_TRUE(dlg.IsWindowVisible());
        EXPECT_EQ(boxes.boxes.size(), before);
    });
}

TEST_F(MainDialogTest, ReturnInTheDataEditInsertsALineBreak) {
    RunDialogScript(dlg, [&] {
        CommandSpy spy(dlg.m_hWnd);
        In(dlg).dataEdit.SetFocus();
        PressKey('A');
        PressKey(VK_RETURN);
        PressKey('B');
        // The keys are pressed without Shift, hence the small letters; a multi-line edit stores a
        // line break as two characters.
        EXPECT_EQ(In(dlg).dataEdit.GetWindowText(), "a\r\nb");
        for (int id : spy.ids) EXPECT_NE(id, IDOK);
    });
}

TEST_F(MainDialogTest, EscAsksExitAndOnlyYesCloses) {
    bool stillOpenAfterNo = false;
    INT_PTR result = RunDialogScript(dlg, [&] {
        // Drops the boxes shown while the library was loaded, so that only the two exit questions
        // are counted.
        boxes.boxes.clear();
        boxes.Answer(IDNO);
        In(dlg).seedEdit.SetFocus();
        PressKey(VK_ESCAPE);
        stillOpenAfterNo = dlg.m_hWnd && dlg.IsWindowVisible();
        boxes.Answer(IDYES);
        // The second question comes by way of the system menu's close command, so both routes are
        // seen to ask. Posting it leaves the work to the message loop pumped next.
        dlg.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpMessages(100);
    });
    EXPECT_TRUE(stillOpenAfterNo);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Exit?");
        EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box.icon, "question");
    }
}

TEST_F(MainDialogTest, LibraryLackingReadAndWriteIsReportedNameByName) {
    bool opened = false;
    HMODULE bound = nullptr;
    std::map<DongleEntry, bool> present;
    RunDialogScript(dlg, [&] {
        opened = dlg.IsWindowVisible();
        for (DongleEntry entry : kDongleEntries) present[entry] = calls.IsPresent(entry);
        // GetModuleHandle adds no reference, so this look does not keep the library loaded after
        // the dialog releases it.
        bound = ::GetModuleHandleA("Rockey2.dll");
    });
    EXPECT_TRUE(opened);
    EXPECT_NE(bound, nullptr);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error : Get -> RY2_Read()", "Error : Get -> RY2_Write()",
                                                        kLibraryInvalidMessage}));
    for (const auto& box : boxes.boxes) EXPECT_EQ(box.icon, "exclamation");
    EXPECT_EQ(present, (std::map<DongleEntry, bool>{{DongleEntry::Find, true}, {DongleEntry::Open, true},
                                                     {DongleEntry::Close, true}, {DongleEntry::GenUid, true},
                                                     {DongleEntry::Read, false}, {DongleEntry::Write, false}}));
    // Released with the window: no entry outlives the module.
    EXPECT_FALSE(calls.IsPresent(DongleEntry::Find));
    // The window's destruction released the library.
    EXPECT_EQ(::GetModuleHandleA("Rockey2.dll"), nullptr);
}

TEST_F(MainDialogTest, FileThatIsNoLibraryGivesTheOneMessage) {
    ASSERT_TRUE(UseLibrary(LibraryFile::NotALibrary));
    bool opened = false;
    RunDialogScript(dlg, [&] { opened = dlg.IsWindowVisible(); });
    EXPECT_TRUE(opened);
    // No entry is reported by name here, unlike with the partial library: only the general message
    // appears.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kLibraryInvalidMessage});
    EXPECT_EQ(::GetModuleHandleA("Rockey2.dll"), nullptr);
    for (DongleEntry entry : kDongleEntries) EXPECT_FALSE(calls.IsPresent(entry)) << DongleEntryName(entry);
}

TEST_F(MainDialogTest, ReleaseLeavesAnotherHoldersLoadAlone) {
    // The test's own load counts as one reference; the dialog's load makes it two and its release
    // brings it back to one, so the module stays until FreeLibrary below.
    HMODULE mine = ::LoadLibraryA(dir.File("Rockey2.dll").c_str());
    ASSERT_NE(mine, nullptr);
    RunDialogScript(dlg, [] {});
    // The dialog released its own reference only.
    EXPECT_EQ(::GetModuleHandleA("Rockey2.dll"), mine);
    ::FreeLibrary(mine);
    EXPECT_EQ(::GetModuleHandleA("Rockey2.dll"), nullptr);
}

TEST_F(MainDialogTest, StartsCentredWithTheFocusInTheSeedEdit) {
    RunDialogScript(dlg, [&] {
        EXPECT_EQ(::GetFocus(), In(dlg).seedEdit.m_hWnd);
        RECT r, work;
        dlg.GetWindowRect(&r);
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // The halves are cut to whole pixels, so the two centres may differ by one.
        EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
        EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);
    });
}

TEST(DialogTemplate, ControlsStandInTheLayoutsBaseUnits) {
    // The layout is made for base units of 8 x 16; where Fixedsys cannot show
    // Hangul the substitute face must give the same.
    VeltorDialogScene scene(LibraryFile::Partial);
    ASSERT_TRUE(scene.libraryInPlace);
    CVeltorDlg& dlg = scene.dlg;
    RunDialogScript(dlg, [&] {
        struct Case {
            int id;
            RECT units;  // x, y, width, height in dialog units
        };
        for (Case c : {Case{IDC_SEED_EDIT, {85, 24, 180, 14}}, Case{IDC_DATA_EDIT, {37, 118, 300, 90}},
                       Case{IDC_BLOCK_RADIO_4, {285, 104, 43, 10}}}) {
            RECT r;
            ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, c.id), &r);
            ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of
            // the base height. The seed edit at 85, 24 with size 180 x 14 thus stands at 170, 48
            // and measures 360 x 28 pixels.
            EXPECT_EQ(r.left, ::MulDiv(c.units.left, 8, 4)) << c.id;
            EXPECT_EQ(r.top, ::MulDiv(c.units.top, 16, 8)) << c.id;
            EXPECT_EQ(r.right - r.left, ::MulDiv(c.units.right, 8, 4)) << c.id;
            EXPECT_EQ(r.bottom - r.top, ::MulDiv(c.units.bottom, 16, 8)) << c.id;
        }
    });
}
