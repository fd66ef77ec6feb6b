// The dongle actions of the real program with the emulator as its Rockey2.dll,
// driven by real keyboard and mouse input; the emulator's command-line tool
// plugs the virtual dongles in and out, injects failures and shows the blocks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "E2eSupport.h"

namespace {

constexpr int kSeedEdit = 1002;
constexpr int kGenerateUid = 1003;
constexpr int kReadWriteRadio = 1005;
constexpr int kReadOnlyRadio = 1006;
constexpr int kUserIdEdit = 1009;
constexpr int kCheckUserId = 1010;
constexpr int kBlockRadio0 = 1011;
constexpr int kDataEdit = 1016;
constexpr int kRead = 1017;
constexpr int kWrite = 1018;

const std::string kReplugHint = "\nYou must plug out Rockey2 and re-plug to enable new uid.";

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindVisibleButton(HWND h, LPARAM lp) {
    auto* search = reinterpret_cast<ChildSearch*>(lp);
    char cls[32] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    if (::GetDlgCtrlID(h) == search->id && ::IsWindowVisible(h) && std::string(cls) == "Button") {
        search->found = h;
        return FALSE;
    }
    return TRUE;
}

// The window that the user sees with this id: for the four actions the image
// button, not the template's hidden button of the same id.
HWND VisibleButton(HWND main, int id) {
    ChildSearch search{id, nullptr};
    ::EnumChildWindows(main, &FindVisibleButton, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class DongleE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // The library keeps its state beside itself unless the variable names
        // another file; the program must not inherit one.
        ::SetEnvironmentVariableA("RK2EMU_STATE", nullptr);
        ASSERT_TRUE(CopyFileTo(EmulatorDllPath(), cwd.File("Rockey2.dll")));
        ASSERT_EQ(Tool("init"), 0);
        program = std::make_unique<Program>(cwd.Path());
        main = program->WaitMainWindow();
        ASSERT_NE(main, nullptr);
        Pause(300);
        for (int id : {kGenerateUid, kCheckUserId, kRead, kWrite})
            ASSERT_NE(VisibleButton(main, id), nullptr) << "image button " << id;
    }

    int Tool(const std::string& args, std::string* output = nullptr) {
        return RunConsole(EmulatorToolCommand(cwd.File("rk2emu.state"), args), output, cwd.Path());
    }
    std::string BlockOnDongle(int dongle, int block) {
        std::string out;
        EXPECT_EQ(Tool("read-block " + std::to_string(dongle) + " " + std::to_string(block), &out), 0) << out;
        return out;
    }

    // The next message box's text, answered with OK; empty when none opened.
    std::string NextMessage(int timeoutMs = 15000) {
        HWND box = program->WaitMessageBox(timeoutMs);
        if (!box) return "";
        std::string text = MessageBoxText(box);
        PressButton(box, IDOK);
        WaitUntil(5000, [&] { return !::IsWindow(box); });
        return text;
    }
    std::string ClickAction(int id) {
        ClickControl(VisibleButton(main, id));
        return NextMessage();
    }
    HWND Item(int id) const { return ::GetDlgItem(main, id); }
    // Replaces an edit's text by typing.
    void TypeInto(int id, const std::string& text) {
        ClickControl(Item(id));
        Key(VK_END);
        Key(VK_HOME, true);
        Key(VK_DELETE);
        TypeText(text);
    }
    void SelectBlock(int block) { ClickControl(Item(kBlockRadio0 + block)); }

    TempDir cwd;
    std::unique_ptr<Program> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(DongleE2e, GenerateReplugCheckWriteTwoBlocksAndReadThemBack) {
    // "veltor" derives UID 755785572 in the emulator.
    ClickControl(Item(kReadWriteRadio));
    TypeInto(kSeedEdit, "veltor");
    EXPECT_EQ(ClickAction(kGenerateUid), "UID is 755785572." + kReplugHint);
    EXPECT_EQ(Text(Item(kUserIdEdit)), "755785572");

    EXPECT_EQ(ClickAction(kCheckUserId), "User ID 755785572 does not exist.");
    ASSERT_EQ(Tool("replug 1"), 0);
    EXPECT_EQ(ClickAction(kCheckUserId), "User ID 755785572 exist already.");

    SelectBlock(1);
    TypeInto(kDataEdit, "first block");
    EXPECT_EQ(ClickAction(kWrite), "Write OK");
    SelectBlock(3);
    TypeInto(kDataEdit, "third block");
    EXPECT_EQ(ClickAction(kWrite), "Write OK");
    EXPECT_EQ(BlockOnDongle(1, 1), "first block");
    EXPECT_EQ(BlockOnDongle(1, 3), "third block");

    // Change block 1 behind the program's back: Read shows what the dongle holds.
    ASSERT_EQ(Tool("write-block 1 1 --text \"changed on the dongle\""), 0);
    SelectBlock(1);
    EXPECT_EQ(Text(Item(kDataEdit)), "first block");
    ClickControl(VisibleButton(main, kRead));
    EXPECT_TRUE(WaitUntil(5000, [&] { return Text(Item(kDataEdit)) == "changed on the dongle"; }))
        << Text(Item(kDataEdit));
    SelectBlock(3);
    TypeInto(kDataEdit, "not written");
    ClickControl(VisibleButton(main, kRead));
    EXPECT_TRUE(WaitUntil(5000, [&] { return Text(Item(kDataEdit)) == "third block"; })) << Text(Item(kDataEdit));
    EXPECT_EQ(NextMessage(500), "");
    EXPECT_TRUE(::IsWindowVisible(main));
}

TEST_F(DongleE2e, ReadOnlyDongleFromReturnInTheEditsRefusesTheWrite) {
    // A second virtual dongle, the only one attached.
    ASSERT_EQ(Tool("detach 1"), 0);
    ASSERT_EQ(Tool("attach"), 0);

    // "batsoxo" derives UID -2. Return in the seed edit starts Generate UID once.
    ClickControl(Item(kReadOnlyRadio));
    TypeInto(kSeedEdit, "batsoxo");
    Key(VK_RETURN);
    EXPECT_EQ(NextMessage(), "UID is -2." + kReplugHint);
    EXPECT_EQ(NextMessage(700), "");
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_EQ(Text(Item(kUserIdEdit)), "-2");

    ASSERT_EQ(Tool("replug 2"), 0);
    ClickControl(Item(kUserIdEdit));
    Key(VK_RETURN);
    EXPECT_EQ(NextMessage(), "User ID -2 exist already.");
    EXPECT_EQ(NextMessage(700), "");
    EXPECT_TRUE(::IsWindowVisible(main));

    SelectBlock(0);
    TypeInto(kDataEdit, "refused");
    EXPECT_EQ(ClickAction(kWrite), "ERROR: ee000025");  // the emulator's read-only code
    EXPECT_EQ(BlockOnDongle(2, 0), "");
    EXPECT_EQ(BlockOnDongle(1, 0), "");
}

TEST_F(DongleE2e, InjectedFailureOfEachActionShowsItsMessage) {
    ASSERT_EQ(Tool("set-uid 1 4242"), 0);
    TypeInto(kSeedEdit, "veltor");
    struct Case {
        const char* inject;
        int button;
        std::string message;
    };
    const Case cases[] = {
        {"RY2_GenUID 0xee0000b1", kGenerateUid, "ERROR: ee0000b1"},
        {"RY2_Open 0xee0000b2", kCheckUserId, "User ID 4242 does not exist."},
        {"RY2_Read 0xee0000b3", kRead, "ERROR: ee0000b3"},
        {"RY2_Write 0xee0000b4", kWrite, "ERROR: ee0000b4"},
        {"RY2_Find 0", kRead, "ERROR: Not found any rockey2"},
        {"RY2_Find -1", kWrite, "ERROR of find: ffffffff"},
    };
    for (const Case& c : cases) {
        TypeInto(kUserIdEdit, "4242");
        ASSERT_EQ(Tool(std::string("inject ") + c.inject + " --times 1"), 0);
        EXPECT_EQ(ClickAction(c.button), c.message) << c.inject;
    }
    // Every failure was for one call only; the actions work again.
    TypeInto(kUserIdEdit, "4242");
    EXPECT_EQ(ClickAction(kCheckUserId), "User ID 4242 exist already.");
    TypeInto(kDataEdit, "after the failures");
    EXPECT_EQ(ClickAction(kWrite), "Write OK");
    EXPECT_EQ(BlockOnDongle(1, 0), "after the failures");
}
