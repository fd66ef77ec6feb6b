/*
 * Runs the main dialog's frame: routing messages, tying controls to members and editor state,
 * start-up, keyboard shortcuts and leaving. Commands arrive through the message table, whose
 * handlers share one EditorState and one DongleCalls reference. At start-up the base class goes
 * first, then the vendor library is bound and the skin laid on, because the skin works on window
 * handles the controls must already have.
 */
#include "ui/VeltorDlg.h"

#include "dongle/DongleMessages.h"
#include "ui/AboutDlg.h"

namespace {

constexpr char kExitQuestion[] = "Exit?";

}  // namespace

// IDM_EXIT and IDCANCEL share OnExit, so Esc and the close box, which a dialog turns into
// IDCANCEL, ask the same question as the menu. The block radios share one range entry, ids 1011 to
// 1015.
const MessageMapEntry CVeltorDlg::messageEntries[] = {
    OnMessage<WM_SYSCOMMAND, &CVeltorDlg::OnSysCommand>(),
    OnMessage<WM_PAINT, &CVeltorDlg::OnPaint>(),
    OnMessage<WM_QUERYDRAGICON, &CVeltorDlg::OnQueryDragIcon>(),
    OnCtlColorMessages<&CVeltorDlg::OnCtlColor>(),
    OnMessage<WM_DESTROY, &CVeltorDlg::OnDestroy>(),
    OnCommand<&CVeltorDlg::OnSeedChange>(IDC_SEED_EDIT, EN_CHANGE),
    OnCommand<&CVeltorDlg::OnSeedMaxText>(IDC_SEED_EDIT, EN_MAXTEXT),
    OnCommand<&CVeltorDlg::OnGenerateUid>(IDC_GENERATE_UID_BUTTON, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnProtectModeClick>(IDC_READ_WRITE_RADIO, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnProtectModeClick>(IDC_READ_ONLY_RADIO, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnUserIdChange>(IDC_USER_ID_EDIT, EN_CHANGE),
    OnCommand<&CVeltorDlg::OnCheckUserId>(IDC_CHECK_USER_ID_BUTTON, BN_CLICKED),
    OnCommandRange<&CVeltorDlg::OnBlockSelect>(IDC_BLOCK_RADIO_0, IDC_BLOCK_RADIO_0 + kBlockCount - 1, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnDataChange>(IDC_DATA_EDIT, EN_CHANGE),
    OnCommand<&CVeltorDlg::OnDataMaxText>(IDC_DATA_EDIT, EN_MAXTEXT),
    OnCommand<&CVeltorDlg::OnReadBlock>(IDC_READ_BUTTON, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnWriteBlock>(IDC_WRITE_BUTTON, BN_CLICKED),
    OnCommand<&CVeltorDlg::OnOpenConfigFile>(IDM_OPEN_CONFIG),
    OnCommand<&CVeltorDlg::OnSaveConfigFile>(IDM_SAVE_CONFIG),
    OnCommand<&CVeltorDlg::OnExit>(IDM_EXIT),
    OnCommand<&CVeltorDlg::OnAbout>(IDM_ABOUT),
    OnCommand<&CVeltorDlg::OnOkCommand>(IDOK),
    OnCommand<&CVeltorDlg::OnExit>(IDCANCEL),
};

const MessageMap CVeltorDlg::messageMap = MakeMessageMap(&CDialog::messageMap, messageEntries);

// An empty `through` makes the dongle actions call `library` directly. `library` must stay
// declared before `dongleCalls`, since members are built in declaration order and `through`
// receives the finished object. A layer it returns is held only by reference and has to outlive
// its use here.
CVeltorDlg::CVeltorDlg(const DongleCallsThrough& through)
    : CDialog(IDD_VELTOR_DIALOG), dongleCalls(through ? through(library) : library) {
    icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

// The icon is a shared resource icon and is not destroyed; the vendor library
// was released when the window was destroyed (and would be by its owner).
CVeltorDlg::~CVeltorDlg() = default;

void CVeltorDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_UID_GROUP_LABEL, uidGroupLabel);
    DDX_Control(dx, IDC_SEED_COUNT_LABEL, seedCountLabel);
    DDX_Control(dx, IDC_SEED_EDIT, seedEdit);
    DDX_Text(dx, IDC_SEED_EDIT, editor.seedText);
    // Each length check directly follows the text exchange of its own edit, so a failed check
    // refers to that control.
    DDV_MaxChars(dx, editor.seedText, kSeedLimit);
    DDX_Control(dx, IDC_PROTECT_MODE_LABEL, protectModeLabel);
    DDX_Control(dx, IDC_READ_WRITE_RADIO, readWriteRadio);
    DDX_Control(dx, IDC_READ_ONLY_RADIO, readOnlyRadio);
    DDX_Control(dx, IDC_DATA_GROUP_LABEL, dataGroupLabel);
    DDX_Control(dx, IDC_USER_ID_LABEL, userIdLabel);
    DDX_Control(dx, IDC_USER_ID_EDIT, userIdEdit);
    DDX_Text(dx, IDC_USER_ID_EDIT, editor.userIdText);
    DDV_MaxChars(dx, editor.userIdText, kUserIdLimit);
    // Relies on consecutive ids: block 3 is 1011 + 3 = 1014.
    for (int block = 0; block < kBlockCount; ++block) DDX_Control(dx, IDC_BLOCK_RADIO_0 + block, blockRadios[block]);
    DDX_Control(dx, IDC_DATA_EDIT, dataEdit);
    DDX_Text(dx, IDC_DATA_EDIT, editor.dataText);
    DDV_MaxChars(dx, editor.dataText, kDataLimit);
}

BOOL CVeltorDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (HMENU systemMenu = GetSystemMenu(FALSE)) {
        CString about = AfxLoadString(IDS_ABOUTBOX);
        // With no caption text the system menu stays as it was, without a stray separator.
        if (!about.empty()) {
            ::AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);

    // A failed bind is only reported; the window still opens.
    if (!BindDongleLibrary()) AfxMessageBox(kLibraryInvalidMessage, MB_OK);

    ApplyWindowSkin();

    return TRUE;
}

BOOL CVeltorDlg::PreTranslateMessage(MSG* msg) {
    // Return in the seed or user ID edit starts that edit's action; the same
    // key-down then goes on to the dialog keys, which make it the ignored IDOK.
    if (msg->hwnd && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (msg->hwnd == seedEdit.m_hWnd)
            OnGenerateUid();
        else if (msg->hwnd == userIdEdit.m_hWnd)
            OnCheckUserId();
    }
    return CDialog::PreTranslateMessage(msg);
}

void CVeltorDlg::OnSysCommand(UINT id, LPARAM lp) {
    // Windows uses the low four bits of a system command id itself, so they are masked off before
    // comparing: 0xF012 becomes 0xF010. IDM_ABOUTBOX therefore needs those bits zero.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OnAbout();
    } else {
        CDialog::OnSysCommand(id, lp);
    }
}

HCURSOR CVeltorDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(icon); }

// Empty on purpose: Return produces IDOK, which must not close the dialog.
void CVeltorDlg::OnOkCommand() {}

void CVeltorDlg::OnExit() {
    // Calls OnCancel only on Yes; any other answer leaves the dialog running.
    if (AfxMessageBox(kExitQuestion, MB_YESNO) == IDYES) OnCancel();
}

void CVeltorDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}
