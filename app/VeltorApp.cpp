#include "app/VeltorApp.h"

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "dongle/DongleMessages.h"
#include "ui/VeltorDlg.h"

BOOL CVeltorApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer(nullptr);
    SetRegistryKey("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");

    if (!IsDongleLibraryPresent()) {
        AfxMessageBox(kMissingLibraryMessage);
    } else {
        CVeltorDlg dlg;
        m_pMainWnd = &dlg;
        if (dlg.DoModal() == -1) {
            // Without its window the program can do nothing; ending silently
            // would look like a start that simply closed.
            const DWORD error = ::GetLastError();
            char text[128];
            std::snprintf(text, sizeof text, kWindowFailedFormat, static_cast<unsigned>(error));
            AfxMessageBox(text);
            exitCode = 1;
        }
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

bool IsDongleLibraryPresent() {
    std::vector<char> dir(260);
    DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(dir.size()), dir.data());
    if (n >= dir.size()) {
        // A deeper working directory: ask again with room for all of it.
        dir.resize(n);
        n = ::GetCurrentDirectoryA(static_cast<DWORD>(dir.size()), dir.data());
        if (n == 0 || n >= dir.size()) return false;
    }
    if (n == 0) return false;
    // At a drive root the directory already ends in a backslash; the doubled
    // backslash is passed on as it is.
    std::string path(dir.data(), n);
    path += "\\";
    path += kLibraryFileName;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}
