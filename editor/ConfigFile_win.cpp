// The File menu's Open and Save commands: configuration files (*.RK2) read into and
// written from the editor's texts through the platform's profile functions.

#include <vector>

#include "editor/ConfigFile.h"
#include "editor/EditorMessages.h"
#include "framework/FileDialog.h"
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

// The record stored in the file, or false when the file holds none that is whole.
// The platform's struct reader alone cannot be trusted with this: it decodes some
// characters that are not hexadecimal digits as if they were, and it writes into
// its buffer even when it fails. So the value's text is checked here first, and the
// record is read into a buffer of its own that the caller takes only on success.
bool ReadRecordFromFile(const char* path, ConfigRecord& record) {
    std::vector<char> value(kValueReadBufferSize, '\0');
    const DWORD length = ::GetPrivateProfileStringA(kConfigSection, kConfigKey, "", value.data(),
                                                    static_cast<DWORD>(value.size()), path);
    if (!CheckValueForm(std::string_view(value.data(), length))) return false;
    return ::GetPrivateProfileStructA(kConfigSection, kConfigKey, &record, sizeof record, path) != FALSE;
}

}  // namespace

void CVeltorDlg::OnOpenConfigFile() {
    CFileDialog dialog(TRUE, kConfigExtension, kOpenInitialName, kConfigDialogFlags, kConfigFilter, this);
    if (dialog.DoModal() != IDOK) return;

    // A file that holds no whole record changes nothing: taking the record left
    // from an earlier file into the editor would overwrite the user's edits.
    ConfigRecord loaded;
    if (!ReadRecordFromFile(dialog.GetPathName().c_str(), loaded)) {
        AfxMessageBox(kConfigInvalidMessage, MB_OK);
        return;
    }
    editor.record = loaded;
    LoadStateFromRecord();
}

void CVeltorDlg::OnSaveConfigFile() {
    CFileDialog dialog(FALSE, kConfigExtension, kSaveInitialName, kConfigDialogFlags, kConfigFilter, this);
    if (dialog.DoModal() != IDOK) return;

    // The controls are not read first: each change of an edit has already copied
    // it into the editor's texts. The record is built aside so that `record` keeps
    // holding the last record actually read or written when the write fails.
    ConfigRecord filled;
    FillRecordFromState(editor, filled);
    if (!::WritePrivateProfileStructA(kConfigSection, kConfigKey, &filled, sizeof filled,
                                      dialog.GetPathName().c_str())) {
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
