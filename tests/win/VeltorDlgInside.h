#pragma once
// The main dialog's controls and editing data, for tests that check what the
// window shows and keeps: In(dlg).seedEdit, In(dlg).editor.

#include "ui/VeltorDlg.h"

struct VeltorDlgInside {
    explicit VeltorDlgInside(CVeltorDlg& d)
        : uidGroupLabel(d.uidGroupLabel), seedCountLabel(d.seedCountLabel), seedEdit(d.seedEdit),
          generateUidButton(d.generateUidButton), protectModeLabel(d.protectModeLabel),
          readWriteRadio(d.readWriteRadio), readOnlyRadio(d.readOnlyRadio), dataGroupLabel(d.dataGroupLabel),
          userIdLabel(d.userIdLabel), userIdEdit(d.userIdEdit), checkUserIdButton(d.checkUserIdButton),
          blockRadios(d.blockRadios), dataEdit(d.dataEdit), readButton(d.readButton), writeButton(d.writeButton),
          editor(d.editor), backgroundBitmap(d.backgroundBitmap), backgroundInfo(d.backgroundInfo) {}

    CStatic& uidGroupLabel;
    CStatic& seedCountLabel;
    CEdit& seedEdit;
    CImageButton5& generateUidButton;
    CStatic& protectModeLabel;
    CButton& readWriteRadio;
    CButton& readOnlyRadio;
    CStatic& dataGroupLabel;
    CStatic& userIdLabel;
    CEdit& userIdEdit;
    CImageButton5& checkUserIdButton;
    CButton (&blockRadios)[kBlockCount];
    CEdit& dataEdit;
    CImageButton5& readButton;
    CImageButton5& writeButton;
    EditorState& editor;
    CBitmap& backgroundBitmap;
    BITMAP& backgroundInfo;
};

inline VeltorDlgInside In(CVeltorDlg& dlg) { return VeltorDlgInside(dlg); }
