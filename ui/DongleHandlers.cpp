// The dialog's side of the vendor library: binding it when the window
// initialises, releasing it when the window goes, and the four dongle actions,
// whose portable steps (dongle/DongleOperations.h) run against the library and
// the dialog's controls.

#include <cstdio>

#include "dongle/DongleMessages.h"
#include "dongle/DongleOperations.h"
#include "ui/VeltorDlg.h"

// The dialog as the dongle actions see it.
class DongleDialogSide final : public DongleDialog {
public:
    explicit DongleDialogSide(CVeltorDlg& dlg) : dlg(dlg) {}

    bool UpdateData(bool saveAndValidate) override { return dlg.UpdateData(saveAndValidate ? TRUE : FALSE) != FALSE; }
    void ShowMessage(const std::string& text) override { AfxMessageBox(text, MB_OK); }
    void FocusSeedEdit() override { dlg.seedEdit.SetFocus(); }
    void FocusUserIdEdit() override { dlg.userIdEdit.SetFocus(); }
    EditorState& State() override { return dlg.editor; }

    DongleCalls& Calls() { return dlg.dongleCalls; }

private:
    CVeltorDlg& dlg;
};

namespace {

void Run(CVeltorDlg& dlg, void (*action)(DongleCalls&, DongleDialog&)) {
    DongleDialogSide dialog(dlg);
    action(dialog.Calls(), dialog);
}

}  // namespace

bool CVeltorDlg::BindDongleLibrary() {
    // The bare name lets the system's search order pick the copy to load. Each
    // missing entry point gets its own message, in the order of resolution.
    return library.Load(kLibraryFileName, [](DongleEntry entry) {
        char text[64];
        std::snprintf(text, sizeof text, kMissingEntryFormat, DongleEntryName(entry));
        AfxMessageBox(text, MB_OK);
    });
}

void CVeltorDlg::OnDestroy() {
    CDialog::OnDestroy();
    library.Release();
}

void CVeltorDlg::OnGenerateUid() { Run(*this, ::GenerateUid); }
void CVeltorDlg::OnCheckUserId() { Run(*this, ::CheckUserId); }
void CVeltorDlg::OnReadBlock() { Run(*this, ::ReadBlock); }
void CVeltorDlg::OnWriteBlock() { Run(*this, ::WriteBlock); }
