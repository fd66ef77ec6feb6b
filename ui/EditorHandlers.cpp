// The window's editing data: the seed counter, the two maximum messages, the
// protection mode and the switching of the current block.

#include "editor/EditorMessages.h"
#include "editor/EditorRules.h"
#include "ui/VeltorDlg.h"

void CVeltorDlg::OnSeedChange() {
    UpdateData(TRUE);
    RefreshSeedCounter();
    UpdateData(FALSE);
}

void CVeltorDlg::RefreshSeedCounter() {
    seedCountLabel.SetWindowText(SeedCounterText(editor.seedText.size()).c_str());

    // The label has no background of its own, so the dialog must paint its
    // picture under it again or the old count stays visible beneath the new
    // one. The area is the label's own rectangle in client coordinates: one
    // worked out from the outer window rectangle and the frame metrics lies
    // a few pixels off and leaves an edge of the old text behind.
    RECT label;
    seedCountLabel.GetWindowRect(&label);
    ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&label), 2);
    InvalidateRect(&label, FALSE);
}

void CVeltorDlg::OnSeedMaxText() { AfxMessageBox(kSeedMaxMessage, MB_OK); }

void CVeltorDlg::OnProtectModeClick() {
    UpdateData(TRUE);
    editor.protectMode =
        ProtectModeFromRadios(readWriteRadio.GetCheck() != 0, readOnlyRadio.GetCheck() != 0, editor.protectMode);
    Invalidate(FALSE);
}

void CVeltorDlg::OnUserIdChange() { UpdateData(TRUE); }

void CVeltorDlg::OnBlockSelect() {
    UpdateData(TRUE);
    BlockRadioChecks checks{};
    for (int block = 0; block < kBlockCount; ++block) checks[block] = blockRadios[block].GetCheck() != 0;
    SwitchBlock(editor, checks);
    // Set directly, not through the exchange: the edit's change notification runs
    // OnDataChange at once, which keeps the same text for the new block.
    dataEdit.SetWindowText(editor.dataText.c_str());
    Invalidate(FALSE);
}

void CVeltorDlg::OnDataChange() {
    UpdateData(TRUE);
    StoreDataText(editor);
}

void CVeltorDlg::OnDataMaxText() { AfxMessageBox(kDataMaxMessage, MB_OK); }
