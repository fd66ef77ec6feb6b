#pragma once
// The program's real main window, run modally in a working directory of its own
// that holds the chosen library as Rockey2.dll.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "VeltorDlgInside.h"

// What lies in the working directory as Rockey2.dll when the window starts.
enum class LibraryFile {
    Emulator,     // the emulator built with the program: every entry point
    Partial,      // a library without RY2_Read and RY2_Write
    None,         // no file of that name
    NotALibrary,  // a text file of that name
};

// Where the window's dongle actions go: the library the window loaded, or,
// while a test sets `over`, that layer (which forwards to `library` itself).
class DongleCallsTap final : public DongleCalls {
public:
    DongleCalls* library = nullptr;
    DongleCalls* over = nullptr;

    bool IsPresent(DongleEntry entry) const override { return Target().IsPresent(entry); }
    int32_t Find() override { return Target().Find(); }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override { return Target().Open(mode, uid, hid); }
    int32_t Close(int32_t handle) override { return Target().Close(handle); }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        return Target().GenUid(handle, uid, seed65, protect);
    }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override { return Target().Read(handle, block, buf513); }
    int32_t Write(int32_t handle, int32_t block, char* buf513) override {
        return Target().Write(handle, block, buf513);
    }

private:
    DongleCalls& Target() const { return over ? *over : *library; }
};

// The scene: the working directory with the library, a catcher for the
// message boxes and the dialog, not yet run. `libraryInPlace` says whether the
// library could be put there.
class VeltorDialogScene {
public:
    explicit VeltorDialogScene(LibraryFile library) { libraryInPlace = UseLibrary(library); }

    // Puts another library in place of the one there; before the window runs.
    bool UseLibrary(LibraryFile library) {
        const std::string target = dir.File("Rockey2.dll");
        ::DeleteFileA(target.c_str());
        switch (library) {
            case LibraryFile::Emulator: return CopyFileTo(EmulatorDllPath(), target);
            case LibraryFile::Partial: return CopyFileTo(PartialDllPath(), target);
            case LibraryFile::None: return ::GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES;
            case LibraryFile::NotALibrary:
                WriteText(target, "this is not a library");
                return ReadText(target) == "this is not a library";
        }
        return false;
    }

    // Runs `script` inside the dialog's modal loop. Boxes of the start-up are
    // forgotten first, so `boxes` holds only what the script caused.
    void Run(const std::function<void()>& script) {
        RunDialogScript(dlg, [&] {
            boxes.boxes.clear();
            script();
        });
    }

    // Typing as the keyboard delivers it: one Unicode WM_CHAR per character.
    static void Type(HWND edit, const std::wstring& text) {
        for (wchar_t c : text) ::SendMessageW(edit, WM_CHAR, c, 1);
    }

    static std::string Text(HWND h) {
        int n = ::GetWindowTextLengthA(h);
        std::string s(static_cast<size_t>(n) + 1, '\0');
        n = ::GetWindowTextA(h, s.data(), n + 1);
        s.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return s;
    }

    // Number of message boxes caught with this text.
    int Shown(const std::string& text) const {
        int n = 0;
        for (const auto& b : boxes.boxes) n += b.text == text;
        return n;
    }

    TempDir dir;
    WorkingDirectory cwd{dir.Path()};
    MessageBoxCatcher boxes;
    DongleCallsTap calls;
    CVeltorDlg dlg{[this](DongleCalls& library) -> DongleCalls& {
        calls.library = &library;
        return calls;
    }};
    bool libraryInPlace = false;
};

// The scene as a test fixture; a test whose library could not be put in place
// fails before it starts. Fixtures for another library pass it on:
//   class MainDialogTest : public VeltorDialogTest {
//   protected:
//       MainDialogTest() : VeltorDialogTest(LibraryFile::Partial) {}
//   };
class VeltorDialogTest : public ::testing::Test, public VeltorDialogScene {
protected:
    explicit VeltorDialogTest(LibraryFile library = LibraryFile::Emulator) : VeltorDialogScene(library) {}
    using VeltorDialogScene::Run;  // not the test's own Run
    void SetUp() override { ASSERT_TRUE(libraryInPlace) << "Rockey2.dll could not be put into " << dir.Path(); }
};
