/*
 * Shows a StationArgs in the start panel's fields and reads the fields back into the same object.
 * OnInitDialog writes the texts and values; OnBrowse only replaces the text of the file field, so
 * OnOK reads a picked path just as it reads a typed one. OnOK assigns to chosen once both checks
 * have passed; until then the dialog stays open with chosen unchanged. Options without a field,
 * such as yes and timeoutSeconds, keep the values the caller gave.
 */
#include "station/StartDlg_win.h"

#include "framework/FileDialog.h"
#include "station/StationIds.h"

const MessageMapEntry CStartDlg::messageEntries[] = {
    OnCommand<&CStartDlg::OnBrowse>(IDC_START_BROWSE, BN_CLICKED),
};

const MessageMap CStartDlg::messageMap = MakeMessageMap(&CDialog::messageMap, messageEntries);

CStartDlg::CStartDlg(Lang lang, const StationArgs& initial)
    : CDialog(IDD_STATION_START), lang(lang), chosen(initial) {}

void CStartDlg::SetItemText(int id, Msg key) { GetDlgItem(id)->SetWindowText(Text(lang, key).c_str()); }

CString CStartDlg::ItemText(int id) const { return GetDlgItem(id)->GetWindowText(); }

BOOL CStartDlg::OnInitDialog() {
    SetWindowText(Text(lang, Msg::StationStartTitle).c_str());
    SetItemText(IDC_START_FILE_LABEL, Msg::StationFileLabel);
    SetItemText(IDC_START_BROWSE, Msg::StationBrowse);
    SetItemText(IDC_START_COUNT_LABEL, Msg::StationCountLabel);
    SetItemText(IDC_START_READ_WRITE, Msg::StationReadWrite);
    SetItemText(IDC_START_READ_ONLY, Msg::StationReadOnly);
    SetItemText(IDC_START_LOG_LABEL, Msg::StationLogLabel);
    SetItemText(IDOK, Msg::StationStart);
    SetItemText(IDCANCEL, Msg::StationCancel);
    GetDlgItem(IDC_START_FILE)->SetWindowText(chosen.config.value_or("").c_str());
    // A missing count is shown as an empty field, which ParseCountField reads back as no count.
    GetDlgItem(IDC_START_COUNT)->SetWindowText(chosen.count ? std::to_string(*chosen.count).c_str() : "");
    GetDlgItem(IDC_START_LOG)->SetWindowText(chosen.log.value_or(kDefaultLog).c_str());
    ::CheckRadioButton(m_hWnd, IDC_START_PROTECT_FIRST, IDC_START_PROTECT_LAST,
                       chosen.protect == ProtectMode::ReadOnly ? IDC_START_READ_ONLY : IDC_START_READ_WRITE);
    return TRUE;
}

void CStartDlg::OnBrowse() {
    // A bar separates label and pattern, and a double bar ends the list.
    const std::string filter = Text(lang, Msg::StationFileFilter) + " (*.RK2)|*.RK2||";
    CFileDialog dialog(TRUE, "RK2", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
    if (dialog.DoModal() != IDOK) return;
    GetDlgItem(IDC_START_FILE)->SetWindowText(dialog.GetPathName().c_str());
}

void CStartDlg::OnOK() {
    const CString file = ItemText(IDC_START_FILE);
    if (file.find_first_not_of(' ') == CString::npos) {
        AfxMessageBox(Text(lang, Msg::StationNoFile), MB_OK | MB_ICONEXCLAMATION);
        GetDlgItem(IDC_START_FILE)->SetFocus();
        return;
    }
    // The two levels differ: "abc" leaves the outer optional empty and is refused, a blank field
    // gives an empty inner one, and "12" gives 12.
    const std::optional<std::optional<int>> count = ParseCountField(ItemText(IDC_START_COUNT));
    if (!count) {
        AfxMessageBox(Text(lang, Msg::StationBadCount), MB_OK | MB_ICONEXCLAMATION);
        GetDlgItem(IDC_START_COUNT)->SetFocus();
        return;
    }
    chosen.config = file;
    chosen.count = *count;
    const CString log = ItemText(IDC_START_LOG);
    // A log field that is empty or holds only spaces falls back to kDefaultLog; other text is kept
    // as typed.
    chosen.log = log.find_first_not_of(' ') == CString::npos ? CString(kDefaultLog) : log;
    chosen.protect = ::IsDlgButtonChecked(m_hWnd, IDC_START_READ_ONLY) == BST_CHECKED ? ProtectMode::ReadOnly
                                                                                        : ProtectMode::ReadWrite;
    EndDialog(IDOK);
}
