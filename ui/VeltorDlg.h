#pragma once
// The program's main window: a modal dialog from template 102 with the menu bar,
// the editing controls, the window's skin and the four action buttons.

#include <functional>

#include "dongle/DongleLibrary_win.h"
#include "editor/EditorState.h"
#include "framework/DataExchange.h"
#include "framework/Dialog.h"
#include "framework/Edit.h"
#include "framework/Gdi.h"
#include "res/resource.h"
#include "ui/ImageButton5.h"

class CVeltorDlg : public CDialog {
public:
    // How the dongle actions reach the library the window loads: straight, or
    // through a layer over it that `through` gives (a test records the calls).
    using DongleCallsThrough = std::function<DongleCalls&(DongleCalls& library)>;

    explicit CVeltorDlg(const DongleCallsThrough& through = {});
    ~CVeltorDlg() override;

    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

private:
    // The map's entries name the handlers below.
    static const MessageMapEntry messageEntries[];
    // The tests look inside through a view of their own.
    friend struct VeltorDlgInside;
    friend class DongleDialogSide;

    // Window
    void OnSysCommand(UINT id, LPARAM lp);
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    void OnOkCommand();
    void OnExit();
    void OnAbout();

    // Vendor library (ui/DongleHandlers.cpp)
    bool BindDongleLibrary();

    // Window skin (ui/WindowSkin.cpp)
    struct SkinButton;
    // The four image buttons: member, id, caption and place.
    static const SkinButton skinButtons[];
    void ApplyWindowSkin();
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    // The labels and radios that show the picture through their background.
    bool IsTransparentControl(HWND hwnd) const;
    // Puts the picture back under a transparent control that paints itself.
    void PaintPictureUnder(CDC& dc, HWND control);

    // Editor state (ui/EditorHandlers.cpp)
    void OnSeedChange();
    // The seed counter label shows the byte length of `seedText`.
    void RefreshSeedCounter();
    void OnSeedMaxText();
    void OnProtectModeClick();
    void OnUserIdChange();
    void OnBlockSelect();
    void OnDataChange();
    void OnDataMaxText();

    // Dongle operations (ui/DongleHandlers.cpp)
    void OnGenerateUid();
    void OnCheckUserId();
    void OnReadBlock();
    void OnWriteBlock();

    // Configuration files (ui/ConfigFileHandlers.cpp)
    void OnOpenConfigFile();
    void OnSaveConfigFile();
    void LoadStateFromRecord();

    // Controls, in the template's order; the image buttons stand where the
    // template's hidden buttons with their ids are.
    CStatic uidGroupLabel;
    CStatic seedCountLabel;
    CEdit seedEdit;
    CImageButton5 generateUidButton;
    CStatic protectModeLabel;
    CButton readWriteRadio;
    CButton readOnlyRadio;
    CStatic dataGroupLabel;
    CStatic userIdLabel;
    CEdit userIdEdit;
    CImageButton5 checkUserIdButton;
    CButton blockRadios[kBlockCount];  // "BLOCK 0" to "BLOCK 4", ids 1011 to 1015
    CEdit dataEdit;
    CImageButton5 readButton;
    CImageButton5 writeButton;

    EditorState editor;

    CBitmap backgroundBitmap;
    BITMAP backgroundInfo{};
    // The vendor library, loaded while the window exists, and what the dongle
    // actions call: the library or the layer over it.
    DongleLibrary library;
    DongleCalls& dongleCalls;
    HICON icon = nullptr;
};

static_assert(IDC_BLOCK_RADIO_4 - IDC_BLOCK_RADIO_0 + 1 == kBlockCount, "one block radio per block, ids in a row");
