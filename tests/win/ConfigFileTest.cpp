// The File menu's Open and Save commands on the real main dialog, through the
// platform's real file dialogs and profile functions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FileDialogDriver.h"
#include "IniConfigFile.h"
#include "VeltorDialogFixture.h"
#include "editor/ConfigFile.h"
#include "editor/EditorMessages.h"

namespace {

// Texts that fill the record's corners: a seed that fills its field with no zero
// after it, Hangul and line breaks, an empty block and a block of 512 bytes.
EditorState SampleTexts() {
    EditorState s;
    s.seedText = "씨앗" + std::string(60, 's');
    s.userIdText = "4294967295";
    s.blockTexts = {"A", "", "첫 줄\r\n둘째 줄", std::string(512, 'x'), "끝"};
    return s;
}

// Other texts, for the editor as it stands before a load.
EditorState OtherTexts() {
    EditorState s;
    s.seedText = "edited seed";
    s.userIdText = "17";
    s.blockTexts = {"zero", "one", "two", "three", "four"};
    return s;
}

ConfigRecord RecordOf(const EditorState& s) {
    ConfigRecord record;
    FillRecordFromState(s, record);
    return record;
}

bool SameRecord(const ConfigRecord& a, const ConfigRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void WriteWithPlatform(const std::string& path, const ConfigRecord& record) {
    ConfigRecord copy = record;
    ASSERT_TRUE(::WritePrivateProfileStructA(kConfigSection, kConfigKey, &copy, sizeof copy, path.c_str()));
}

std::string ValueLine(const ConfigRecord& record) { return "Value=" + EncodeValue(record); }

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The main dialog with the emulator as its library, and the platform's file
// dialogs answered by the driver.
class ConfigFileCommands : public VeltorDialogTest {
protected:
    void Command(UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // Puts texts into the editor and its edits, with block `block` and mode `mode`
    // selected, the way the user leaves them after editing.
    void Edit(const EditorState& texts, int block = 0, int mode = 0) {
        In(dlg).editor.seedText = texts.seedText;
        In(dlg).editor.userIdText = texts.userIdText;
        In(dlg).editor.blockTexts = texts.blockTexts;
        In(dlg).editor.currentBlock = block;
        In(dlg).editor.protectMode = static_cast<ProtectMode>(mode);
        In(dlg).editor.dataText = texts.blockTexts[block];
        ::CheckRadioButton(dlg.m_hWnd, IDC_READ_WRITE_RADIO, IDC_READ_ONLY_RADIO, IDC_READ_WRITE_RADIO + mode);
        ::CheckRadioButton(dlg.m_hWnd, IDC_BLOCK_RADIO_0, IDC_BLOCK_RADIO_4, IDC_BLOCK_RADIO_0 + block);
        dlg.UpdateData(FALSE);
    }

    struct Snapshot {
        EditorState editor;
        std::string seedEdit, userIdEdit, dataEdit;
        int readOnlyChecked, blockChecked;
    };
    Snapshot Take() {
        int block = -1;
        for (int i = 0; i < kBlockCount; ++i)
            if (::IsDlgButtonChecked(dlg.m_hWnd, IDC_BLOCK_RADIO_0 + i)) block = i;
        return {In(dlg).editor, WindowTextA(In(dlg).seedEdit.m_hWnd), WindowTextA(In(dlg).userIdEdit.m_hWnd),
                WindowTextA(In(dlg).dataEdit.m_hWnd), static_cast<int>(::IsDlgButtonChecked(dlg.m_hWnd, IDC_READ_ONLY_RADIO)),
                block};
    }
    static void ExpectSame(const Snapshot& a, const Snapshot& b) {
        EXPECT_EQ(a.editor.seedText, b.editor.seedText);
        EXPECT_EQ(a.editor.userIdText, b.editor.userIdText);
        EXPECT_EQ(a.editor.dataText, b.editor.dataText);
        EXPECT_EQ(a.editor.blockTexts, b.editor.blockTexts);
        EXPECT_EQ(a.editor.currentBlock, b.editor.currentBlock);
        EXPECT_EQ(a.editor.protectMode, b.editor.protectMode);
        EXPECT_TRUE(SameRecord(a.editor.record, b.editor.record));
        EXPECT_EQ(a.seedEdit, b.seedEdit);
        EXPECT_EQ(a.userIdEdit, b.userIdEdit);
        EXPECT_EQ(a.dataEdit, b.dataEdit);
        EXPECT_EQ(a.readOnlyChecked, b.readOnlyChecked);
        EXPECT_EQ(a.blockChecked, b.blockChecked);
    }

    FileDialogDriver files;  // after the scene's catcher: it hides its dialogs from it
};

}  // namespace

TEST_F(ConfigFileCommands, SaveWritesWhatThePlatformWritesForTheRecord) {
    const EditorState texts = SampleTexts();
    const ConfigRecord expected = RecordOf(texts);
    WriteWithPlatform(dir.File("platform.RK2"), expected);

    HWND window = nullptr;
    Run([&] {
        window = dlg.m_hWnd;
        Edit(texts, 2, 1);
        // A new file, named without its extension: the dialog adds "RK2".
        files.Choose(dir.File("saved"));
        Command(IDM_SAVE_CONFIG);
        EXPECT_TRUE(SameRecord(In(dlg).editor.record, expected));
        EXPECT_EQ(In(dlg).editor.seedText, texts.seedText);
    });

    const std::string saved = ReadText(dir.File("saved.RK2"));
    EXPECT_EQ(saved, ReadText(dir.File("platform.RK2")));
    EXPECT_EQ(saved, WriteNewConfigFile(expected));
    EXPECT_TRUE(boxes.boxes.empty());

    ASSERT_EQ(files.seen.size(), 1u);
    EXPECT_EQ(files.seen[0].owner, window);
    EXPECT_EQ(files.seen[0].fileName, "Veltor.RK2");
    EXPECT_EQ(files.seen[0].fileTypes, (std::vector<std::string>{"Rockey2 Files (*.RK2)", "All Files (*.*)"}));
    EXPECT_EQ(files.seen[0].selectedFileType, 0);
    EXPECT_FALSE(files.seen[0].leftOpen);
}

// Files from the platform's writer and from the portable writer load alike; the
// protection mode and the selected block stay, and the data edit shows the
// loaded text of the selected block.
TEST_F(ConfigFileCommands, OpenTakesTheFilesTextsAndKeepsModeAndBlock) {
    const EditorState texts = SampleTexts();
    const ConfigRecord record = RecordOf(texts);
    WriteWithPlatform(dir.File("platform.RK2"), record);
    WriteText(dir.File("portable.RK2"), "[Other]\r\nkey=1\r\n\r\n" + WriteNewConfigFile(record));

    Run([&] {
        for (const char* name : {"platform.RK2", "portable.RK2"}) {
            SCOPED_TRACE(name);
            Edit(OtherTexts(), 2, 1);
            files.Choose(dir.File(name));
            Command(IDM_OPEN_CONFIG);

            EXPECT_TRUE(SameRecord(In(dlg).editor.record, record));
            EXPECT_EQ(In(dlg).editor.seedText, texts.seedText);
            EXPECT_EQ(In(dlg).editor.userIdText, texts.userIdText);
            EXPECT_EQ(In(dlg).editor.blockTexts, texts.blockTexts);
            EXPECT_EQ(In(dlg).editor.dataText, texts.blockTexts[2]);
            EXPECT_EQ(In(dlg).editor.currentBlock, 2);
            EXPECT_EQ(In(dlg).editor.protectMode, ProtectMode::ReadOnly);
            EXPECT_TRUE(::IsDlgButtonChecked(dlg.m_hWnd, IDC_BLOCK_RADIO_2));
            EXPECT_TRUE(::IsDlgButtonChecked(dlg.m_hWnd, IDC_READ_ONLY_RADIO));
            EXPECT_EQ(WindowTextA(In(dlg).seedEdit.m_hWnd), texts.seedText);
            EXPECT_EQ(WindowTextA(In(dlg).userIdEdit.m_hWnd), texts.userIdText);
            EXPECT_EQ(WindowTextA(In(dlg).dataEdit.m_hWnd), texts.blockTexts[2]);
            // The seed counter follows the loaded seed.
            EXPECT_EQ(WindowTextA(In(dlg).seedCountLabel.m_hWnd),
                      "SEED Code (" + std::to_string(texts.seedText.size()) + "/64bytes)");
        }
    });
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(files.seen.size(), 2u);
    EXPECT_EQ(files.seen[0].fileName, "*.RK2");
    EXPECT_EQ(files.seen[0].fileTypes, (std::vector<std::string>{"Rockey2 Files (*.RK2)", "All Files (*.*)"}));
    EXPECT_EQ(files.seen[0].selectedFileType, 0);
}

TEST_F(ConfigFileCommands, LoadThenSaveUnderAnotherNameWritesTheSameValue) {
    const ConfigRecord record = RecordOf(SampleTexts());
    WriteText(dir.File("first.RK2"), "[Other]\r\nkey=1\r\n" + WriteNewConfigFile(record));

    Run([&] {
        files.Choose(dir.File("first.RK2"));
        Command(IDM_OPEN_CONFIG);
        files.Choose(dir.File("second.RK2"));
        Command(IDM_SAVE_CONFIG);
    });
    EXPECT_EQ(ReadText(dir.File("second.RK2")), WriteNewConfigFile(record));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Saving into an existing file replaces the value in place and keeps every other
// section and key, as the platform's own writer does for the same file.
TEST_F(ConfigFileCommands, SaveKeepsTheRestOfAnExistingFile) {
    const std::string existing =
        "[Other]\r\nname=값\r\n[ROCKEY2]\r\nComment=keep me\r\nValue=00\r\nAfter=1\r\n[Last]\r\nx=y\r\n";
    WriteText(dir.File("existing.RK2"), existing);
    WriteText(dir.File("platform.RK2"), existing);
    const EditorState texts = SampleTexts();
    WriteWithPlatform(dir.File("platform.RK2"), RecordOf(texts));

    Run([&] {
        Edit(texts);
        files.Choose(dir.File("existing.RK2"));
        Command(IDM_SAVE_CONFIG);
    });
    const std::string saved = ReadText(dir.File("existing.RK2"));
    EXPECT_EQ(saved, ReadText(dir.File("platform.RK2")));
    EXPECT_EQ(saved, WriteConfigFile(existing, RecordOf(texts)));
    EXPECT_NE(saved.find("[Other]\r\nname=값\r\n[ROCKEY2]\r\nComment=keep me\r\n" + ValueLine(RecordOf(texts)) +
                         "\r\nAfter=1\r\n[Last]\r\nx=y\r\n"),
              std::string::npos);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A file that holds no whole record is refused with a message, and the editor
// keeps what the user had: its texts, the record of the last file, the controls.
TEST_F(ConfigFileCommands, FileWithoutAWholeRecordIsRefusedAndChangesNothing) {
    const ConfigRecord loaded = RecordOf(SampleTexts());
    WriteWithPlatform(dir.File("good.RK2"), loaded);

    const std::string good = EncodeValue(RecordOf(OtherTexts()));
    std::string nonHex = good;
    nonHex[301] = 'g';
    // "G0" where "00" stood, and a digit too many at the end: the platform's struct
    // reader takes both and reports success, so only the program's own check of the
    // text refuses them.
    std::string g0 = good;
    size_t zeroByte = 256;  // the first zero byte after the seed field
    while (g0.compare(zeroByte, 2, "00") != 0) zeroByte += 2;
    g0[zeroByte] = 'G';
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no-section.RK2", "[Other]\r\nValue=" + good + "\r\n"},
        {"no-key.RK2", "[ROCKEY2]\r\nOther=" + good + "\r\n"},
        {"short.RK2", "[ROCKEY2]\r\nValue=" + good.substr(1) + "\r\n"},
        {"long.RK2", "[ROCKEY2]\r\nValue=" + good + "0\r\n"},
        {"non-hex.RK2", "[ROCKEY2]\r\nValue=" + nonHex + "\r\n"},
        {"g0.RK2", "[ROCKEY2]\r\nValue=" + g0 + "\r\n"},
        {"bad-sum.RK2", "[ROCKEY2]\r\nValue=" + badSum + "\r\n"},
        {"empty.RK2", ""},
        // The platform's string reader strips the quotes, its struct reader does not.
        {"quoted.RK2", "[ROCKEY2]\r\nValue=\"" + good + "\"\r\n"},
    };
    for (const Case& c : cases) WriteText(dir.File(c.name), c.text);

    Run([&] {
        files.Choose(dir.File("good.RK2"));
        Command(IDM_OPEN_CONFIG);
        ASSERT_TRUE(SameRecord(In(dlg).editor.record, loaded));
        Edit(OtherTexts(), 3, 1);
        const Snapshot before = Take();

        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            boxes.boxes.clear();
            files.Choose(dir.File(c.name));
            Command(IDM_OPEN_CONFIG);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kConfigInvalidMessage});
            if (boxes.boxes.size() == 1) {
                EXPECT_EQ(boxes.boxes[0].buttons, std::vector<int>{IDOK});
                EXPECT_EQ(boxes.boxes[0].icon, "exclamation");
            }
            ExpectSame(Take(), before);
        }

        // A file that another handle holds without sharing cannot be read either.
        SCOPED_TRACE("held");
        boxes.boxes.clear();
        HANDLE held = ::CreateFileA(dir.File("good.RK2").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        files.Choose(dir.File("good.RK2"));
        Command(IDM_OPEN_CONFIG);
        ::CloseHandle(held);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kConfigInvalidMessage});
        ExpectSame(Take(), before);
    });
}

TEST_F(ConfigFileCommands, FileThatCannotBeWrittenShowsAMessageAndChangesNothing) {
    const std::string existing = WriteNewConfigFile(RecordOf(OtherTexts()));
    WriteText(dir.File("held.RK2"), existing);

    Run([&] {
        Edit(SampleTexts(), 1, 0);
        const Snapshot before = Take();
        HANDLE held = ::CreateFileA(dir.File("held.RK2").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        files.Choose(dir.File("held.RK2"));
        Command(IDM_SAVE_CONFIG);
        ::CloseHandle(held);

        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kConfigWriteFailedMessage});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].buttons, std::vector<int>{IDOK});
        // The record still holds the last record read or written: none here.
        ExpectSame(Take(), before);
    });
    EXPECT_EQ(ReadText(dir.File("held.RK2")), existing);
}

TEST_F(ConfigFileCommands, CancelledDialogsChangeNothing) {
    WriteWithPlatform(dir.File("good.RK2"), RecordOf(SampleTexts()));
    Run([&] {
        Edit(OtherTexts(), 4, 1);
        const Snapshot before = Take();
        files.Cancel();
        Command(IDM_OPEN_CONFIG);
        files.Cancel();
        Command(IDM_SAVE_CONFIG);
        ExpectSame(Take(), before);
    });
    EXPECT_EQ(files.seen.size(), 2u);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(FileExists(dir.File("Veltor.RK2")));
}

// The whole way with keyboard input in the dialogs: save, edit, open the saved
// file again; the edits are replaced by what was saved.
TEST_F(ConfigFileCommands, SaveThenOpenWithTypedFileNames) {
    const EditorState texts = SampleTexts();
    Run([&] {
        Edit(texts, 0, 0);
        files.Choose(dir.File("typed.RK2"), FileDialogDriver::Input::Keys);
        Command(IDM_SAVE_CONFIG);

        Edit(OtherTexts(), 0, 0);
        files.Choose(dir.File("typed.RK2"), FileDialogDriver::Input::Keys);
        Command(IDM_OPEN_CONFIG);

        EXPECT_EQ(In(dlg).editor.seedText, texts.seedText);
        EXPECT_EQ(In(dlg).editor.blockTexts, texts.blockTexts);
        EXPECT_EQ(WindowTextA(In(dlg).dataEdit.m_hWnd), "A");
    });
    EXPECT_EQ(ReadText(dir.File("typed.RK2")), WriteNewConfigFile(RecordOf(texts)));
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(files.seen.size(), 2u);
    EXPECT_FALSE(files.seen[0].leftOpen);
    EXPECT_FALSE(files.seen[1].leftOpen);
}
