// The File menu's Open and Save commands: configuration files (*.RK2) read into
// and written from the editor's texts.

#include <cstdio>

#include "editor/ConfigFile.h"
#include "editor/ConfigFile_win.h"
#include "editor/EditorMessages.h"
#include "framework/FileDialog.h"
#include "ui/ConfigFileHandlers.h"
#include "ui/VeltorDlg.h"

namespace {

constexpr char kConfigExtension[] = "RK2";
constexpr char kOpenInitialName[] = "*.RK2";
constexpr char kSaveInitialName[] = "Veltor.RK2";
constexpr char kConfigFilter[] = "Rockey2 Files (*.RK2)|*.RK2|All Files (*.*)|*.*||";
// Both dialogs take the same flags. A save dialog takes OFN_FILEMUSTEXIST as a
// flag for open dialogs only and still accepts a new name; the tests save into new
// files through the real dialog, so a platform that refused them would show there.
// No overwrite prompt: saving over a file is what the command is for.
constexpr DWORD kConfigDialogFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

}  // namespace

bool ChooseConfigFile(CFileDialog& dialog) {
    if (dialog.DoModal() == IDOK) return true;
    if (const DWORD error = dialog.GetExtendedError()) {
        char text[160];
        std::snprintf(text, sizeof text, kFileDialogFailedFormat, static_cast<unsigned>(error));
        AfxMessageBox(text, MB_OK);
    }
    return false;
}

void CVeltorDlg::OnOpenConfigFile() {
    CFileDialog dialog(TRUE, kConfigExtension, kOpenInitialName, kConfigDialogFlags, kConfigFilter, this);
    if (!ChooseConfigFile(dialog)) return;

    // A file that holds no whole record changes nothing: taking the record left
    // from an earlier file into the editor would overwrite the user's edits.
    if (!ReadConfigRecordFile(dialog.GetPathName().c_str(), editor.record)) {
        AfxMessageBox(kConfigInvalidMessage, MB_OK);
        return;
    }
    LoadStateFromRecord();
}

void CVeltorDlg::OnSaveConfigFile() {
    CFileDialog dialog(FALSE, kConfigExtension, kSaveInitialName, kConfigDialogFlags, kConfigFilter, this);
    if (!ChooseConfigFile(dialog)) return;

    // The controls are not read first: each change of an edit has already copied
    // it into the editor's texts. The record is built aside so that `record` keeps
    // holding the last record actually read or written when the write fails.
    ConfigRecord filled;
    FillRecordFromState(editor, filled);
    if (!WriteConfigRecordFile(dialog.GetPathName().c_str(), filled)) {
        AfxMessageBox(kConfigWriteFailedMessage, MB_OK);
        return;
    }
    editor.record = filled;
}

void CVeltorDlg::LoadStateFromRecord() {
    UpdateData(TRUE);
    TakeRecordIntoState(editor.record, editor);
    UpdateData(FALSE);
    // The seed edit's change notification is dropped during the exchange, so the
    // counter would go on showing the length of the seed before the load.
    RefreshSeedCounter();
}
