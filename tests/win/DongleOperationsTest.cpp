// The four dongle actions of the real main dialog against the emulator's
// Rockey2.dll, whose state file lies beside it in the test's working directory;
// the emulator's command-line tool prepares and inspects that state.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "VeltorDialogFixture.h"
#include "dongle/DongleMessages.h"

namespace {

// What the dialog asked of the library: a layer over the dialog's library that
// records each call and forwards it. Handles that Open gave out and Close has
// not taken back stay in `open`.
class LibraryCallLog final : public DongleCalls {
public:
    explicit LibraryCallLog(DongleCallsTap& tap) : tap(tap), real(*tap.library) { tap.over = this; }
    ~LibraryCallLog() override { tap.over = nullptr; }
    LibraryCallLog(const LibraryCallLog&) = delete;
    LibraryCallLog& operator=(const LibraryCallLog&) = delete;

    std::vector<std::string> calls;
    std::multiset<int32_t> open;
    int unknownCloses = 0;

    bool IsPresent(DongleEntry entry) const override { return real.IsPresent(entry); }
    int32_t Find() override {
        calls.push_back("Find");
        return real.Find();
    }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override {
        calls.push_back("Open");
        int32_t handle = real.Open(mode, uid, hid);
        if (handle >= 0) open.insert(handle);
        return handle;
    }
    int32_t Close(int32_t handle) override {
        calls.push_back("Close");
        auto it = open.find(handle);
        if (it == open.end()) ++unknownCloses;
        else open.erase(it);
        return real.Close(handle);
    }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed, int32_t protect) override {
        calls.push_back("GenUID");
        return real.GenUid(handle, uid, seed, protect);
    }
    int32_t Read(int32_t handle, int32_t block, char* buffer) override {
        calls.push_back("Read");
        return real.Read(handle, block, buffer);
    }
    int32_t Write(int32_t handle, int32_t block, char* buffer) override {
        calls.push_back("Write");
        return real.Write(handle, block, buffer);
    }

private:
    DongleCallsTap& tap;
    DongleCalls& real;
};

// The dialog in a working directory that holds the emulator as Rockey2.dll and
// its state file beside it, with one fresh dongle attached.
class DongleOperationsTest : public VeltorDialogTest {
protected:
    void SetUp() override {
        VeltorDialogTest::SetUp();
        if (HasFatalFailure()) return;
        // The library keeps its state beside itself unless the variable names
        // another file; make sure none is inherited.
        ::SetEnvironmentVariableA("RK2EMU_STATE", nullptr);
        ASSERT_EQ(Tool("init"), 0);
    }

    // rk2emu on this test's state file; its output in `output`.
    int Tool(const std::string& args, std::string* output = nullptr) {
        return RunConsole(EmulatorToolCommand(dir.File("rk2emu.state"), args), output);
    }
    std::string ToolOutput(const std::string& args) {
        std::string out;
        EXPECT_EQ(Tool(args, &out), 0) << args << ": " << out;
        return out;
    }

    // An image button's click as the dialog receives it; returns the texts of
    // the message boxes that the action showed.
    std::vector<std::string> Click(CVeltorDlg& dlg, int id) {
        size_t before = boxes.boxes.size();
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, id)));
        PumpMessages();
        return Since(before);
    }
    std::vector<std::string> Since(size_t before) const {
        std::vector<std::string> texts = boxes.Texts();
        return {texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()};
    }
    static void SelectBlock(CVeltorDlg& dlg, int block) {
        ::SendMessageA(::GetDlgItem(dlg.m_hWnd, IDC_BLOCK_RADIO_0 + block), BM_CLICK, 0, 0);
        PumpMessages();
    }
};

// The dialog with a library that lacks RY2_Read and RY2_Write.
class DongleOperationsPartialLibrary : public VeltorDialogTest {
protected:
    DongleOperationsPartialLibrary() : VeltorDialogTest(LibraryFile::Partial) {}
};

std::string NewUidMessage(int32_t uid) { return FormatText(kNewUidFormat, uid); }
std::string PresentMessage(int32_t uid) { return FormatText(kUserIdPresentFormat, uid); }
std::string AbsentMessage(int32_t uid) { return FormatText(kUserIdAbsentFormat, uid); }

}  // namespace

TEST_F(DongleOperationsTest, GenerateReplugCheckWriteTwoBlocksAndReadThemBack) {
    const std::string seed = "veltor test seed";
    const int32_t uid = std::stoi(ToolOutput("uid \"" + seed + "\""));
    const std::string first = "첫째 블록\r\nsecond line";
    const std::string third = std::string(512, 'x');

    RunDialogScript(dlg, [&] {
        LibraryCallLog log(calls);
        In(dlg).seedEdit.SetWindowText(seed.c_str());
        EXPECT_EQ(Click(dlg, IDC_GENERATE_UID_BUTTON), std::vector<std::string>{NewUidMessage(uid)});
        EXPECT_EQ(In(dlg).userIdEdit.GetWindowText(), std::to_string(uid));
        EXPECT_EQ(log.calls, (std::vector<std::string>{"Find", "Open", "GenUID", "Close"}));

        // The new UID waits for the dongle to be plugged in again.
        EXPECT_EQ(Click(dlg, IDC_CHECK_USER_ID_BUTTON), std::vector<std::string>{AbsentMessage(uid)});
        ASSERT_EQ(Tool("replug 1"), 0);
        EXPECT_EQ(Click(dlg, IDC_CHECK_USER_ID_BUTTON), std::vector<std::string>{PresentMessage(uid)});

        SelectBlock(dlg, 1);
        In(dlg).dataEdit.SetWindowText(first.c_str());
        EXPECT_EQ(Click(dlg, IDC_WRITE_BUTTON), std::vector<std::string>{kWriteOkMessage});
        SelectBlock(dlg, 3);
        In(dlg).dataEdit.SetWindowText(third.c_str());
        EXPECT_EQ(Click(dlg, IDC_WRITE_BUTTON), std::vector<std::string>{kWriteOkMessage});

        EXPECT_TRUE(log.open.empty());
        EXPECT_EQ(log.unknownCloses, 0);
    });
    EXPECT_EQ(ToolOutput("read-block 1 1"), first);
    EXPECT_EQ(ToolOutput("read-block 1 3"), third);

    // A new window knows nothing of the texts: they come back from the dongle.
    CVeltorDlg reopened;
    RunDialogScript(reopened, [&] {
        In(reopened).userIdEdit.SetWindowText(std::to_string(uid).c_str());
        SelectBlock(reopened, 3);
        EXPECT_EQ(Click(reopened, IDC_READ_BUTTON), std::vector<std::string>{});
        EXPECT_EQ(In(reopened).dataEdit.GetWindowText(), third);
        SelectBlock(reopened, 1);
        EXPECT_EQ(Click(reopened, IDC_READ_BUTTON), std::vector<std::string>{});
        EXPECT_EQ(In(reopened).dataEdit.GetWindowText(), first);
        // Each block keeps what was read into it.
        SelectBlock(reopened, 3);
        EXPECT_EQ(In(reopened).dataEdit.GetWindowText(), third);
    });
}

TEST_F(DongleOperationsTest, ReturnInTheSeedAndUserIdEditsStartsTheirActionOncePerPress) {
    ASSERT_EQ(Tool("set-uid 1 4242"), 0);
    const int32_t uid = std::stoi(ToolOutput("uid seed"));
    RunDialogScript(dlg, [&] {
        struct Case {
            CEdit* edit;
            const char* text;
            std::string message;
        };
        for (const Case& c : {Case{&In(dlg).seedEdit, "seed", NewUidMessage(uid)},
                              Case{&In(dlg).userIdEdit, "4242", PresentMessage(4242)}}) {
            c.edit->SetWindowText(c.text);
            c.edit->SetFocus();
            size_t before = boxes.boxes.size();
            PressKey(VK_RETURN);
            PressKey(VK_RETURN);
            EXPECT_EQ(Since(before), std::vector<std::string>(2, c.message)) << c.text;
            EXPECT_TRUE(dlg.m_hWnd && dlg.IsWindowVisible()) << c.text;
            // The generated UID replaced the user ID text; put it back for the check.
            In(dlg).userIdEdit.SetWindowText("4242");
        }
    });
}

TEST_F(DongleOperationsTest, InjectedFailureShowsItsMessageAndLeavesNoDongleOpen) {
    ASSERT_EQ(Tool("set-uid 1 4242"), 0);
    const int32_t seedUid = std::stoi(ToolOutput("uid seed"));
    // What each action shows when it succeeds.
    const std::map<int, std::vector<std::string>> success = {
        {IDC_GENERATE_UID_BUTTON, {NewUidMessage(seedUid)}},
        {IDC_CHECK_USER_ID_BUTTON, {PresentMessage(4242)}},
        {IDC_READ_BUTTON, {}},
        {IDC_WRITE_BUTTON, {kWriteOkMessage}},
    };
    struct Case {
        const char* inject;  // rk2emu inject arguments, for one call
        int button;
        std::string message;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"RY2_Find 0xee0000a1", IDC_READ_BUTTON, "ERROR of find: ee0000a1", {"Find"}},
        {"RY2_Find 0", IDC_WRITE_BUTTON, kNoDongleMessage, {"Find"}},
        {"RY2_Open 0xee0000a2", IDC_GENERATE_UID_BUTTON, "ERROR: ee0000a2", {"Find", "Open"}},
        {"RY2_GenUID 0xee0000a3", IDC_GENERATE_UID_BUTTON, "ERROR: ee0000a3", {"Find", "Open", "GenUID", "Close"}},
        {"RY2_Open 0xee0000a4", IDC_CHECK_USER_ID_BUTTON, AbsentMessage(4242), {"Find", "Open"}},
        {"RY2_Read 0xee0000a5", IDC_READ_BUTTON, "ERROR: ee0000a5", {"Find", "Open", "Read", "Close"}},
        {"RY2_Write 0xee0000a6", IDC_WRITE_BUTTON, "ERROR: ee0000a6", {"Find", "Open", "Write", "Close"}},
    };
    RunDialogScript(dlg, [&] {
        In(dlg).seedEdit.SetWindowText("seed");
        for (const Case& c : cases) {
            In(dlg).userIdEdit.SetWindowText("4242");
            In(dlg).dataEdit.SetWindowText("text");
            ASSERT_EQ(Tool(std::string("inject ") + c.inject + " --times 1"), 0);
            LibraryCallLog log(calls);
            EXPECT_EQ(Click(dlg, c.button), std::vector<std::string>{c.message}) << c.inject;
            EXPECT_EQ(log.calls, c.calls) << c.inject;
            EXPECT_TRUE(log.open.empty()) << c.inject;
            EXPECT_EQ(log.unknownCloses, 0) << c.inject;
            // The failure went with its one call; the same action now succeeds,
            // so nothing of the failed run is left in the library's way.
            EXPECT_EQ(Click(dlg, c.button), success.at(c.button)) << c.inject;
            EXPECT_TRUE(log.open.empty()) << c.inject;
        }
    });
}

TEST_F(DongleOperationsPartialLibrary, ReadAndWriteWithoutTheirEntryPointsCallNothing) {
    RunDialogScript(dlg, [&] {
        boxes.boxes.clear();
        LibraryCallLog log(calls);
        In(dlg).userIdEdit.SetWindowText("7");
        In(dlg).dataEdit.SetWindowText("text");
        for (int id : {IDC_READ_BUTTON, IDC_WRITE_BUTTON}) {
            dlg.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            PumpMessages();
        }
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>(2, kLibraryInvalidMessage));
        EXPECT_EQ(log.calls, std::vector<std::string>{});
        EXPECT_EQ(In(dlg).dataEdit.GetWindowText(), "text");
        for (const auto& box : boxes.boxes) EXPECT_EQ(box.icon, "exclamation");
    });
}
