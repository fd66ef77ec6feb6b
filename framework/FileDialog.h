#pragma once
// The platform's common dialog for choosing a file to open or a name to save
// under, shown modally over its parent.

#include <vector>

#include "framework/Afx.h"

#include <commdlg.h>

class CWnd;

class CFileDialog {
public:
    // openFileDialog: TRUE for an open dialog, FALSE for a save dialog.
    // defaultExtension: added to a name typed without one (no dot), or null.
    // fileName: the initial text of the file name box (a pattern such as "*.RK2"
    // lists only the matching names), or null.
    // filter: pairs of "description|pattern" separated by '|' and ended by "||";
    // the first pair is selected.
    // parent: the owner window; null takes the innermost running modal dialog.
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Shows the dialog and waits for it. IDOK when a name was chosen, IDCANCEL
    // when the dialog was cancelled or failed. The working directory is the same
    // afterwards as before, whatever folder the user browsed to.
    INT_PTR DoModal();

    // The full path chosen; before a successful DoModal, the initial file name.
    CString GetPathName() const;

    // The platform's error for the last DoModal that failed other than by a
    // cancel (CommDlgExtendedError), 0 otherwise.
    DWORD GetExtendedError() const { return extendedError; }

    // Filled by the constructor; a caller may adjust it before DoModal.
    OPENFILENAMEA m_ofn{};

    // Room for a full path in the ANSI code page: up to MAX_PATH characters, each of
    // which may take two bytes, so a Hangul path that passes MAX_PATH bytes fits.
    static constexpr DWORD kPathBufferChars = 4 * MAX_PATH;

    // The filter text with each '|' turned into the NUL that separates the
    // platform's entries; the list ends with two NULs.
    static std::vector<char> MakeFilterList(LPCSTR filter);

private:
    BOOL openFileDialog;
    CWnd* parentWnd;
    std::vector<char> filterList;
    std::vector<char> fileBuffer;
    std::vector<char> titleBuffer;
    DWORD extendedError = 0;
};
