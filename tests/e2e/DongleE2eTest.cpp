// The dongle actions of the real program with the emulator as its Rockey2.dll,
// driven by real keyboard and mouse input; the emulator's command-line tool
// plugs the virtual dongles in and out, injects failures and shows the blocks.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "emulator/core/ErrorCodes.h"

namespace {

// The window's message for a library failure code.
std::string FailureMessage(int32_t code) {
    char text[32];
    std::snprintf(text, sizeof text, "ERROR: %08x", static_cast<unsigned>(code));
    return text;
}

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
        for (int id : {IDC_GENERATE_UID_BUTTON, IDC_CHECK_USER_ID_BUTTON, IDC_READ_BUTTON, IDC_WRITE_BUTTON})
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
    void SelectBlock(int block) { ClickControl(Item(IDC_BLOCK_RADIO_0 + block)); }

    // Generate, re-plug, check, write two blocks, read them back. A library
    // whose new UID answers at once needs no re-plug; the message about it
    // stays the same.
    void MainRoad(bool uidNeedsReplug) {
        // "veltor" derives UID 755785572 in the emulator.
        ClickControl(Item(IDC_READ_WRITE_RADIO));
        TypeInto(IDC_SEED_EDIT, "veltor");
        EXPECT_EQ(ClickAction(IDC_GENERATE_UID_BUTTON), "UID is 755785572." + kReplugHint);
        EXPECT_EQ(Text(Item(IDC_USER_ID_EDIT)), "755785572");

        if (uidNeedsReplug) {
            EXPECT_EQ(ClickAction(IDC_CHECK_USER_ID_BUTTON), "User ID 755785572 does not exist.");
            ASSERT_EQ(Tool("replug 1"), 0);
        }
        EXPECT_EQ(ClickAction(IDC_CHECK_USER_ID_BUTTON), "User ID 755785572 exist already.");

        SelectBlock(1);
        TypeInto(IDC_DATA_EDIT, "first block");
        EXPECT_EQ(ClickAction(IDC_WRITE_BUTTON), "Write OK");
        SelectBlock(3);
        TypeInto(IDC_DATA_EDIT, "third block");
        EXPECT_EQ(ClickAction(IDC_WRITE_BUTTON), "Write OK");
        EXPECT_EQ(BlockOnDongle(1, 1), "first block");
        EXPECT_EQ(BlockOnDongle(1, 3), "third block");

        // Change block 1 behind the program's back: Read shows what the dongle holds.
        ASSERT_EQ(Tool("write-block 1 1 --text \"changed on the dongle\""), 0);
        SelectBlock(1);
        EXPECT_EQ(Text(Item(IDC_DATA_EDIT)), "first block");
        ClickControl(VisibleButton(main, IDC_READ_BUTTON));
        EXPECT_TRUE(WaitUntil(5000, [&] { return Text(Item(IDC_DATA_EDIT)) == "changed on the dongle"; }))
            << Text(Item(IDC_DATA_EDIT));
        SelectBlock(3);
        TypeInto(IDC_DATA_EDIT, "not written");
        ClickControl(VisibleButton(main, IDC_READ_BUTTON));
        EXPECT_TRUE(WaitUntil(5000, [&] { return Text(Item(IDC_DATA_EDIT)) == "third block"; })) << Text(Item(IDC_DATA_EDIT));
        EXPECT_EQ(NextMessage(500), "");
        EXPECT_TRUE(::IsWindowVisible(main));
    }

    TempDir cwd;
    std::unique_ptr<Program> program;
    HWND main = nullptr;
};

// The same road with a library that makes the choices its contract leaves
// open as differently as the emulator can: the filled value means nothing,
// handles start at 0, success is a positive result, a find answers 1.
struct LibraryChoices {
    const char* name;
    std::vector<std::string> options;  // `rk2emu option` arguments
    bool uidNeedsReplug;
};
void PrintTo(const LibraryChoices& choices, std::ostream* out) { *out << choices.name; }

class DongleE2eUnderLibraryChoices : public DongleE2e, public ::testing::WithParamInterface<LibraryChoices> {};

const std::vector<std::string> kStrictest = {"open-fills zero", "handles from-zero", "success positive",
                                             "find-count one"};

std::vector<std::string> With(std::vector<std::string> options, const std::string& more) {
    options.push_back(more);
    return options;
}

}  // namespace

TEST_F(DongleE2e, GenerateReplugCheckWriteTwoBlocksAndReadThemBack) { MainRoad(true); }

TEST_P(DongleE2eUnderLibraryChoices, GenerateReplugCheckWriteTwoBlocksAndReadThemBack) {
    for (const std::string& option : GetParam().options) ASSERT_EQ(Tool("option " + option), 0) << option;
    MainRoad(GetParam().uidNeedsReplug);
}

INSTANTIATE_TEST_SUITE_P(
    Library, DongleE2eUnderLibraryChoices,
    ::testing::Values(LibraryChoices{"Strictest", kStrictest, true},
                      LibraryChoices{"StrictestWithImmediateUid", With(kStrictest, "immediate-uid yes"), false},
                      LibraryChoices{"OpenFillsRandom", {"open-fills random"}, true}),
    [](const ::testing::TestParamInfo<LibraryChoices>& info) { return std::string(info.param.name); });

TEST_F(DongleE2e, ReadOnlyDongleFromReturnInTheEditsRefusesTheWrite) {
    // A second virtual dongle, the only one attached.
    ASSERT_EQ(Tool("detach 1"), 0);
    ASSERT_EQ(Tool("attach"), 0);

    // "batsoxo" derives UID -2. Return in the seed edit starts Generate UID once.
    ClickControl(Item(IDC_READ_ONLY_RADIO));
    TypeInto(IDC_SEED_EDIT, "batsoxo");
    Key(VK_RETURN);
    EXPECT_EQ(NextMessage(), "UID is -2." + kReplugHint);
    EXPECT_EQ(NextMessage(700), "");
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_EQ(Text(Item(IDC_USER_ID_EDIT)), "-2");

    ASSERT_EQ(Tool("replug 2"), 0);
    ClickControl(Item(IDC_USER_ID_EDIT));
    Key(VK_RETURN);
    EXPECT_EQ(NextMessage(), "User ID -2 exist already.");
    EXPECT_EQ(NextMessage(700), "");
    EXPECT_TRUE(::IsWindowVisible(main));

    SelectBlock(0);
    TypeInto(IDC_DATA_EDIT, "refused");
    EXPECT_EQ(ClickAction(IDC_WRITE_BUTTON), FailureMessage(rk2emu::kErrProtected));
    EXPECT_EQ(BlockOnDongle(2, 0), "");
    EXPECT_EQ(BlockOnDongle(1, 0), "");
}

TEST_F(DongleE2e, InjectedFailureOfEachActionShowsItsMessage) {
    ASSERT_EQ(Tool("set-uid 1 4242"), 0);
    TypeInto(IDC_SEED_EDIT, "veltor");
    struct Case {
        const char* inject;
        int button;
        std::string message;
    };
    const Case cases[] = {
        {"RY2_GenUID 0xee0000b1", IDC_GENERATE_UID_BUTTON, "ERROR: ee0000b1"},
        {"RY2_Open 0xee0000b2", IDC_CHECK_USER_ID_BUTTON, "User ID 4242 does not exist."},
        {"RY2_Read 0xee0000b3", IDC_READ_BUTTON, "ERROR: ee0000b3"},
        {"RY2_Write 0xee0000b4", IDC_WRITE_BUTTON, "ERROR: ee0000b4"},
        {"RY2_Find 0", IDC_READ_BUTTON, "ERROR: Not found any rockey2"},
        {"RY2_Find -1", IDC_WRITE_BUTTON, "ERROR of find: ffffffff"},
    };
    for (const Case& c : cases) {
        TypeInto(IDC_USER_ID_EDIT, "4242");
        ASSERT_EQ(Tool(std::string("inject ") + c.inject + " --times 1"), 0);
        EXPECT_EQ(ClickAction(c.button), c.message) << c.inject;
    }
    // Every failure was for one call only; the actions work again.
    TypeInto(IDC_USER_ID_EDIT, "4242");
    EXPECT_EQ(ClickAction(IDC_CHECK_USER_ID_BUTTON), "User ID 4242 exist already.");
    TypeInto(IDC_DATA_EDIT, "after the failures");
    EXPECT_EQ(ClickAction(IDC_WRITE_BUTTON), "Write OK");
    EXPECT_EQ(BlockOnDongle(1, 0), "after the failures");
}
