#pragma once
// The program's real main window, run modally in a working directory of its own
// that holds the emulator as Rockey2.dll when it has been built (otherwise the
// dialog reports the library it could not bind, and the catcher answers that).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "ui/VeltorDlg.h"

class VeltorDialogTest : public ::testing::Test {
protected:
    VeltorDialogTest() {
        if (::GetFileAttributesA(EmulatorDllPath().c_str()) != INVALID_FILE_ATTRIBUTES)
            CopyFileTo(EmulatorDllPath(), dir.File("Rockey2.dll"));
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
    CVeltorDlg dlg;
};
