// The dialog's four dongle actions: the portable steps of DongleOperations.h run
// against the vendor library's table and the dialog's controls.

#include "dongle/DongleApi_win.h"
#include "dongle/DongleOperations.h"
#include "ui/VeltorDlg.h"

namespace {

// The library's entry points as the binding left them; a missing one is null.
class LibraryCalls final : public DongleCalls {
public:
    bool IsPresent(DongleEntry entry) const override {
        switch (entry) {
            case DongleEntry::Find: return dongleApi.RY2_Find != nullptr;
            case DongleEntry::Open: return dongleApi.RY2_Open != nullptr;
            case DongleEntry::Close: return dongleApi.RY2_Close != nullptr;
            case DongleEntry::GenUid: return dongleApi.RY2_GenUID != nullptr;
            case DongleEntry::Read: return dongleApi.RY2_Read != nullptr;
            case DongleEntry::Write: return dongleApi.RY2_Write != nullptr;
        }
        return false;
    }

    int32_t Find() override { return dongleApi.RY2_Find(); }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override { return dongleApi.RY2_Open(mode, uid, hid); }
    int32_t Close(int32_t handle) override { return dongleApi.RY2_Close(handle); }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        return dongleApi.RY2_GenUID(handle, uid, seed65, protect);
    }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override {
        return dongleApi.RY2_Read(handle, block, buf513);
    }
    int32_t Write(int32_t handle, int32_t block, char* buf513) override {
        return dongleApi.RY2_Write(handle, block, buf513);
    }
};

class DialogSide final : public DongleDialog {
public:
    explicit DialogSide(CVeltorDlg& dlg) : dlg(dlg) {}

    bool UpdateData(bool saveAndValidate) override { return dlg.UpdateData(saveAndValidate ? TRUE : FALSE) != FALSE; }
    void ShowMessage(const std::string& text) override { AfxMessageBox(text, MB_OK); }
    void FocusSeedEdit() override { dlg.seedEdit.SetFocus(); }
    void FocusUserIdEdit() override { dlg.userIdEdit.SetFocus(); }
    EditorState& State() override { return dlg.editor; }

private:
    CVeltorDlg& dlg;
};

template <class Action>
auto Run(CVeltorDlg& dlg, Action action) {
    LibraryCalls library;
    DialogSide dialog(dlg);
    return action(library, dialog);
}

}  // namespace

bool CVeltorDlg::FindDongle() { return Run(*this, ::FindDongle); }

void CVeltorDlg::OnGenerateUid() { Run(*this, ::GenerateUid); }
void CVeltorDlg::OnCheckUserId() { Run(*this, ::CheckUserId); }
void CVeltorDlg::OnReadBlock() { Run(*this, ::ReadBlock); }
void CVeltorDlg::OnWriteBlock() { Run(*this, ::WriteBlock); }
