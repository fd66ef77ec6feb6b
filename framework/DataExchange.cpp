#include "framework/DataExchange.h"

#include <stdexcept>
#include <string>

#include "framework/Wnd.h"

HWND CDataExchange::PrepareCtrl(int id) {
    lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    lastIsEdit = false;
    return lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    lastIsEdit = true;
    return h;
}

void CDataExchange::Fail() {
    failed = true;
    if (!lastControl) return;
    ::SetFocus(lastControl);
    if (lastIsEdit) ::SendMessageA(lastControl, EM_SETSEL, 0, -1);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (dx->HasFailed() || control.m_hWnd) return;
    // A member left unbound would take every later call in silence. Only a fault
    // of the program gets here (no such control in the template, or a control
    // bound to two members), so it goes the way of every such fault: thrown, and
    // shown by the window procedure that runs the exchange.
    if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd))
        throw std::runtime_error("DDX_Control: the control with id " + std::to_string(id) +
                                 " cannot be bound to its member");
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    if (dx->HasFailed()) return;
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    CWnd* edit = CWnd::FromHandle(h);
    if (dx->m_bSaveAndValidate) {
        value = edit->GetWindowText();
    } else if (edit->GetWindowText() != value) {
        ::SetWindowTextA(h, value.c_str());
    }
}

CString FormatStringTooLong(int maxBytes) {
    CString text = kPromptStringTooLong;
    auto pos = text.find("%1");
    if (pos != CString::npos) text.replace(pos, 2, std::to_string(maxBytes));
    return text;
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxBytes) {
    if (dx->HasFailed()) return;
    if (dx->m_bSaveAndValidate && value.size() > static_cast<size_t>(maxBytes)) {
        AfxMessageBox(FormatStringTooLong(maxBytes), MB_ICONEXCLAMATION);
        dx->Fail();
    } else if (dx->LastControl() && dx->LastControlIsEdit()) {
        ::SendMessageA(dx->LastControl(), EM_LIMITTEXT, static_cast<WPARAM>(maxBytes), 0);
    }
}
