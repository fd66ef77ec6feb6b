/*
 * Runs the real program as a separate process and drives it through its windows, keys and exit
 * code. The start-up tests each prepare a working folder and then share one refusal check. The
 * MainWindow tests need the partial library in that folder before the process starts, and SetUp
 * answers the start-up boxes before it looks for the main window. From there they check position,
 * focus, the exit question and the About box.
 */
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "app/VeltorApp.h"

namespace {

// The start-up refusal: one message box, no main window, the process ends.
void ExpectRefusal(Program& program) {
    // A failed ASSERT leaves only this helper and the calling test goes on, so callers must not
    // rely on the refusal having taken place.
    ASSERT_TRUE(program.Started());
    HWND box = program.WaitMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), kMissingLibraryMessage);
    EXPECT_EQ(Text(box), "veltor");
    // The box is still open here. A main window would be a top-level window holding the seed edit,
    // and GetDlgItem gives null for windows without it.
    for (HWND h : program.TopLevelWindows()) EXPECT_EQ(::GetDlgItem(h, IDC_SEED_EDIT), nullptr);
    PressButton(box, IDOK);
    // Starts at 1, so an exit code that is never filled in cannot pass for the expected 0.
    DWORD code = 1;
    EXPECT_TRUE(program.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace

TEST(Startup, RefusesWithoutTheLibraryInTheWorkingDirectory) {
    TempDir cwd;
    Program program(cwd.Path());
    ExpectRefusal(program);
}

// Windows searches the program's own folder when a library is loaded by name, so this pins down
// that only the working directory, empty here, decides.
TEST(Startup, ALibraryBesideTheProgramDoesNotCount) {
    TempDir programDir, cwd;
    ASSERT_TRUE(CopyFileTo(ProgramPath(), programDir.File("veltor.exe")));
    ASSERT_TRUE(CopyFileTo(PartialDllPath(), programDir.File("Rockey2.dll")));
    Program program(cwd.Path(), programDir.File("veltor.exe"));
    ExpectRefusal(program);
}

TEST(Startup, FileHeldOpenWithoutSharingCountsAsMissing) {
    TempDir cwd;
    ASSERT_TRUE(CopyFileTo(PartialDllPath(), cwd.File("Rockey2.dll")));
    // Share mode 0 makes every other open of the file fail until the handle is closed, so it must
    // stay open until the refusal has been checked.
    HANDLE held = ::CreateFileA(cwd.File("Rockey2.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Program program(cwd.Path());
    ExpectRefusal(program);
    ::CloseHandle(held);
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileTo(PartialDllPath(), cwd.File("Rockey2.dll")));
        program = std::make_unique<Program>(cwd.Path());
        // The partial library brings two missing-name messages and the binding message.
        for (int i = 0; i < 3; ++i) {
            HWND box = program->WaitMessageBox();
            ASSERT_NE(box, nullptr);
            PressButton(box, IDOK);
            // The next round must not start while this box is still there, or it could be found
            // and answered a second time.
            WaitUntil(5000, [&] { return !::IsWindow(box); });
        }
        main = program->WaitMainWindow();
        ASSERT_NE(main, nullptr);
        Pause(300);
    }
    // Answers the "Exit?" box with the given button.
    void AnswerExit(int button) {
        HWND box = program->WaitMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), "Exit?");
        PressButton(box, button);
        WaitUntil(5000, [&] { return !::IsWindow(box); });
    }
    // Declared before program because members are destroyed in reverse order: the Program object
    // goes first, then the folder it was started in.
    TempDir cwd;
    std::unique_ptr<Program> program;
    HWND main = nullptr;
};

TEST_F(MainWindow, OpensCentredWithTheFocusInTheSeedEditAndTabCyclesTheEdits) {
    RECT r, work;
    ::GetWindowRect(main, &r);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // One pixel is allowed for halving odd sizes: a window 401 wide in a work area of 1920 may
    // span 759 to 1160, with its middle at 959 instead of 960.
    EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);

    EXPECT_EQ(FocusOf(main), ::GetDlgItem(main, IDC_SEED_EDIT));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        Key(VK_TAB);
        order.push_back(::GetDlgCtrlID(FocusOf(main)));
    }
    EXPECT_EQ(order, (std::vector<int>{IDC_USER_ID_EDIT, IDC_DATA_EDIT, IDC_SEED_EDIT}));

    // A radio chosen with the mouse does not join the tab order either.
    ClickControl(::GetDlgItem(main, IDC_BLOCK_RADIO_2));
    // Puts the focus back at the start of the cycle, so the same three stops are expected again.
    ClickControl(::GetDlgItem(main, IDC_SEED_EDIT));
    order.clear();
    for (int i = 0; i < 3; ++i) {
        Key(VK_TAB);
        order.push_back(::GetDlgCtrlID(FocusOf(main)));
    }
    EXPECT_EQ(order, (std::vector<int>{IDC_USER_ID_EDIT, IDC_DATA_EDIT, IDC_SEED_EDIT}));
}

TEST_F(MainWindow, EscAsksExitNoKeepsItOpenYesEndsTheProgram) {
    Key(VK_ESCAPE);
    AnswerExit(IDNO);
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(::IsWindowVisible(main));
    Key(VK_ESCAPE);
    AnswerExit(IDYES);
    EXPECT_TRUE(program->WaitExit(10000));
}

TEST_F(MainWindow, CloseBoxAsksExitToo) {
    ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The close command was posted, not sent: a send would wait for the program to handle it,
    // while the box it opens waits for this answer.
    AnswerExit(IDNO);
    EXPECT_TRUE(program->Running());
    ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    AnswerExit(IDYES);
    EXPECT_TRUE(program->WaitExit(10000));
}

TEST_F(MainWindow, AboutBoxStandsCentredOverTheWindowAndClosesWithOk) {
    ::PostMessageA(main, WM_COMMAND, 32777, 0);  // Help, "About Rockey2"
    HWND about = program->WaitDialog("Veltor 정보");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(main));
    RECT a, m;
    ::GetWindowRect(about, &a);
    ::GetWindowRect(main, &m);
    EXPECT_NEAR((a.left + a.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((a.top + a.bottom) / 2, (m.top + m.bottom) / 2, 1);
    Key(VK_RETURN);
    EXPECT_TRUE(WaitUntil(5000, [&] { return !::IsWindow(about); }));
    EXPECT_TRUE(::IsWindowEnabled(main));

    // The system menu's entry opens the same box; Esc closes it.
    ::PostMessageA(main, WM_SYSCOMMAND, 0x0010, 0);
    about = program->WaitDialog("Veltor 정보");
    ASSERT_NE(about, nullptr);
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil(5000, [&] { return !::IsWindow(about); }));
    EXPECT_TRUE(program->Running());
}
