#include "framework/FileDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <cderr.h>

#include "framework/Dialog.h"

namespace {

// The common dialog library is loaded when the first file dialog opens, not at
// start-up: it brings the shell and the print spooler with it (under Wine also
// the printing and TLS libraries of the host), several megabytes and tens of
// milliseconds that a run without File > Open or Save never needs.
struct CommonDialogs {
    using FileDialogFn = BOOL(WINAPI*)(LPOPENFILENAMEA);
    using ExtendedErrorFn = DWORD(WINAPI*)();
    FileDialogFn getOpenFileName = nullptr;
    FileDialogFn getSaveFileName = nullptr;
    ExtendedErrorFn extendedError = nullptr;

    static const CommonDialogs& Get() {
        static const CommonDialogs dialogs;
        return dialogs;
    }

private:
    CommonDialogs() {
        // From the system folder only: a comdlg32.dll beside the program or in
        // the working directory is never the one meant.
        char system[MAX_PATH];
        const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return;
        const std::string path = std::string(system, n) + "\\comdlg32.dll";
        HMODULE module = ::LoadLibraryA(path.c_str());
        if (!module) return;
        Resolve(module, "GetOpenFileNameA", getOpenFileName);
        Resolve(module, "GetSaveFileNameA", getSaveFileName);
        Resolve(module, "CommDlgExtendedError", extendedError);
    }

    template <typename Fn>
    static void Resolve(HMODULE module, const char* name, Fn& entry) {
        entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
};

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : openFileDialog(openFileDialog),
      parentWnd(parent),
      filterList(MakeFilterList(filter)),
      fileBuffer(kPathBufferChars, '\0'),
      titleBuffer(kPathBufferChars, '\0') {
    if (fileName) {
        const size_t n = std::min(std::strlen(fileName), fileBuffer.size() - 1);
        std::memcpy(fileBuffer.data(), fileName, n);
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hInstance = AfxGetInstanceHandle();
    m_ofn.lpstrFilter = filterList.empty() ? nullptr : filterList.data();
    m_ofn.nFilterIndex = 1;
    // The A dialog counts these sizes in characters of the ANSI code page, that is
    // in chars of the buffer, not in path characters.
    m_ofn.lpstrFile = fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(fileBuffer.size());
    m_ofn.lpstrFileTitle = titleBuffer.data();
    m_ofn.nMaxFileTitle = static_cast<DWORD>(titleBuffer.size());
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.Flags = flags | OFN_EXPLORER;
}

std::vector<char> CFileDialog::MakeFilterList(LPCSTR filter) {
    std::vector<char> list;
    if (!filter) return list;
    for (const char* p = filter; *p; ++p) {
        // A '|' byte can only be a separator when it does not end a double-byte character.
        if (::IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
            list.push_back(*p);
            list.push_back(*++p);
        } else {
            list.push_back(*p == '|' ? '\0' : *p);
        }
    }
    // The platform's list ends with an empty entry, whether or not the text had "||".
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

INT_PTR CFileDialog::DoModal() {
    extendedError = 0;
    m_ofn.hwndOwner = parentWnd ? parentWnd->m_hWnd : CDialog::ActiveModalWindow();

    // The dialog may leave the working directory in the last folder the user
    // browsed (OFN_NOCHANGEDIR does not hold for open dialogs); put it back.
    std::vector<char> workingDir(::GetCurrentDirectoryA(0, nullptr) + 1, '\0');
    const bool haveWorkingDir =
        ::GetCurrentDirectoryA(static_cast<DWORD>(workingDir.size()), workingDir.data()) != 0;

    const CommonDialogs& dialogs = CommonDialogs::Get();
    BOOL chosen = FALSE;
    if (!dialogs.getOpenFileName || !dialogs.getSaveFileName || !dialogs.extendedError) {
        extendedError = CDERR_INITIALIZATION;
    } else {
        chosen = openFileDialog ? dialogs.getOpenFileName(&m_ofn) : dialogs.getSaveFileName(&m_ofn);
        if (!chosen) extendedError = dialogs.extendedError();
    }

    if (haveWorkingDir) ::SetCurrentDirectoryA(workingDir.data());
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : ""); }
