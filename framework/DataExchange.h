#pragma once
// Dialog data exchange: DoDataExchange lists bindings between controls and
// members; UpdateData walks them in order, into the members (save) or into the
// controls (load). A failed check stops the walk: later bindings are not run.

#include "framework/Afx.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_pDlgWnd(dlgWnd), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;

    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange; an edit that failed gets the focus with its whole text selected.
    void Fail();
    bool HasFailed() const { return failed; }
    HWND LastControl() const { return lastControl; }
    bool LastControlIsEdit() const { return lastIsEdit; }

private:
    HWND lastControl = nullptr;
    bool lastIsEdit = false;
    bool failed = false;
};

// Binds a member to the template's control with this id on the first exchange.
// Throws std::runtime_error when it cannot: no control with that id, or one
// that another member holds already.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The whole text of an edit and a member: save copies the edit's text in; load
// sets the edit's text when it differs from the member.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A byte limit for the last DDX_Text: on save a longer text shows the limit
// message and fails; otherwise the edit's typing limit is set to maxBytes.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxBytes);

// The prompt for a text above its limit; %1 stands for the limit.
inline constexpr char kPromptStringTooLong[] = "%1자 이내로 입력하십시오.";
CString FormatStringTooLong(int maxBytes);
